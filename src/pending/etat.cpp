/*
 * Keeps, in a folder beside a queue's requests, a journal of failures and one JSON record per
 * interrupted request. NoterEchec appends the journal line first, then writes the record when the
 * run was interrupted. LireEchecs and LireInterruptions read them back, and MarquerVu rewrites a
 * record with the time it was checked. ReclamationsVues stands apart: it completes the current
 * claims with what the system says of their process and request. No state stays in memory between
 * calls, so processes meet only through these files, and appends to the journal go through a lock
 * file.
 */
#include "pending/etat.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fmt/format.h>
#include <optional>

#include "pending/cles.h"
#include "pending/reclamation.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/inspection.h"
#include "plateforme/journal.h"
#include "plateforme/systeme.h"
#include "texte/casse.h"
#include "texte/utf8.h"

namespace vandrake::pending {

namespace {

using plateforme::joindre;

constexpr std::string_view extensionInterruption = ".interrompue";
constexpr std::size_t tailleMessage = 500;

void avertir(std::string_view texte) {
  plateforme::ecrireErreur(fmt::format("avertissement: état de la file : {}\n", texte));
}

std::string journalCourant(std::string_view om) {
  return joindre(DossierEtat(om), "echecs.jsonl");
}

std::string journalPrecedent(std::string_view om) {
  return joindre(DossierEtat(om), "echecs-1.jsonl");
}

// The same name gives the same path, so MarquerVu finds and rewrites the record NoterEchec made.
// The suffix is also what LireInterruptions selects by.
std::string cheminInterruption(std::string_view om, std::string_view nom) {
  return joindre(DossierEtat(om), std::string(nom) + std::string(extensionInterruption));
}

// The lock of the journal, its folder created on the first failure; none while another process
// keeps it beyond half a second (the line is then written all the same).
Resultat<std::optional<plateforme::Verrou>> verrouDuJournal(std::string_view om) {
  const std::string dossier = DossierEtat(om);
  const std::string chemin = joindre(dossier, "echecs.verrou");
  // A lock that stays busy is a success holding no value and is returned at once. Only an error,
  // such as a folder not there yet, leads to creating the folder and trying a second time.
  if (auto verrou = plateforme::Verrou::prendre(chemin, 500)) {
    return verrou;
  }
  if (Statut s = plateforme::creerDossiers(dossier); !s) {
    return s.entourer(fmt::format("création dossier {}", dossier));
  }
  return plateforme::Verrou::prendre(chemin, 500);
}

// One line at the end of the journal, under the lock of the journal that its rotation also
// takes; the journal passes to its previous generation once beyond its size.
Statut ajouterAuJournal(std::string_view om, std::string_view ligne) {
  Resultat<std::optional<plateforme::Verrou>> verrou = verrouDuJournal(om);
  // Only an error stops here; a success without a lock goes on to the append. A lock obtained is
  // held until the function returns, so it covers both the append and the move.
  if (!verrou) {
    return verrou.entourer("verrou du journal des échecs");
  }
  const std::string courant = journalCourant(om);
  std::uint64_t taille = 0;
  {
    // The inner block ends the life of this handle before the move below, since Windows can refuse
    // to rename a file that is still open.
    Resultat<plateforme::FichierAjout> fichier = plateforme::FichierAjout::ouvrir(courant);
    if (!fichier) {
      return fichier.entourer(fmt::format("ouverture {}", courant));
    }
    if (Statut s = fichier->ajouter(ligne); !s) {
      return s.entourer(fmt::format("écriture {}", courant));
    }
    Resultat<plateforme::Empreinte> empreinte = fichier->empreinte();
    // Measured after the append, so the line that crosses the limit leaves with the old
    // generation: 262144 bytes stay, 262145 move. An unreadable size counts as 0 and leaves the
    // rotation to a later append.
    taille = empreinte ? empreinte->taille : 0;
  }
  if (static_cast<std::int64_t>(taille) > tailleJournalEchecs) {
    if (Statut s = plateforme::deplacerFichier(courant, journalPrecedent(om)); !s) {
      return s.entourer(fmt::format("déplacement {}", courant));
    }
  }
  return {};
}

Statut noterInterruption(std::string_view om, Interruption interruption) {
  Resultat<std::string> texte = json::ecrire(interruption);
  if (!texte) {
    return texte.faute();
  }
  const std::string chemin = cheminInterruption(om, interruption.nom);
  if (Statut s = plateforme::ecrireFichier(chemin, *texte); !s) {
    return s.entourer(fmt::format("écriture {}", chemin));
  }
  return {};
}

// The lines of a journal noted since `depuis`, appended to `echecs`; the instant of its first
// line, none when it is absent or empty.
std::optional<std::int64_t> lireJournal(const std::string& chemin, std::int64_t depuis,
                                        std::vector<EchecNote>& echecs) {
  Resultat<std::string> texte = plateforme::lireSansGener(chemin);
  if (!texte) {
    return std::nullopt;
  }
  std::optional<std::int64_t> premier;
  std::string_view reste = *texte;
  while (!reste.empty()) {
    const std::size_t fin = reste.find('\n');
    const std::string_view ligne = reste.substr(0, fin);
    // Without the test, npos + 1 would wrap to 0 and the last line, when it has no end of line,
    // would be read forever.
    reste = fin == std::string_view::npos ? std::string_view() : reste.substr(fin + 1);
    EchecNote note;
    if (!json::lire(ligne, note)) {
      continue; // a line cut short by a stop
    }
    // Taken before the filter on `depuis`, because LireEchecs needs the oldest instant of the
    // journal even when that line is too old to be returned.
    if (!premier) {
      premier = note.instant;
    }
    if (note.instant >= depuis) {
      echecs.push_back(std::move(note));
    }
  }
  return premier;
}

// Seconds since the epoch of a local time "2026-12-25 10:30:00[.mmm]"; none for another text.
std::optional<std::int64_t> instantLocal(std::string_view date) {
  std::tm t{};
  // Cutting at 19 characters drops the milliseconds: "2026-12-25 10:30:00.123" is read as
  // "2026-12-25 10:30:00". The copy also gives sscanf the final NUL that a string_view does not
  // promise.
  const std::string texte(date.substr(0, 19));
  if (texte.size() != 19 ||
      std::sscanf(texte.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday,
                  &t.tm_hour, &t.tm_min, &t.tm_sec) != 6) {
    return std::nullopt;
  }
  // struct tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11. The
  // -1 below lets mktime work out whether daylight saving time applies on that date.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  const std::time_t instant = std::mktime(&t);
  return instant == static_cast<std::time_t>(-1) ? std::nullopt
                                                 : std::optional<std::int64_t>(instant);
}

} // namespace

std::vector<ReclamationVue> ReclamationsVues(std::string_view om) {
  std::vector<ReclamationVue> vues;
  for (ReclamationEnCours& r : ReclamationsEnCours(om)) {
    // `vivant` starts true so that a claim with no process identifier, 0, stays shown as live;
    // only the check below can clear it.
    ReclamationVue vue{.nom = std::move(r.nom),
                       .processus = r.processus,
                       .debut = std::move(r.debut),
                       .vivant = true};
    // Without a readable start, a process of that identifier is taken for it.
    if (vue.processus != 0) {
      vue.vivant =
          plateforme::processusVivant(vue.processus, instantLocal(vue.debut).value_or(INT64_MAX));
    }
    Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(joindre(om, vue.nom));
    // A request whose information cannot be obtained is shown as absent.
    vue.demandePresente = info && info->existe;
    vues.push_back(std::move(vue));
  }
  return vues;
}

std::string DossierEtat(std::string_view om) {
  return joindre(om, ".etat");
}

// The system clock is used because these instants are stored and compared across runs, which a
// steady clock would not allow.
std::int64_t InstantCourant() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void NoterEchec(std::string_view fichier, const model::Reponse& reponse,
                const ContexteEchec& contexte) {
  const std::string om = plateforme::dossierDe(fichier);
  // The emptiness test also protects the call to front() below. The folder name is compared
  // without case, so "OM" is accepted too.
  if (reponse.ok || reponse.erreurs.empty() ||
      !texte::egauxSansCasse(plateforme::nomDe(om), "om")) {
    return;
  }
  const model::Erreur& erreur = reponse.erreurs.front();
  EchecNote note{.instant = InstantCourant(),
                 .date = DateLocale(),
                 .nom = plateforme::nomDe(fichier),
                 .code = erreur.code,
                 .message = texte::couperOctets(erreur.message, tailleMessage)};
  Resultat<std::string> ligne = json::ecrire(note);
  // The end of line added here is what lireJournal splits on. A failure to encode or to append is
  // only warned about, and the interruption record is still attempted.
  if (Statut s = ligne ? ajouterAuJournal(om, *ligne + "\n") : Statut(ligne.faute()); !s) {
    avertir(s.faute().texte());
  }
  if (!contexte.interrompue) {
    return;
  }
  // Date and instant are copied from the note rather than taken again, so the journal line and the
  // record agree.
  Interruption interruption{.nom = note.nom,
                            .date = note.date,
                            .instant = note.instant,
                            .methode = contexte.methode,
                            .piece = reponse.piece,
                            .identifiant = reponse.identifiant,
                            .processus = contexte.processus,
                            .debut = contexte.debut};
  if (Statut s = noterInterruption(om, std::move(interruption)); !s) {
    avertir(s.faute().texte());
  }
}

EchecsRecents LireEchecs(std::string_view om, std::int64_t depuis) {
  EchecsRecents recents;
  // Lines older than the previous generation's first are gone: they may have been recent.
  const std::optional<std::int64_t> premier =
      lireJournal(journalPrecedent(om), depuis, recents.echecs);
  // Strictly older, because lines of the same second may have been lost: with `depuis` at 1000, a
  // first line at 999 proves the reach and one at 1000 does not. Without a previous generation,
  // nothing has been rotated out.
  recents.complet = !premier || *premier < depuis;
  // Read after the previous generation, which keeps the list oldest first.
  lireJournal(journalCourant(om), depuis, recents.echecs);
  return recents;
}

std::vector<Interruption> LireInterruptions(std::string_view om) {
  std::vector<Interruption> interruptions;
  auto entrees = plateforme::listerDossierSiPresent(DossierEtat(om));
  // A listing error and an absent folder both give an empty list.
  if (!entrees || !*entrees) {
    return interruptions;
  }
  for (const plateforme::Entree& e : **entrees) {
    if (e.estDossier || !e.nom.ends_with(extensionInterruption)) {
      continue;
    }
    Resultat<std::string> texte = plateforme::lireSansGener(joindre(DossierEtat(om), e.nom));
    Interruption interruption;
    // A record that cannot be read or decoded is skipped, and the others are still returned.
    if (texte && json::lire(*texte, interruption)) {
      interruptions.push_back(std::move(interruption));
    }
  }
  return interruptions;
}

Statut MarquerVu(std::string_view om, std::string_view nom) {
  const std::string chemin = cheminInterruption(om, nom);
  Resultat<std::string> texte = plateforme::lireFichier(chemin);
  Interruption interruption;
  if (!texte || !json::lire(*texte, interruption)) {
    return faute("aucune demande interrompue nommée {} dans {}", nom, om);
  }
  // A non-empty `vu` is the mark itself, so the first date is kept and a second marking is
  // refused.
  if (!interruption.vu.empty()) {
    return faute("{} est déjà marquée vérifiée (le {})", nom, interruption.vu);
  }
  interruption.vu = DateLocale();
  // The whole record is written back, with the other fields as they were read.
  return noterInterruption(om, std::move(interruption));
}

} // namespace vandrake::pending
