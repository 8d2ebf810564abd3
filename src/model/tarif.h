// Request records of the tariff methods: an item's own price for one customer or one supplier.
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"

namespace vandrake::model {

struct TarifClientRequeteDTO {
  std::string articleParent;
  std::string client; // customer account number
  double prix = 0;
  bool prixTTC = false; // false: PrixTTC left as Sage creates it
};

struct TarifFournisseurRequeteDTO {
  std::string articleParent;
  std::string fournisseur; // supplier account number
  double prix = 0;
  std::int32_t delaiApprovisionnement = 0; // zero: not written; any other value as it is
  double quantiteMinimale = 0;             // zero: not written
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::TarifClientRequeteDTO> {
  using D = model::TarifClientRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("articleParent", &D::articleParent),
      champ("client", &D::client),
      champ("prix", &D::prix),
      champ("prixTTC", &D::prixTTC, omisSiVide),
  };
};

template <> struct Champs<model::TarifFournisseurRequeteDTO> {
  using D = model::TarifFournisseurRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("articleParent", &D::articleParent),
      champ("fournisseur", &D::fournisseur),
      champ("prix", &D::prix),
      champ("delaiApprovisionnement", &D::delaiApprovisionnement, omisSiVide),
      champ("quantiteMinimale", &D::quantiteMinimale, omisSiVide),
  };
};

} // namespace vandrake::json
