// The scan's output: one JSON array of every result, written while the results come.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "model/travailleur.h"
#include "texte/resultat.h"

namespace vandrake::app {

// Writes all of `octets`, or fails.
using SortieOctets = std::function<Statut(std::string_view octets)>;

// The bytes json::ecrire gives for the whole list of results, then a line feed, written out by
// blocks of about `bloc` bytes: what is held does not grow with the number of results. A result
// that cannot be serialised is written as the failure SERIALISATION of its file, as the worker
// answers it. Once a write has failed, nothing more is written and every call fails.
class SortieBalayage {
public:
  static constexpr std::size_t blocParDefaut = 64 * 1024;

  explicit SortieBalayage(SortieOctets sortie, std::size_t bloc = blocParDefaut);

  Statut ajouter(const model::resultatBalayage& resultat);
  // Closes the array and writes what is left.
  Statut terminer();

private:
  Statut ecrireSiPlein();
  Statut vider();

  SortieOctets sortie_;
  std::size_t bloc_;
  std::string tampon_ = "[";
  bool vide_ = true;
  Statut echec_;
};

} // namespace vandrake::app
