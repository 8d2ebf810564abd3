#include "pending/reclamation.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fmt/format.h>

#include "pending/cles.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/inspection.h"
#include "plateforme/systeme.h"
#include "texte/casse.h"
#include "texte/format.h"

namespace vandrake::pending {

namespace {

using plateforme::FichierVerrouille;

std::string maintenant() {
  const plateforme::HeureLocale h = plateforme::heureLocale();
  std::string date;
  texte::ajouterChiffres(date, {{h.annee, 4, '-'},
                                {h.mois, 2, '-'},
                                {h.jour, 2, ' '},
                                {h.heure, 2, ':'},
                                {h.minute, 2, ':'},
                                {h.seconde, 2, '.'},
                                {h.milliseconde, 3}});
  return date;
}

// Seconds since the epoch of a local time "2026-12-25 10:30:00[.mmm]"; none for another text.
std::optional<std::int64_t> instantLocal(std::string_view date) {
  std::tm t{};
  const std::string texte(date.substr(0, 19));
  if (texte.size() != 19 ||
      std::sscanf(texte.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
    return std::nullopt;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  const std::time_t instant = std::mktime(&t);
  return instant == static_cast<std::time_t>(-1) ? std::nullopt
                                                 : std::optional<std::int64_t>(instant);
}

} // namespace

std::vector<ReclamationVue> ReclamationsEnCours(std::string_view om) {
  std::vector<ReclamationVue> vues;
  auto marques = plateforme::listerDossierSiPresent(plateforme::joindre(om, ".en-cours"));
  if (!marques || !*marques) {
    return vues;
  }
  for (const plateforme::Entree& e : **marques) {
    if (e.estDossier || !texte::egauxSansCasse(plateforme::extensionDe(e.nom), ".json")) {
      continue;
    }
    ReclamationVue vue{.nom = e.nom, .vivant = true};
    Resultat<std::string> texte =
        plateforme::lireSansGener(plateforme::joindre(plateforme::joindre(om, ".en-cours"), e.nom));
    Marque marque;
    if (texte && json::lire(*texte, marque)) {
      vue.processus = marque.processus;
      vue.debut = marque.debut;
      // Without a readable start, a process of that identifier is taken for it.
      vue.vivant = plateforme::processusVivant(marque.processus,
                                               instantLocal(marque.debut).value_or(INT64_MAX));
    }
    Resultat<plateforme::InfoFichier> info =
        plateforme::infoFichier(plateforme::joindre(om, e.nom));
    vue.demandePresente = info && info->existe;
    vues.push_back(std::move(vue));
  }
  return vues;
}

std::string CheminMarque(std::string_view fichier) {
  return plateforme::joindre(plateforme::joindre(plateforme::dossierDe(fichier), ".en-cours"),
                             plateforme::nomDe(fichier));
}

Resultat<std::optional<Reclamation>> Reclamation::Prendre(std::string_view fichier) {
  const std::string marque = CheminMarque(fichier);
  Marque contenu{.processus = plateforme::identifiantProcessus(),
                 .debut = maintenant(),
                 .jour = JourCourant()};
  Resultat<std::string> texte = json::ecrire(contenu);
  if (!texte) {
    return texte.faute();
  }
  Resultat<std::optional<FichierVerrouille>> cree = FichierVerrouille::creer(marque, *texte);
  if (!cree) {
    // The folder of the markers is looked at only when a marker cannot be created in it.
    const std::string dossier = plateforme::dossierDe(marque);
    if (Statut s = plateforme::creerDossiers(dossier); !s) {
      return s.entourer(fmt::format("création dossier {}", dossier));
    }
    cree = FichierVerrouille::creer(marque, *texte);
  }
  if (!cree) {
    return cree.entourer(fmt::format("création {}", marque));
  }
  if (!*cree) {
    return std::optional<Reclamation>();
  }
  return std::optional(Reclamation(std::move(**cree), std::move(contenu)));
}

Resultat<ExamenReclamation> Reclamation::Examiner(std::string_view fichier) {
  const std::string marque = CheminMarque(fichier);
  Resultat<plateforme::OuvertureVerrou> ouverture = FichierVerrouille::reprendre(marque);
  if (!ouverture) {
    return ouverture.entourer(fmt::format("ouverture {}", marque));
  }
  switch (ouverture->etat) {
  case plateforme::EtatVerrou::absent:
    return ExamenReclamation{};
  case plateforme::EtatVerrou::tenu:
    return ExamenReclamation{.etat = EtatReclamation::tenue};
  case plateforme::EtatVerrou::libre:
    break;
  }
  Marque contenu;
  if (!json::lire(ouverture->contenu, contenu)) {
    contenu = Marque{}; // cut short by the stop itself: nothing recorded
  }
  return ExamenReclamation{EtatReclamation::abandonnee,
                           Reclamation(std::move(*ouverture->fichier), std::move(contenu))};
}

Statut Reclamation::Enregistrer(const model::Reponse& reponse, std::string empreinte,
                                bool surDisque) {
  marque_.reponse = reponse;
  marque_.empreinte = std::move(empreinte);
  Resultat<std::string> texte = json::ecrire(marque_);
  if (!texte) {
    return texte.faute();
  }
  return fichier_.remplacer(*texte, surDisque);
}

void RetirerMarquesOrphelines(std::string_view om) {
  auto marques = plateforme::listerDossierSiPresent(plateforme::joindre(om, ".en-cours"));
  if (!marques || !*marques) {
    return;
  }
  for (const plateforme::Entree& e : **marques) {
    // Only markers: a file being prepared under another name is left to its process.
    if (e.estDossier || !texte::egauxSansCasse(plateforme::extensionDe(e.nom), ".json")) {
      continue;
    }
    const std::string requete = plateforme::joindre(om, e.nom);
    Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(requete);
    if (!info || info->existe) {
      continue;
    }
    Resultat<ExamenReclamation> examen = Reclamation::Examiner(requete);
    if (!examen || !examen->reprise) {
      continue;
    }
    const Marque& m = examen->reprise->marque();
    if (!m.reponse || m.jour < JourCourant() - JoursConservation(om)) {
      (void)examen->reprise->Liberer();
    }
  }
}

} // namespace vandrake::pending
