// The parts of files and process handling that every platform shares.
#include <algorithm>
#include <utility>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace vandrake::plateforme {

namespace {

// The entries in byte order of their names; none when the folder does not exist and
// `absentAdmis` is set.
Resultat<std::optional<std::vector<Entree>>> lister(std::string_view chemin, bool absentAdmis) {
  std::vector<Entree> entrees;
  Resultat<bool> present =
      detail::parcourir(chemin, absentAdmis, [&](std::string_view nom, Genre genre) {
        entrees.push_back({std::string(nom), genre == Genre::dossier});
      });
  // Three outcomes stay distinct: a fault, an absent folder as an empty optional, and a present
  // folder as a list that may itself be empty.
  if (!present) {
    return present.faute();
  }
  if (!*present) {
    return std::optional<std::vector<Entree>>();
  }
  std::ranges::sort(entrees, {}, &Entree::nom);
  return std::optional(std::move(entrees));
}

} // namespace

Resultat<std::optional<std::vector<Entree>>> listerDossierSiPresent(std::string_view chemin) {
  return lister(chemin, true);
}

Resultat<std::vector<Entree>> listerDossier(std::string_view chemin) {
  auto liste = lister(chemin, false);
  if (!liste) {
    return liste.faute();
  }
  // The first dereference opens the result, the second the optional; this relies on parcourir
  // reporting a missing folder as a fault when absence is not admitted.
  return std::move(**liste);
}

// Entries go straight to the visitor, with no list built and no sorting, so callers must not count
// on name order.
Statut parcourirDossier(std::string_view chemin, const VisiteEntree& visiter) {
  Resultat<bool> present = detail::parcourir(chemin, false, visiter);
  if (!present) {
    return present.faute();
  }
  return {};
}

// The source is left with the invalid handle, so two objects never own the same one and it is not
// closed twice.
FichierEcriture::FichierEcriture(FichierEcriture&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, invalide)) {}

FichierEcriture& FichierEcriture::operator=(FichierEcriture&& autre) noexcept {
  // Without this test, a self-assignment would close the very handle it is about to keep.
  if (this != &autre) {
    fermer();
    poignee_ = std::exchange(autre.poignee_, invalide);
  }
  return *this;
}

FichierEcriture::~FichierEcriture() {
  fermer();
}

// Records the path alone, with no handle held; the free move functions below use it to share the
// member versions.
FichierADeplacer FichierADeplacer::designer(std::string_view chemin) {
  return FichierADeplacer(std::string(chemin), invalide, false);
}

// The flag travels with the handle and falls back to false in the source, which no longer has a
// handle to move by.
FichierADeplacer::FichierADeplacer(FichierADeplacer&& autre) noexcept
    : chemin_(std::move(autre.chemin_)), poignee_(std::exchange(autre.poignee_, invalide)),
      parSaPoignee_(std::exchange(autre.parSaPoignee_, false)) {}

FichierADeplacer& FichierADeplacer::operator=(FichierADeplacer&& autre) noexcept {
  if (this != &autre) {
    fermer();
    chemin_ = std::move(autre.chemin_);
    poignee_ = std::exchange(autre.poignee_, invalide);
    parSaPoignee_ = std::exchange(autre.parSaPoignee_, false);
  }
  return *this;
}

FichierADeplacer::~FichierADeplacer() {
  fermer();
}

Statut deplacerFichier(std::string_view source, std::string_view cible) {
  return FichierADeplacer::designer(source).deplacerFichier(cible);
}

Statut deplacerSiLibre(std::string_view source, std::string_view cible) {
  return FichierADeplacer::designer(source).deplacerSiLibre(cible);
}

Statut ecrireFichier(std::string_view chemin, std::string_view octets) {
  auto fichier = FichierEcriture::creer(chemin);
  if (!fichier) {
    return fichier.faute();
  }
  // The local object closes the file on return, whether the write succeeded or not.
  return fichier->ecrire(octets);
}

Statut ecrireFichierPrive(std::string_view chemin, std::string_view octets) {
  auto fichier = FichierEcriture::creerPrive(chemin);
  if (!fichier) {
    return fichier.faute();
  }
  return fichier->ecrire(octets);
}

Resultat<std::string> dossierExecutable() {
  auto chemin = cheminExecutable();
  if (!chemin) {
    return chemin.faute();
  }
  return dossierDe(*chemin);
}

std::string absolu(std::string_view chemin) {
  if (estAbsolu(chemin)) {
    return nettoyer(chemin);
  }
  Resultat<std::string> courant = dossierCourant();
  // With "/a/b" as the working folder, "../x" gives "/a/x". If that folder cannot be read, the
  // path is only cleaned and stays relative, so callers cannot assume an absolute result.
  return nettoyer(courant ? joindre(*courant, chemin) : std::string(chemin));
}

std::string lireToutEntree() {
  std::string contenu;
  char tampon[65536];
  // A read of 0 bytes ends the loop. Appending by length keeps any NUL bytes in the input.
  while (const std::size_t lus = lireEntree(tampon, sizeof tampon)) {
    contenu.append(tampon, lus);
  }
  return contenu;
}

} // namespace vandrake::plateforme
