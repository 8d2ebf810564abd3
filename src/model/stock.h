// Request records of the stock methods: a movement in one depot, a transfer between two depots,
// a location of a depot.
#pragma once

#include <string>
#include <vector>

#include "json/json.h"

namespace vandrake::model {

// One item moved into or out of one depot.
struct MouvementStockRequeteDTO {
  std::string sens;  // exactly "entree" or "sortie"
  std::string depot; // depot label
  std::string article;
  double quantite = 0; // strictly positive; the direction gives the sign
};

// One line of a transfer; a location left empty is not set.
struct TransfertDepotLigneDTO {
  std::string article;
  double quantite = 0;
  std::string emplacementOrigine;     // code of a location of the origin depot
  std::string emplacementDestination; // code of a location of the destination depot
};

// Quantities moved from one depot to another, as one transfer document.
struct TransfertDepotRequeteDTO {
  std::string depotOrigine;     // depot labels
  std::string depotDestination; // must differ from the origin, byte for byte
  std::string reference;        // DO_Ref, written cut to 17 bytes
  std::vector<TransfertDepotLigneDTO> lignes;
};

// A location of a depot, created when the depot has none with that code.
struct EmplacementDepotRequeteDTO {
  std::string depot; // depot label
  std::string code;
  std::string intitule; // empty: "Emplacement à définir"
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::MouvementStockRequeteDTO> {
  using D = model::MouvementStockRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("sens", &D::sens),
      champ("depot", &D::depot),
      champ("article", &D::article),
      champ("quantite", &D::quantite),
  };
};

template <> struct Champs<model::TransfertDepotLigneDTO> {
  using D = model::TransfertDepotLigneDTO;
  static constexpr auto liste = std::tuple{
      champ("article", &D::article),
      champ("quantite", &D::quantite),
      champ("emplacementOrigine", &D::emplacementOrigine, omisSiVide),
      champ("emplacementDestination", &D::emplacementDestination, omisSiVide),
  };
};

template <> struct Champs<model::TransfertDepotRequeteDTO> {
  using D = model::TransfertDepotRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("depotOrigine", &D::depotOrigine),
      champ("depotDestination", &D::depotDestination),
      champ("reference", &D::reference, omisSiVide),
      champ("lignes", &D::lignes),
  };
};

template <> struct Champs<model::EmplacementDepotRequeteDTO> {
  using D = model::EmplacementDepotRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("depot", &D::depot),
      champ("code", &D::code),
      champ("intitule", &D::intitule, omisSiVide),
  };
};

} // namespace vandrake::json
