// Request records of the item methods.
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"

namespace vandrake::model {

// An item, created or updated by its reference.
struct ArticleRequeteDTO {
  std::string reference;
  std::string designation;
  std::string famille;           // family code, matched trimmed and without regard to case
  std::string unite;             // sale unit label; empty: left as Sage sets it
  double prixVente = 0;          // zero: left untouched
  double prixAchat = 0;          // zero: left untouched
  json::TextesLibres infoLibres; // every value is a JSON text
};

// A free field declared on every item; always a text field.
struct ChampPersonnaliseArticleRequeteDTO {
  std::string nom;
  std::int32_t taille = 0;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::ArticleRequeteDTO> {
  using D = model::ArticleRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("reference", &D::reference),
      champ("designation", &D::designation),
      champ("famille", &D::famille),
      champ("unite", &D::unite, omisSiVide),
      champ("prixVente", &D::prixVente, omisSiVide),
      champ("prixAchat", &D::prixAchat, omisSiVide),
      champ("infoLibres", &D::infoLibres, omisSiVide),
  };
};

template <> struct Champs<model::ChampPersonnaliseArticleRequeteDTO> {
  using D = model::ChampPersonnaliseArticleRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("nom", &D::nom),
      champ("taille", &D::taille),
  };
};

} // namespace vandrake::json
