/*
 * Moves and destruction of the two lock classes, the same for each platform, which supplies its
 * own `fermer`. One object at a time owns a handle: a move leaves `invalide` in the source, so its
 * destructor has no handle to close.
 */
#include <utility>

#include "plateforme/verrou.h"

namespace vandrake::plateforme {

FichierVerrouille::FichierVerrouille(FichierVerrouille&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, invalide)), chemin_(std::move(autre.chemin_)) {}

FichierVerrouille& FichierVerrouille::operator=(FichierVerrouille&& autre) noexcept {
  if (this != &autre) {
    // Closes the handle held so far, which would otherwise leak with its lock.
    fermer();
    poignee_ = std::exchange(autre.poignee_, invalide);
    chemin_ = std::move(autre.chemin_);
  }
  return *this;
}

FichierVerrouille::~FichierVerrouille() {
  fermer();
}

FichierPartage::FichierPartage(FichierPartage&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, invalide)) {}

FichierPartage& FichierPartage::operator=(FichierPartage&& autre) noexcept {
  if (this != &autre) {
    fermer();
    poignee_ = std::exchange(autre.poignee_, invalide);
  }
  return *this;
}

FichierPartage::~FichierPartage() {
  fermer();
}

} // namespace vandrake::plateforme
