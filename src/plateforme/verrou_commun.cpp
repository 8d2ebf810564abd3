#include <utility>

#include "plateforme/verrou.h"

namespace vandrake::plateforme {

FichierVerrouille::FichierVerrouille(FichierVerrouille&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, invalide)), chemin_(std::move(autre.chemin_)) {}

FichierVerrouille& FichierVerrouille::operator=(FichierVerrouille&& autre) noexcept {
  if (this != &autre) {
    fermer();
    poignee_ = std::exchange(autre.poignee_, invalide);
    chemin_ = std::move(autre.chemin_);
  }
  return *this;
}

FichierVerrouille::~FichierVerrouille() {
  fermer();
}

} // namespace vandrake::plateforme
