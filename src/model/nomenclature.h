// Request record of the bill-of-materials method: components added to an item's bill of
// materials.
#pragma once

#include <string>
#include <vector>

#include "json/json.h"

namespace vandrake::model {

struct NomenclatureComposantDTO {
  std::string article;
  double quantite = 0;     // strictly positive
  std::string commentaire; // empty: NO_Commentaire left as Sage creates it
};

// The lines are added after those the parent already has; nothing is replaced.
struct NomenclatureRequeteDTO {
  std::string articleParent;
  std::vector<NomenclatureComposantDTO> composants;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::NomenclatureComposantDTO> {
  using D = model::NomenclatureComposantDTO;
  static constexpr auto liste = std::tuple{
      champ("article", &D::article),
      champ("quantite", &D::quantite),
      champ("commentaire", &D::commentaire, omisSiVide),
  };
};

template <> struct Champs<model::NomenclatureRequeteDTO> {
  using D = model::NomenclatureRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("articleParent", &D::articleParent),
      champ("composants", &D::composants),
  };
};

} // namespace vandrake::json
