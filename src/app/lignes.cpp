#include "app/lignes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vandrake::app {

LecteurLignes::LecteurLignes(SourceOctets source)
    : source_(std::move(source)), tampon_(tailleInitiale) {}

std::optional<LigneLue> LecteurLignes::suivante() {
  while (!termine_) {
    const char* premier = tampon_.data() + debut_;
    if (const void* lf = std::memchr(premier, '\n', fin_ - debut_)) {
      const std::size_t finLigne = static_cast<const char*>(lf) - tampon_.data();
      return extraire(finLigne, finLigne + 1);
    }
    if (finEntree_) {
      termine_ = true;
      if (debut_ < fin_ || tropLongue_) {
        return extraire(fin_, fin_);
      }
      break;
    }
    if (!remplir()) {
      // The line cannot fit: its bytes so far are dropped and the rest skipped up to its end.
      tropLongue_ = true;
      debut_ = fin_ = 0;
    }
  }
  return std::nullopt;
}

std::optional<LigneLue> LecteurLignes::extraire(std::size_t finLigne, std::size_t suite) {
  if (std::exchange(tropLongue_, false)) {
    debut_ = suite;
    return LigneLue{.tropLongue = true};
  }
  std::size_t longueur = finLigne - debut_;
  if (longueur > 0 && tampon_[finLigne - 1] == '\r') {
    --longueur;
  }
  std::string ligne(tampon_.data() + debut_, longueur);
  debut_ = suite;
  return LigneLue{.texte = std::move(ligne)};
}

// Makes room after the pending bytes and reads into it; false when the line cannot fit.
bool LecteurLignes::remplir() {
  if (debut_ > 0) {
    std::copy(tampon_.begin() + debut_, tampon_.begin() + fin_, tampon_.begin());
    fin_ -= debut_;
    debut_ = 0;
  }
  if (fin_ == tampon_.size()) {
    if (tampon_.size() >= tailleMaximale) {
      return false;
    }
    tampon_.resize(std::min(tampon_.size() * 2, tailleMaximale));
  }
  const std::size_t lus = source_(tampon_.data() + fin_, tampon_.size() - fin_);
  if (lus == 0) {
    finEntree_ = true;
  }
  fin_ += lus;
  return true;
}

} // namespace vandrake::app
