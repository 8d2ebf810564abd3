/*
 * Takes, examines, answers and ends the claim on a request file. A claim starts with the lock of
 * the request's name, then lives in one of two places: the process's slot in the shared file
 * (`fiche_` set) or a marker file (`fichier_` set). Prendre and Examiner lock the name first,
 * where there is a shared file, then have stopped processes' slots turned into markers before they
 * look for a marker. Enregistrer adds the answer where the claim lives or moves it to a marker,
 * and Liberer erases it. A claim destroyed without Liberer is moved from its slot to a marker, so
 * that a later run finds it.
 */
#include "pending/reclamation.h"

#include <algorithm>
#include <fmt/format.h>
#include <utility>

#include "pending/cles.h"
#include "pending/partage.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "texte/casse.h"
#include "texte/empreinte.h"

namespace vandrake::pending {

namespace {

using detail::dossierMarques;
using detail::positionDemande;
using detail::Societe;
using plateforme::FichierVerrouille;

} // namespace

// The hashes are chained, each seeding the next: method, one NUL byte, then data. The separator
// keeps "ab" with "c" apart from "a" with "bc".
std::string EmpreinteMarque(std::string_view methode, std::string_view data) {
  // No method name holds a NUL.
  const std::uint64_t h =
      texte::fnv1a64(data, texte::fnv1a64(std::string_view("\0", 1), texte::fnv1a64(methode)));
  // Zero padding keeps the digest at 16 digits even for a small hash, as MemeDemande tells the two
  // kinds of digest apart by their length.
  return fmt::format("{:016x}", h);
}

// An empty digest, as in a claim without an answer, is compared with 16 digits and so matches no
// request.
bool MemeDemande(std::string_view empreinte, std::string_view methode, std::string_view data) {
  return empreinte == (empreinte.size() == 64 ? EmpreinteDemande(methode, data)
                                              : EmpreinteMarque(methode, data));
}

// For "A/om/c.json" this is "c.json" in the ".en-cours" folder of "A/om": the marker bears the
// request's own name.
std::string CheminMarque(std::string_view fichier) {
  return plateforme::joindre(dossierMarques(plateforme::dossierDe(fichier)),
                             plateforme::nomDe(fichier));
}

Resultat<std::optional<Reclamation>> Reclamation::Prendre(std::string_view fichier,
                                                          std::optional<Garde> garde) {
  const std::string nom = plateforme::nomDe(fichier);
  Resultat<Societe*> s = detail::societe(plateforme::dossierDe(fichier), true);
  if (!s) {
    return s.faute();
  }
  // A caller that passes the lock kept by Examiner has had these checks made under that same lock,
  // so they are not repeated.
  if (!garde) {
    Resultat<std::optional<Garde>> prise = (*s)->prendre(positionDemande(nom));
    if (!prise) {
      return prise.entourer(fmt::format("verrou {}", nom));
    }
    if (!*prise) {
      return std::optional<Reclamation>();
    }
    // Must come after the lock is obtained: a slot naming this request belongs to a stopped
    // process only if nobody else holds the name.
    Resultat<bool> marque = (*s)->relever(nom, positionDemande(nom));
    if (!marque) {
      return marque.faute();
    }
    // A claim of another run, or the request handled and archived by another process since it
    // was read.
    Resultat<plateforme::InfoFichier> deLaMarque =
        plateforme::infoNomPropre(plateforme::joindre((*s)->dossier, nom));
    // The two looks treat failure differently: a marker that cannot be examined refuses the claim,
    // while a request that cannot be examined does not, since only a request known to be gone
    // does.
    Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(fichier);
    if (*marque || !deLaMarque || deLaMarque->existe || (info && !info->existe)) {
      return std::optional<Reclamation>();
    }
    garde = std::move(*prise);
  }
  Reclamation r(std::move(garde), plateforme::joindre((*s)->dossier, nom),
                Marque{.processus = plateforme::identifiantProcessus(),
                       .debut = DateLocale(true),
                       .jour = JourCourant()});
  Resultat<std::optional<std::uint64_t>> entete = (*s)->inscrire(nom, r.marque_);
  if (!entete) {
    return entete.faute();
  }
  if (!*entete) {
    // The slot holds another claim: this one gets a marker of its own.
    if (Statut g = r.garder(false); !g) {
      return g.faute();
    }
    return std::optional(std::move(r));
  }
  // Set only once the slot really holds the line; before that, destroying `r` must not try to move
  // a claim out of it.
  r.fiche_ = *s;
  r.entete_ = **entete;
  return std::optional(std::move(r));
}

// Without a shared file there is no name to lock: a free result then carries no `garde`, and
// Prendre takes the lock itself. A marker is still looked for in that case.
Resultat<ExamenReclamation> Reclamation::Examiner(std::string_view fichier) {
  const std::string nom = plateforme::nomDe(fichier);
  Resultat<Societe*> s = detail::societe(plateforme::dossierDe(fichier), false);
  if (!s) {
    return s.faute();
  }
  std::optional<Garde> garde;
  if (*s != nullptr) {
    Resultat<std::optional<Garde>> prise = (*s)->prendre(positionDemande(nom));
    if (!prise) {
      return prise.entourer(fmt::format("verrou {}", nom));
    }
    if (!*prise) {
      return ExamenReclamation{.etat = EtatReclamation::tenue};
    }
    // Whether a claim on this name was found is not used here: it has become a marker, which the
    // opening below meets.
    if (Resultat<bool> marque = (*s)->relever(nom, positionDemande(nom)); !marque) {
      return marque.faute();
    }
    garde = std::move(*prise);
  }
  if (*s != nullptr && (*s)->aucuneMarque()) {
    return ExamenReclamation{.garde = std::move(garde)};
  }
  const std::string marque =
      *s != nullptr ? plateforme::joindre((*s)->dossier, nom) : CheminMarque(fichier);
  Resultat<plateforme::OuvertureVerrou> ouverture = FichierVerrouille::reprendre(marque);
  if (!ouverture) {
    return ouverture.entourer(fmt::format("ouverture {}", marque));
  }
  switch (ouverture->etat) {
  case plateforme::EtatVerrou::absent:
    return ExamenReclamation{.garde = std::move(garde)};
  case plateforme::EtatVerrou::tenu:
    return ExamenReclamation{.etat = EtatReclamation::tenue};
  case plateforme::EtatVerrou::libre:
    break;
  }
  Marque contenu;
  // An unreadable marker still counts as an abandoned claim, since Sage may have been written to;
  // it just has no answer to give.
  if (!json::lire(ouverture->contenu, contenu)) {
    contenu = Marque{}; // cut short by the stop itself: nothing recorded
  }
  Reclamation reprise(std::move(garde), marque, std::move(contenu));
  reprise.fichier_ = std::move(ouverture->fichier);
  return ExamenReclamation{EtatReclamation::abandonnee, std::move(reprise)};
}

Reclamation::Reclamation(Reclamation&& autre) noexcept
    : garde_(std::move(autre.garde_)), chemin_(std::move(autre.chemin_)),
      marque_(std::move(autre.marque_)), fichier_(std::move(autre.fichier_)),
      fiche_(std::exchange(autre.fiche_, nullptr)), entete_(autre.entete_) {
  // Moving from an optional leaves it engaged, so it is reset for the source to own no marker. Its
  // `fiche_` is cleared above for a like reason: its destructor would otherwise move the slot's
  // claim into a marker.
  autre.fichier_.reset();
}

Reclamation& Reclamation::operator=(Reclamation&& autre) noexcept {
  if (this != &autre) {
    // The claim held so far is put into its marker before its fields are overwritten, or it would
    // be lost from this object while still in the slot.
    fermer();
    garde_ = std::move(autre.garde_);
    chemin_ = std::move(autre.chemin_);
    marque_ = std::move(autre.marque_);
    fichier_ = std::move(autre.fichier_);
    autre.fichier_.reset();
    fiche_ = std::exchange(autre.fiche_, nullptr);
    entete_ = autre.entete_;
  }
  return *this;
}

Reclamation::~Reclamation() {
  fermer();
}

void Reclamation::fermer() {
  if (fiche_ != nullptr && !garder(false)) {
    // Neither in a marker nor released: the claim stays in the slot.
    retenir();
    fiche_ = nullptr;
  }
  fichier_.reset();
  garde_.reset();
}

// The request's name stays locked until the process ends: a claim its slot may still hold is
// never taken for one of a stopped process.
void Reclamation::retenir() {
  if (garde_) {
    garde_->societe_ = nullptr;
  }
}

// The claim moved from the slot into a marker of its own, which outlives this object.
Statut Reclamation::garder(bool surDisque) {
  // The marker is complete before the slot is emptied, so a stop between the two leaves the claim
  // in both places rather than in neither.
  Resultat<std::string> texte = json::ecrire(marque_);
  if (!texte) {
    return texte.faute();
  }
  if (!fichier_) {
    Resultat<std::optional<FichierVerrouille>> cree = FichierVerrouille::creer(chemin_, *texte);
    if (!cree) {
      // The folder is looked at only when a marker cannot be created in it.
      if (Statut s = plateforme::creerDossiers(plateforme::dossierDe(chemin_)); !s) {
        return s.entourer(fmt::format("création dossier {}", plateforme::dossierDe(chemin_)));
      }
      cree = FichierVerrouille::creer(chemin_, *texte);
    }
    if (!cree) {
      return cree.entourer(fmt::format("création {}", chemin_));
    }
    // An existing marker is not overwritten: it may hold the answer of another run.
    if (!*cree) {
      return faute("création {}: une marque porte déjà ce nom", chemin_);
    }
    fichier_ = std::move(**cree);
  }
  if (surDisque) {
    if (Statut s = fichier_->remplacer(*texte, true); !s) {
      return s;
    }
  }
  if (fiche_ != nullptr) {
    // The marker already holds the claim, so a slot that cannot be emptied is no failure; the name
    // just stays locked.
    if (!fiche_->vider()) {
      retenir();
    }
    fiche_ = nullptr;
  }
  return {};
}

Statut Reclamation::Enregistrer(const model::Reponse& reponse, std::string empreinte,
                                bool surDisque) {
  // Set before anything is written, so that a later move to a marker, even from the destructor,
  // carries the answer.
  marque_.reponse = reponse;
  marque_.empreinte = std::move(empreinte);
  if (fiche_ != nullptr && !surDisque) {
    Resultat<bool> ecrite = fiche_->completer(entete_, marque_);
    if (!ecrite) {
      return ecrite.faute();
    }
    // False means that the answer does not fit in the slot; the claim then moves to a marker
    // below, though no disk write was asked for.
    if (*ecrite) {
      return {};
    }
  }
  if (fiche_ != nullptr) {
    return garder(surDisque);
  }
  Resultat<std::string> texte = json::ecrire(marque_);
  if (!texte) {
    return texte.faute();
  }
  // With no slot the claim is in its marker, so `fichier_` must be set: this must not be called
  // after Liberer.
  return fichier_->remplacer(*texte, surDisque);
}

Statut Reclamation::Liberer() {
  Statut s;
  if (fiche_ != nullptr) {
    s = fiche_->vider();
    // On failure the slot and the name lock are kept, and the destructor will still try to move
    // the claim to a marker. A marker that cannot be removed is reported too, but its file and the
    // lock are let go.
    if (!s) {
      return s;
    }
    fiche_ = nullptr;
  } else if (fichier_) {
    s = fichier_->supprimer();
    fichier_.reset();
  }
  garde_.reset();
  return s;
}

std::vector<ReclamationEnCours> ReclamationsEnCours(std::string_view om) {
  const std::string dossier = dossierMarques(om);
  std::vector<ReclamationEnCours> liste;
  // Slots are read before markers: a claim that moves between the two reads may be listed twice,
  // but is not missed.
  detail::ajouterCasesEnCours(om, liste);
  auto entrees = plateforme::listerDossierSiPresent(dossier);
  if (entrees && *entrees) {
    for (const plateforme::Entree& e : **entrees) {
      if (e.estDossier || !texte::egauxSansCasse(plateforme::extensionDe(e.nom), ".json")) {
        continue;
      }
      Marque m;
      Resultat<std::string> texte = FichierVerrouille::lire(plateforme::joindre(dossier, e.nom));
      // An unreadable marker is still listed, with process 0 and an empty start.
      if (!texte || !json::lire(*texte, m)) {
        m = Marque{}; // cut short by a stop
      }
      liste.push_back({e.nom, m.processus, m.debut});
    }
  }
  std::ranges::sort(liste, {}, &ReclamationEnCours::nom);
  return liste;
}

void RetirerMarquesOrphelines(std::string_view om) {
  // Done before the folder is listed, so that the markers made from stopped processes' slots are
  // part of the list.
  if (Resultat<Societe*> s = detail::societe(om, false); s && *s != nullptr) {
    (*s)->reprendreCases();
  }
  auto marques = plateforme::listerDossierSiPresent(dossierMarques(om));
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
    // Only an abandoned claim has a `reprise`; a free or held one is left alone.
    if (!examen || !examen->reprise) {
      continue;
    }
    const Marque& m = examen->reprise->marque();
    // Without an answer the marker goes at once. With one, if today is day 20000 and keys are kept
    // 30 days, a claim of day 19969 goes and one of day 19970 stays.
    if (!m.reponse || m.jour < JourCourant() - JoursConservation(om)) {
      (void)examen->reprise->Liberer();
    }
  }
}

} // namespace vandrake::pending
