/*
 * Stores idempotency keys as locked files, so that a request sent twice can be recognised and its
 * recorded answer found again. A caller examines a key, builds an entry and reserves it, then
 * records the answer through the same reservation. The lock on the file tells a write in progress
 * from one that was interrupted, and both the purge and the examination go through it before they
 * trust the content. Days are counted in UTC for the purge, while the readable date is local.
 */
#include "pending/cles.h"

#include <chrono>
#include <fmt/format.h>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "texte/casse.h"
#include "texte/empreinte.h"
#include "texte/format.h"

namespace vandrake::pending {
namespace {

// The retention setting of "spc.json", read apart so that a wrong one leaves the rest usable.
struct ReglageCles {
  // Zero stands for a setting that is missing, and JoursConservation then falls back to the
  // default.
  std::int64_t conservationClesJours = 0;
};

} // namespace
} // namespace vandrake::pending

namespace vandrake::json {

template <> struct Champs<pending::ReglageCles> {
  static constexpr auto liste =
      std::tuple{champ("conservationClesJours", &pending::ReglageCles::conservationClesJours)};
};

} // namespace vandrake::json

namespace vandrake::pending {
namespace {

using plateforme::FichierVerrouille;

std::string dossierCles(std::string_view om) {
  return plateforme::joindre(om, ".cles");
}

// An entry that no live process holds and that is past the retention.
void purgerEntree(const std::string& chemin, std::int64_t limite) {
  // Taking the lock first keeps the purge away from an entry that another process is still
  // writing.
  Resultat<plateforme::OuvertureVerrou> ouverture = FichierVerrouille::reprendre(chemin);
  if (!ouverture || ouverture->etat != plateforme::EtatVerrou::libre) {
    return;
  }
  EntreeCle entree;
  // An entry without an answer is kept whatever its age, since its request may have been
  // interrupted halfway.
  if (json::lire(ouverture->contenu, entree) && entree.reponse && entree.jour < limite) {
    (void)ouverture->fichier->supprimer();
  }
}

} // namespace

std::int64_t JourCourant() {
  return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())
      .time_since_epoch()
      .count();
}

std::string DateLocale(bool millisecondes) {
  const plateforme::HeureLocale h = plateforme::heureLocale();
  std::string date;
  // The seconds are followed by a dot only when milliseconds come after them.
  texte::ajouterChiffres(date, {{h.annee, 4, '-'},
                                {h.mois, 2, '-'},
                                {h.jour, 2, ' '},
                                {h.heure, 2, ':'},
                                {h.minute, 2, ':'},
                                {h.seconde, 2, millisecondes ? '.' : '\0'}});
  if (millisecondes) {
    texte::ajouterChiffres(date, {{h.milliseconde, 3}});
  }
  return date;
}

std::int64_t JoursConservation(std::string_view om) {
  ReglageCles reglage;
  Resultat<std::string> texte = plateforme::lireFichier(plateforme::joindre(om, "spc.json"));
  // An unreadable file, invalid JSON and a zero or negative number all give the default, so a bad
  // setting can't make the purge remove recent keys.
  if (!texte || !json::lire(*texte, reglage) || reglage.conservationClesJours <= 0) {
    return joursConservationCles;
  }
  return reglage.conservationClesJours;
}

std::string EmpreinteDemande(std::string_view methode, std::string_view data) {
  std::string octets(methode);
  // Without a separator, method "ab" with data "c" and method "a" with data "bc" would give the
  // same digest.
  octets.push_back('\0'); // no method name holds it
  octets.append(data);
  return texte::sha256(octets);
}

EntreeCle NouvelleEntree(std::string cle, std::string methode, std::string_view data) {
  EntreeCle entree{.cle = std::move(cle), .methode = std::move(methode)};
  // Uses the entry's own method because the parameter has already been moved from.
  entree.empreinte = EmpreinteDemande(entree.methode, data);
  entree.date = DateLocale();
  entree.jour = JourCourant();
  entree.processus = plateforme::identifiantProcessus();
  return entree;
}

std::string CheminCle(std::string_view om, std::string_view cle) {
  // Hashing gives a name of fixed length, whatever characters the key contains.
  return plateforme::joindre(dossierCles(om), texte::sha256(cle) + ".cle");
}

void PurgerCles(std::string_view om) {
  const std::string dossier = dossierCles(om);
  const std::string tampon = plateforme::joindre(dossier, "purge");
  const std::string jour = std::to_string(JourCourant());
  Resultat<std::string> derniere = plateforme::lireFichier(tampon);
  // Another purge on the same UTC day stops here, before the folder is listed.
  if (derniere && *derniere == jour) {
    return;
  }
  auto entrees = plateforme::listerDossierSiPresent(dossier);
  if (!entrees || !*entrees) {
    return;
  }
  (void)plateforme::ecrireFichier(tampon, jour);
  // On day 20000 with 90 days of retention the limit is 19910: an answered entry of day 19909
  // goes, one of day 19910 stays.
  const std::int64_t limite = JourCourant() - JoursConservation(om);
  for (const plateforme::Entree& e : **entrees) {
    // The extension test also skips the stamp file, which has none.
    if (!e.estDossier && texte::egauxSansCasse(plateforme::extensionDe(e.nom), ".cle")) {
      purgerEntree(plateforme::joindre(dossier, e.nom), limite);
    }
  }
}

// Three outcomes: a fault when the entry can't be written, an empty optional when the key already
// has a file, otherwise a reservation that owns the locked file.
Resultat<std::optional<ReservationCle>> ReservationCle::Prendre(std::string_view om,
                                                                const EntreeCle& entree) {
  const std::string chemin = CheminCle(om, entree.cle);
  Resultat<std::string> texte = json::ecrire(entree);
  if (!texte) {
    return texte.faute();
  }
  Resultat<std::optional<FichierVerrouille>> cree = FichierVerrouille::creer(chemin, *texte);
  if (!cree) {
    // The folder is looked at only when an entry cannot be created in it.
    const std::string dossier = dossierCles(om);
    if (Statut s = plateforme::creerDossiers(dossier); !s) {
      return s.entourer(fmt::format("création dossier {}", dossier));
    }
    // Second and last attempt, now that the folder exists; a failure here is returned to the
    // caller.
    cree = FichierVerrouille::creer(chemin, *texte);
  }
  if (!cree) {
    return cree.entourer(fmt::format("création {}", chemin));
  }
  if (!*cree) {
    return std::optional<ReservationCle>();
  }
  return std::optional(ReservationCle(std::move(**cree), entree));
}

Statut ReservationCle::Enregistrer(const model::Reponse& reponse) {
  // Set before the write, so entree() shows the answer even when recording it fails.
  entree_.reponse = reponse;
  Resultat<std::string> texte = json::ecrire(entree_);
  if (!texte) {
    return texte.faute();
  }
  // Goes through the file already held, so the key stays reserved while its answer is written.
  return fichier_.remplacer(*texte);
}

Resultat<ExamenCle> ExaminerCle(std::string_view om, std::string_view cle) {
  const std::string chemin = CheminCle(om, cle);
  Resultat<plateforme::OuvertureVerrou> ouverture = FichierVerrouille::reprendre(chemin);
  if (!ouverture) {
    return ouverture.entourer(fmt::format("ouverture {}", chemin));
  }
  switch (ouverture->etat) {
  case plateforme::EtatVerrou::absent:
    return ExamenCle{};
  case plateforme::EtatVerrou::tenu:
    // The entry is left empty here: only the fact that the key is held is reported.
    return ExamenCle{.etat = ExamenCle::Etat::tenue};
  case plateforme::EtatVerrou::libre:
    break;
  }
  ExamenCle examen{.etat = ExamenCle::Etat::connue};
  // The stored key is compared as well, so content that parses but belongs to no such key is
  // treated as unreadable. The rebuilt entry has no method, digest or answer, and therefore always
  // reaches the resumption below.
  if (!json::lire(ouverture->contenu, examen.entree) || examen.entree.cle != cle) {
    // Cut short by a stop while its answer was written: the key, and nothing else, is known.
    examen.entree = EntreeCle{.cle = std::string(cle), .date = DateLocale(), .jour = JourCourant()};
  }
  if (!examen.entree.reponse) {
    // The lock passes to the caller, who can then record an answer or free the key without another
    // process taking it in between.
    examen.reprise = ReservationCle(std::move(*ouverture->fichier), examen.entree);
  }
  return examen;
}

} // namespace vandrake::pending
