// Request records of the manufacturing documents: preparation and order, receipt, and the
// transformation of one into the next.
#pragma once

#include <string>
#include <vector>

#include "json/json.h"

namespace vandrake::model {

// An item line of a preparation, an order or a transformed document.
struct FabricationLigneDTO {
  std::string article;
  double quantite = 0; // strictly positive
};

// A manufacturing preparation (220) or order (230).
struct FabricationEnTeteRequeteDTO {
  std::string depot;                       // depot label; empty: DepotStockage left as Sage sets it
  std::string reference;                   // written whole to DO_Ref, after the first Write
  std::vector<FabricationLigneDTO> lignes; // may be empty
};

// A component consumed by a receipt, as a positive quantity.
struct BonFabricationComposantDTO {
  std::string article;
  double quantite = 0;
};

// A manufacturing receipt (240): one manufactured item and what it consumed.
struct BonFabricationRequeteDTO {
  std::string reference;
  std::string articleFabrique;
  double quantite = 0;
  std::vector<BonFabricationComposantDTO> composants; // at least one
};

// A preparation or an order turned into the next document ("pfVersOf", "pfVersBf",
// "ofVersBf"); the lines are the new document's, except for "ofVersBf" which moves the order's.
struct FabricationTransformerRequeteDTO {
  std::string transformation;
  std::string pieceSource;
  std::vector<FabricationLigneDTO> lignes;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::FabricationLigneDTO> {
  using D = model::FabricationLigneDTO;
  static constexpr auto liste = std::tuple{
      champ("article", &D::article),
      champ("quantite", &D::quantite),
  };
};

template <> struct Champs<model::FabricationEnTeteRequeteDTO> {
  using D = model::FabricationEnTeteRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("depot", &D::depot, omisSiVide),
      champ("reference", &D::reference, omisSiVide),
      champ("lignes", &D::lignes, omisSiVide),
  };
};

template <> struct Champs<model::BonFabricationComposantDTO> {
  using D = model::BonFabricationComposantDTO;
  static constexpr auto liste = std::tuple{
      champ("article", &D::article),
      champ("quantite", &D::quantite),
  };
};

template <> struct Champs<model::BonFabricationRequeteDTO> {
  using D = model::BonFabricationRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("reference", &D::reference, omisSiVide),
      champ("articleFabrique", &D::articleFabrique),
      champ("quantite", &D::quantite),
      champ("composants", &D::composants),
  };
};

template <> struct Champs<model::FabricationTransformerRequeteDTO> {
  using D = model::FabricationTransformerRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("transformation", &D::transformation),
      champ("pieceSource", &D::pieceSource),
      champ("lignes", &D::lignes, omisSiVide),
  };
};

} // namespace vandrake::json
