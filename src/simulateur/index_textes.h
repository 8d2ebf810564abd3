// A map from texts to values, for the stand-in's indexes. Its entries are kept in the order they
// came, in blocks that never move (a reference to a value stays valid as others are added), and
// found through a flat table of their hashes, at most half full and probed in line: building the
// index of a large table allocates a few blocks rather than a node per key. Keys are not removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrake::simulateur {

template <class Valeur> class IndexTextes {
public:
  // Room for `n` keys without a rehash.
  void reserve(std::size_t n) {
    if (2 * n > cases_.size()) {
      refaire(2 * n);
    }
  }

  std::size_t size() const { return entrees_.size(); }

  const Valeur* trouver(std::string_view cle) const {
    if (cases_.empty()) {
      return nullptr;
    }
    const Case& c = cases_[chercher(cle, hacher(cle))];
    return c.rang == 0 ? nullptr : &entrees_[c.rang - 1].valeur;
  }
  Valeur* trouver(std::string_view cle) {
    return const_cast<Valeur*>(std::as_const(*this).trouver(cle));
  }

  // The value of the key, a new one when it had none.
  Valeur& operator[](std::string cle) {
    reserve(entrees_.size() + 1);
    const std::size_t hachage = hacher(cle);
    Case& c = cases_[chercher(cle, hachage)];
    if (c.rang == 0) {
      entrees_.push_back({std::move(cle), hachage, Valeur()});
      c = {static_cast<std::uint32_t>(hachage), static_cast<std::uint32_t>(entrees_.size())};
    }
    return entrees_[c.rang - 1].valeur;
  }

private:
  struct Entree {
    std::string cle;
    std::size_t hachage;
    Valeur valeur;
  };
  struct Case {
    std::uint32_t empreinte = 0; // the low bits of the key's hash
    std::uint32_t rang = 0;      // 1 + the entry's position; 0 when the case is free
  };

  static std::size_t hacher(std::string_view cle) { return std::hash<std::string_view>{}(cle); }

  // The case holding the key, or the free one where it goes.
  std::size_t chercher(std::string_view cle, std::size_t hachage) const {
    const std::size_t masque = cases_.size() - 1;
    const auto empreinte = static_cast<std::uint32_t>(hachage);
    for (std::size_t i = hachage & masque;; i = (i + 1) & masque) {
      const Case& c = cases_[i];
      if (c.rang == 0 || (c.empreinte == empreinte && entrees_[c.rang - 1].cle == cle)) {
        return i;
      }
    }
  }

  // A table of at least `minimum` cases (a power of two), the entries placed in it again.
  void refaire(std::size_t minimum) {
    std::size_t taille = 16;
    while (taille < minimum) {
      taille *= 2;
    }
    cases_.assign(taille, Case());
    const std::size_t masque = taille - 1;
    for (std::size_t e = 0; e < entrees_.size(); ++e) {
      std::size_t i = entrees_[e].hachage & masque;
      while (cases_[i].rang != 0) {
        i = (i + 1) & masque;
      }
      cases_[i] = {static_cast<std::uint32_t>(entrees_[e].hachage),
                   static_cast<std::uint32_t>(e + 1)};
    }
  }

  std::deque<Entree> entrees_;
  std::vector<Case> cases_;
};

} // namespace vandrake::simulateur
