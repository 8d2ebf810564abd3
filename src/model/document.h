// Request records of the sales and purchase documents and of their transformation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "json/json.h"

namespace vandrake::model {

// The longest DO_Ref Sage stores, in bytes.
inline constexpr std::size_t longueurMaxDoRef = 17;

struct DocumentLigneDTO {
  std::string article;
  double quantite = 0;
  double prixVente = 0;     // zero: the price Sage gives the line
  std::int32_t depotId = 0; // zero: the depot Sage gives the line
  std::string numeroSerie;
  std::string datePeremption;
  std::string designation; // empty: the item's label
  // Free fields of the line, each value as the request gives it (text, number, boolean, null).
  json::ChampsLibres infoLibres;
};

// A document of a Sage type code, with its lines, created in one process.
struct DocumentRequeteDTO {
  std::int32_t typeDocument = 0;
  std::string reference;
  std::string codeTiers; // customer or supplier by the type; empty: no third party
  std::string date;
  std::string dateLivraison;
  std::vector<DocumentLigneDTO> lignes;

  // Purchase documents are types 90 to 170; every other type is a sales document.
  bool EstDocumentAchat() const { return typeDocument >= 90 && typeDocument <= 170; }
};

// A stored sales document turned into the next one of the chain.
struct DocumentTransformRequeteDTO {
  std::int32_t typeDocumentSource = 0;
  std::string pieceSource;
  std::string transformation; // commander, preparer, livrer or facturer
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::DocumentLigneDTO> {
  using D = model::DocumentLigneDTO;
  static constexpr auto liste = std::tuple{
      champ("article", &D::article),
      champ("quantite", &D::quantite),
      champ("prixVente", &D::prixVente, omisSiVide),
      champ("depotId", &D::depotId, omisSiVide),
      champ("numeroSerie", &D::numeroSerie, omisSiVide),
      champ("datePeremption", &D::datePeremption, omisSiVide),
      champ("designation", &D::designation, omisSiVide),
      champ("infoLibres", &D::infoLibres, omisSiVide),
  };
};

template <> struct Champs<model::DocumentRequeteDTO> {
  using D = model::DocumentRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("typeDocument", &D::typeDocument),
      champ("reference", &D::reference, omisSiVide),
      champ("codeTiers", &D::codeTiers, omisSiVide),
      champ("date", &D::date, omisSiVide),
      champ("dateLivraison", &D::dateLivraison, omisSiVide),
      champ("lignes", &D::lignes),
  };
};

template <> struct Champs<model::DocumentTransformRequeteDTO> {
  using D = model::DocumentTransformRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("typeDocumentSource", &D::typeDocumentSource),
      champ("pieceSource", &D::pieceSource),
      champ("transformation", &D::transformation),
  };
};

} // namespace vandrake::json
