/*
 * Reads the state of the request queues under a root folder and gives it as console text or JSON,
 * with the worst status found as the exit status. executerEtat parses the arguments, then lireEtat
 * fills one record per company through societe, which gathers connection, claims, waiting
 * requests, interruptions, failures and folder sizes. Statuses can only rise on the way, from a
 * finding to its company and from a company to the whole. Formatting comes last and works from the
 * finished record, so both outputs show the same reading. The --vu branch stands apart: it marks
 * one interrupted request as checked and reads no queue.
 */
#include "app/etat.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>

#include "app/pipeline.h"
#include "app/travailleur.h"
#include "pending/cles.h"
#include "pending/etat.h"
#include "pending/pending.h"
#include "pending/reclamation.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/inspection.h"
#include "plateforme/journal.h"
#include "plateforme/systeme.h"
#include "texte/casse.h"
#include "texte/utf8.h"

namespace vandrake::app {
namespace {

using plateforme::joindre;

// Seconds, like the instants of the failure notes they are compared with.
constexpr std::int64_t jour = 24 * 3600;
constexpr std::int64_t heure = 3600;

// Relies on the numeric order of StatutEtat, 0 then 1 then 2: a milder finding that comes later
// cannot lower an earlier one.
void eleverStatut(std::int64_t& statut, std::int64_t niveau) {
  statut = std::max(statut, niveau);
}

// A folder that gives no measure counts as 0 files and 0 bytes, so it does not stop the report.
VolumeEtat volume(const std::string& dossier) {
  Resultat<std::optional<plateforme::Volume>> mesure = plateforme::mesurerDossier(dossier);
  if (!mesure || !*mesure) {
    return {};
  }
  return {(*mesure)->fichiers, (*mesure)->octets};
}

// The requests in "om" that no claim holds, and the age of the oldest from its file time.
AttenteEtat attente(const std::string& om, const std::vector<pending::ReclamationVue>& tenues) {
  AttenteEtat etat;
  auto entrees = plateforme::listerDossier(om);
  if (!entrees) {
    return etat;
  }
  const std::uint64_t maintenant = plateforme::maintenantFichiers();
  for (const plateforme::Entree& e : *entrees) {
    if (e.estDossier || !pending::EstNomDeDemande(e.nom) ||
        std::ranges::any_of(tenues, [&](const auto& r) { return r.nom == e.nom; })) {
      continue;
    }
    // Nothing is locked between the listing and this read, so the file may have gone meanwhile; it
    // is then left out of the count.
    Resultat<plateforme::Empreinte> empreinte = plateforme::empreinteFichier(joindre(om, e.nom));
    if (!empreinte || !empreinte->existe) {
      continue;
    }
    ++etat.demandes;
    // File times are unsigned nanoseconds: without the comparison, a file dated in the future
    // would wrap to a huge age. A difference of 90 500 000 000 gives 90 s.
    const std::int64_t age =
        maintenant > empreinte->modification
            ? static_cast<std::int64_t>((maintenant - empreinte->modification) / 1'000'000'000)
            : 0;
    etat.plusAncienneSecondes = std::max(etat.plusAncienneSecondes, age);
  }
  return etat;
}

// An interrupted request stops being reported once a person marked it checked, or once a
// request of that name deposited after it was archived as a success.
bool aSignaler(const std::string& om, const pending::Interruption& i) {
  if (!i.vu.empty()) {
    return false;
  }
  Resultat<plateforme::Empreinte> reussie =
      plateforme::empreinteFichier(joindre(joindre(om, "archives"), i.nom));
  // The archive time is cut to whole seconds to compare with i.instant. An archive of the very
  // same second does not silence the report, since nothing shows that it came after the
  // interruption.
  return !reussie || !reussie->existe ||
         static_cast<std::int64_t>(reussie->modification / 1'000'000'000) <= i.instant;
}

// The failures of the last 24 hours by code, the latest code first; interruptions have their own
// list.
std::vector<EchecsEtat> echecs(const std::string& om, std::int64_t maintenant) {
  const pending::EchecsRecents recents = pending::LireEchecs(om, maintenant - jour);
  // Each code with the instant of its latest failure.
  std::map<std::string, std::pair<std::int64_t, EchecsEtat>> parCode;
  for (const pending::EchecNote& note : recents.echecs) {
    if (note.code == codeInterrompue) {
      continue;
    }
    auto& [dernier, e] = parCode[note.code];
    e.code = note.code;
    e.complet = recents.complet;
    ++e.nombre;
    e.derniereHeure += note.instant >= maintenant - heure ? 1 : 0;
    // The first note of a code fills the fields whatever its instant. With >=, the later one in
    // the list wins between two notes of the same second.
    if (e.nombre == 1 || note.instant >= dernier) {
      dernier = note.instant;
      e.dernier = note.date;
      e.nom = note.nom;
      e.message = note.message;
    }
  }
  std::vector<std::pair<std::int64_t, EchecsEtat>> tries;
  for (auto& [code, e] : parCode) {
    tries.push_back(std::move(e));
  }
  // The map yields the codes in alphabetical order, and a stable sort keeps that order between
  // codes whose latest failures share an instant.
  std::ranges::stable_sort(tries, std::ranges::greater{},
                           &std::pair<std::int64_t, EchecsEtat>::first);
  std::vector<EchecsEtat> liste;
  for (auto& [dernier, e] : tries) {
    liste.push_back(std::move(e));
  }
  return liste;
}

SocieteEtat societe(const std::string& racine, const std::string& nom, std::int64_t maintenant) {
  const std::string om = joindre(joindre(racine, nom), "om");
  SocieteEtat s{.nom = nom};
  if (Resultat<model::Connexion> connexion = pending::ResoudreConnexion(om); !connexion) {
    s.connexion = connexion.faute().texte();
    eleverStatut(s.statut, aVoirMaintenant);
  }
  const std::vector<pending::ReclamationVue> vues = pending::ReclamationsVues(om);
  for (const pending::ReclamationVue& v : vues) {
    // A marker whose request left "om" is an answer kept for a resend, or one the next scan
    // removes.
    if (!v.vivant && !v.demandePresente) {
      continue;
    }
    s.reclamations.push_back({v.nom, v.processus, v.debut, v.vivant});
    if (!v.vivant) {
      eleverStatut(s.statut, aVoirMaintenant);
    }
  }
  // Gets the whole list of claims, dead ones included: a request under an abandoned claim is
  // already reported above and must not count as waiting too.
  s.attente = attente(om, vues);
  // Strictly more: with 15 minutes, 900 s stays quiet and 901 s raises the status.
  if (s.attente.plusAncienneSecondes > attenteMaximaleMinutes * 60) {
    eleverStatut(s.statut, aRegarder);
  }
  for (const pending::Interruption& i : pending::LireInterruptions(om)) {
    if (aSignaler(om, i)) {
      s.interrompues.push_back(
          {i.nom, i.date, i.methode, i.piece, i.identifiant, i.processus, i.debut});
      eleverStatut(s.statut, aVoirMaintenant);
    }
  }
  s.echecs = echecs(om, maintenant);
  // Failures older than an hour stay listed without raising the status, so an incident that has
  // ended stops alerting before its 24 hours are over.
  if (std::ranges::any_of(s.echecs, [](const EchecsEtat& e) { return e.derniereHeure > 0; })) {
    eleverStatut(s.statut, aRegarder);
  }
  s.archives = volume(joindre(om, "archives"));
  s.archivesErreurs = volume(joindre(om, "archives_erreurs"));
  s.logs = volume(joindre(om, "logs"));
  s.logsErreurs = volume(joindre(om, "logs_erreurs"));
  return s;
}

Resultat<EtatFile> lireEtat(const std::string& racine) {
  Resultat<std::vector<plateforme::Entree>> entrees = plateforme::listerDossier(racine);
  if (!entrees) {
    return entrees.entourer(fmt::format("lecture {}", racine));
  }
  EtatFile etat{.dossier = racine, .date = pending::DateLocale()};
  const std::int64_t maintenant = pending::InstantCourant();
  for (const plateforme::Entree& e : *entrees) {
    Resultat<plateforme::InfoFichier> om =
        plateforme::infoFichier(joindre(joindre(racine, e.nom), "om"));
    // A company is a folder holding an "om" that is not an ordinary file; other entries under the
    // root are passed over.
    if (e.estDossier && om && om->existe && !om->ordinaire) {
      etat.societes.push_back(societe(racine, e.nom, maintenant));
      eleverStatut(etat.statut, etat.societes.back().statut);
    }
  }
  return etat;
}

// The smaller unit is cut, not rounded: 3900 s gives "1 h 05" and 100 000 s gives "1 j 3 h".
std::string duree(std::int64_t secondes) {
  if (secondes < 60) {
    return fmt::format("{} s", secondes);
  }
  if (secondes < heure) {
    return fmt::format("{} min", secondes / 60);
  }
  if (secondes < jour) {
    return fmt::format("{} h {:02}", secondes / heure, secondes % heure / 60);
  }
  return fmt::format("{} j {} h", secondes / jour, secondes % jour / heure);
}

// 1536 gives "1,5 Kio". The loop stops at the last unit, so a size beyond 1024 Tio is still
// written in Tio.
std::string taille(std::int64_t octets) {
  if (octets < 1024) {
    return fmt::format("{} o", octets);
  }
  constexpr std::string_view unites[] = {"Kio", "Mio", "Gio", "Tio"};
  double valeur = static_cast<double>(octets) / 1024;
  std::size_t u = 0;
  for (; valeur >= 1024 && u + 1 < std::size(unites); ++u) {
    valeur /= 1024;
  }
  std::string texte = fmt::format("{:.1f} {}", valeur, unites[u]);
  std::ranges::replace(texte, '.', ',');
  return texte;
}

std::string_view libelle(std::int64_t statut) {
  switch (statut) {
  case aVoirMaintenant:
    return "à voir maintenant";
  case aRegarder:
    return "à regarder";
  default:
    return "rien à signaler";
  }
}

// A message on one console line or two; the JSON keeps it whole.
std::string abrege(const std::string& message) {
  std::string court = texte::couperOctets(message, 200);
  return court.size() < message.size() ? court + "…" : court;
}

// A quiet status is not enough to leave a company out: a request waiting for two minutes raises
// nothing but still deserves its line.
bool aDireQuelqueChose(const SocieteEtat& s) {
  return s.statut != rienASignaler || s.attente.demandes > 0 || !s.reclamations.empty() ||
         !s.interrompues.empty() || !s.echecs.empty();
}

void texteSociete(const EtatFile& etat, const SocieteEtat& s, std::string& t) {
  t += fmt::format("Société {} : {}\n", s.nom, libelle(s.statut));
  if (!s.connexion.empty()) {
    t += fmt::format("  connexion impossible à résoudre : {}\n", s.connexion);
  }
  for (const InterrompueEtat& i : s.interrompues) {
    t += fmt::format("  interrompue : {} le {}", i.nom, i.date);
    for (const auto& [nom, valeur] :
         {std::pair{"méthode", &i.methode}, std::pair{"pièce", &i.piece},
          std::pair{"identifiant", &i.identifiant}}) {
      if (!valeur->empty()) {
        t += fmt::format(", {} {}", nom, *valeur);
      }
    }
    if (i.processus != 0) {
      t += fmt::format(", processus {} commencé le {}", i.processus, i.debut);
    }
    t += fmt::format(
        " : vérifiez dans SAGE, puis vandrake --etat --vu {}\n",
        joindre(joindre(joindre(joindre(etat.dossier, s.nom), "om"), "archives_erreurs"), i.nom));
  }
  for (const ReclamationEtat& r : s.reclamations) {
    if (!r.processusVivant) {
      t += fmt::format("  réclamation abandonnée : {} (processus {} arrêté, début {}) : vérifiez "
                       "dans SAGE\n",
                       r.nom, r.processus, r.debut);
    } else if (r.processus == 0) {
      t += fmt::format("  en cours : {} (marque verrouillée par un processus vivant)\n", r.nom);
    } else {
      t += fmt::format("  en cours : {} (processus {}, début {})\n", r.nom, r.processus, r.debut);
    }
  }
  if (s.attente.demandes > 0) {
    t += fmt::format("  en attente : {} demande(s), la plus ancienne depuis {}\n",
                     s.attente.demandes, duree(s.attente.plusAncienneSecondes));
  }
  for (const EchecsEtat& e : s.echecs) {
    t += fmt::format("  échecs {} : {}{} en 24 h dont {} dans l'heure ; dernier le {} ({}) : {}\n",
                     e.code, e.complet ? "" : "au moins ", e.nombre, e.derniereHeure, e.dernier,
                     e.nom, abrege(e.message));
  }
  t += fmt::format("  archives {} fichier(s) ({}), en erreur {} ({}) ; journaux {} ({}), en "
                   "erreur {} ({})\n",
                   s.archives.fichiers, taille(s.archives.octets), s.archivesErreurs.fichiers,
                   taille(s.archivesErreurs.octets), s.logs.fichiers, taille(s.logs.octets),
                   s.logsErreurs.fichiers, taille(s.logsErreurs.octets));
}

std::string texteEtat(const EtatFile& etat) {
  std::string t;
  std::size_t muettes = 0;
  for (const SocieteEtat& s : etat.societes) {
    if (aDireQuelqueChose(s)) {
      texteSociete(etat, s, t);
    } else {
      ++muettes;
    }
  }
  t += fmt::format("{} : {} société(s), {} sans rien à signaler ({})\n", libelle(etat.statut),
                   etat.societes.size(), muettes, etat.date);
  return t;
}

// The "om" folder and the request name of a request given in "om" or in its archives.
std::pair<std::string, std::string> demandeDe(std::string_view chemin) {
  // "om/x" and "om/archives_erreurs/x" both lead to "om", since an archive folder is climbed once.
  // The path that texteSociete prints for --vu is of the second form.
  const std::string fichier = plateforme::absolu(chemin);
  std::string dossier = plateforme::dossierDe(fichier);
  const std::string nomDossier = plateforme::nomDe(dossier);
  if (texte::egauxSansCasse(nomDossier, "archives_erreurs") ||
      texte::egauxSansCasse(nomDossier, "archives")) {
    dossier = plateforme::dossierDe(dossier);
  }
  return {dossier, plateforme::nomDe(fichier)};
}

int marquerVu(std::string_view chemin) {
  const auto [om, nom] = demandeDe(chemin);
  if (Statut s = pending::MarquerVu(om, nom); !s) {
    plateforme::ecrireErreur(fmt::format("--vu : {}\n", s.faute().texte()));
    return 1;
  }
  // The mark is already made at this point: a failed output is reported, but the answer stays 0.
  if (Statut ecrit = plateforme::ecrireSortie(
          fmt::format("{} marquée vérifiée : elle n'est plus signalée.\n", nom));
      !ecrit) {
    signalerSortieImpossible(ecrit.faute());
  }
  return 0;
}

int usageEtat(std::string_view cause) {
  plateforme::ecrireErreur(fmt::format(
      "{}\nusage : vandrake --etat [--json] [DOSSIER] | vandrake --etat --vu FICHIER\n", cause));
  return inconnu;
}

} // namespace

int executerEtat(const std::vector<std::string>& arguments) {
  bool enJson = false;
  std::optional<std::string> dossier;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // What comes before --vu has set enJson or dossier, so the test below accepts it only as the
    // first argument, followed by exactly one path.
    if (arguments[i] == "--vu") {
      return i + 2 == arguments.size() && !enJson && !dossier
                 ? marquerVu(arguments[i + 1])
                 : usageEtat("--vu : un seul chemin de demande attendu");
    }
    if (arguments[i] == "--json") {
      enJson = true;
    } else if (!dossier) {
      dossier = arguments[i];
    } else {
      return usageEtat(fmt::format("--etat : argument en trop : {}", arguments[i]));
    }
  }
  const std::string racine = dossier ? plateforme::absolu(*dossier) : presDuProgramme("dossiers");
  Resultat<EtatFile> etat = lireEtat(racine);
  if (!etat) {
    plateforme::ecrireErreur(fmt::format("--etat : {}\n", etat.faute().texte()));
    return inconnu;
  }
  Resultat<std::string> texte =
      enJson ? json::ecrire(*etat) : Resultat<std::string>(texteEtat(*etat));
  if (!texte) {
    plateforme::ecrireErreur(fmt::format("--etat : {}\n", texte.faute().texte()));
    return inconnu;
  }
  // The text already ends with a line feed; the JSON gets its own here. A state that could not be
  // printed answers inconnu, not the status found.
  if (Statut ecrit = plateforme::ecrireSortie(*texte + (enJson ? "\n" : "")); !ecrit) {
    signalerSortieImpossible(ecrit.faute());
    return inconnu;
  }
  return static_cast<int>(etat->statut);
}

} // namespace vandrake::app
