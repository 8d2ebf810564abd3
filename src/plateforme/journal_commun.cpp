#include <utility>

#include "plateforme/journal.h"

namespace vandrake::plateforme {

FichierAjout::FichierAjout(FichierAjout&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, invalide)) {}

FichierAjout& FichierAjout::operator=(FichierAjout&& autre) noexcept {
  std::swap(poignee_, autre.poignee_);
  return *this;
}

FichierAjout::~FichierAjout() {
  if (poignee_ != invalide) {
    detail::fermerPoignee(poignee_);
  }
}

Verrou::Verrou(Verrou&& autre) noexcept : poignee_(std::exchange(autre.poignee_, invalide)) {}

Verrou::~Verrou() {
  if (poignee_ != invalide) {
    detail::fermerPoignee(poignee_); // releases the lock
  }
}

} // namespace vandrake::plateforme
