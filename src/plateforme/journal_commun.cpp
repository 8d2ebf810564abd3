/*
 * Gives the journal's two handle owners their moves and closing, and builds the lock's timed wait
 * out of single tries. A moved-from object holds `invalide`, so each handle is closed by one owner
 * only. The wait repeats `essayer`, which does not block, until it succeeds, fails or the deadline
 * passes.
 */
#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "plateforme/journal.h"

namespace vandrake::plateforme {

FichierAjout::FichierAjout(FichierAjout&& autre) noexcept
    : poignee_(std::exchange(autre.poignee_, invalide)) {}

FichierAjout& FichierAjout::operator=(FichierAjout&& autre) noexcept {
  // The file held here so far passes to `autre` and is closed when that object goes.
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

Resultat<std::optional<Verrou>> Verrou::prendre(std::string_view chemin, std::int64_t attenteMs) {
  Resultat<Verrou> verrou = ouvrir(chemin);
  if (!verrou) {
    return verrou.faute();
  }
  Resultat<bool> pris = verrou->attendre(attenteMs);
  if (!pris) {
    return pris.faute();
  }
  // When the wait runs out, the local `verrou` closes the file on return.
  return *pris ? std::optional<Verrou>(std::move(*verrou)) : std::optional<Verrou>();
}

// Tries again after pauses that grow from 1 ms to 50 ms: a lock held for an instant is taken
// soon after, one held long costs few tries.
Resultat<bool> Verrou::attendre(std::int64_t attenteMs) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(attenteMs);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    Resultat<bool> pris = essayer();
    if (!pris || *pris) {
      return pris;
    }
    const auto maintenant = std::chrono::steady_clock::now();
    // Tested after the try, so a wait of 0 still makes one.
    if (maintenant >= fin) {
      return false;
    }
    // The last pause is cut to the time left: a wait of 5 ms sleeps about 1, 2 and 2 ms, then
    // tries once more at the deadline.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, fin - maintenant));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

} // namespace vandrake::plateforme
