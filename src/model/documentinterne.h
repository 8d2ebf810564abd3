// Request record of the internal documents: a kind from 1 to 6, for a customer, with its lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/json.h"

namespace vandrake::model {

struct DocumentInterneLigneDTO {
  std::string article;
  double quantite = 0;
};

struct DocumentInterneRequeteDTO {
  std::int32_t type = 0; // 1 to 6, translated into Sage's type code
  std::string client;
  std::string reference; // written whole
  std::vector<DocumentInterneLigneDTO> lignes;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::DocumentInterneLigneDTO> {
  using D = model::DocumentInterneLigneDTO;
  static constexpr auto liste = std::tuple{
      champ("article", &D::article),
      champ("quantite", &D::quantite),
  };
};

template <> struct Champs<model::DocumentInterneRequeteDTO> {
  using D = model::DocumentInterneRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("type", &D::type),
      champ("client", &D::client),
      champ("reference", &D::reference, omisSiVide),
      champ("lignes", &D::lignes),
  };
};

} // namespace vandrake::json
