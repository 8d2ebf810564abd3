// Request records of payments against invoices and of down payments.
#pragma once

#include <cstdint>
#include <string>

#include "json/json.h"

namespace vandrake::model {

// A customer payment on a sales document, allocated to its instalments.
struct ReglementRequeteDTO {
  std::int32_t typeDocumentFacture = 0;
  std::string pieceFacture;
  std::string modeReglement; // payment mode label
  double montant = 0;
  std::string libelle;    // cut to the bytes Sage stores
  std::string date;       // written as given
  std::string echeanceId; // the key of the one instalment to pay
};

// A down payment attached to a sales document.
struct AcompteRequeteDTO {
  std::int32_t typeDocument = 0;
  std::string pieceDocument;
  std::string modeReglement; // payment mode label
  double montant = 0;
  std::string libelle; // written whole
  std::string date;    // written as given
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::ReglementRequeteDTO> {
  using D = model::ReglementRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("typeDocumentFacture", &D::typeDocumentFacture),
      champ("pieceFacture", &D::pieceFacture),
      champ("modeReglement", &D::modeReglement),
      champ("montant", &D::montant),
      champ("libelle", &D::libelle, omisSiVide),
      champ("date", &D::date, omisSiVide),
      champ("echeanceId", &D::echeanceId, omisSiVide),
  };
};

template <> struct Champs<model::AcompteRequeteDTO> {
  using D = model::AcompteRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("typeDocument", &D::typeDocument),   champ("pieceDocument", &D::pieceDocument),
      champ("modeReglement", &D::modeReglement), champ("montant", &D::montant),
      champ("libelle", &D::libelle, omisSiVide), champ("date", &D::date, omisSiVide),
  };
};

} // namespace vandrake::json
