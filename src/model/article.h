// Request records of the item methods.
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"

namespace vandrake::model {

// A free field declared on every item; always a text field.
struct ChampPersonnaliseArticleRequeteDTO {
  std::string nom;
  std::int32_t taille = 0;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::ChampPersonnaliseArticleRequeteDTO> {
  using D = model::ChampPersonnaliseArticleRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("nom", &D::nom),
      champ("taille", &D::taille),
  };
};

} // namespace vandrake::json
