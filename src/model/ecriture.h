// Request record of the journal-entry method: one entry of several lines in one journal, each
// line with its analytic allocations and free fields.
#pragma once

#include <string>
#include <vector>

#include "json/json.h"

namespace vandrake::model {

// One analytic allocation of a line. An empty plan means the plan named "Affaires".
struct EcritureAnalytiqueDTO {
  std::string plan;
  std::string section;
  double montant = 0;
  double quantite = 0; // zero: no quantity
};

struct EcritureLigneDTO {
  std::string compteGeneral;
  std::string tiers;
  std::string sens; // "D" or "C"
  double montant = 0;
  std::string intitule;
  std::string refPiece;
  std::string echeance;
  // Written on the entry once it is stored; every value is a JSON text.
  json::TextesLibres infoLibres;
  std::vector<EcritureAnalytiqueDTO> analytiques;
};

struct EcritureRequeteDTO {
  std::string journal;
  std::string piece; // used only when the journal does not number its pieces
  std::string date;
  std::string reference;
  std::string intitule;
  std::vector<EcritureLigneDTO> lignes;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::EcritureAnalytiqueDTO> {
  using D = model::EcritureAnalytiqueDTO;
  static constexpr auto liste = std::tuple{
      champ("plan", &D::plan, omisSiVide),
      champ("section", &D::section),
      champ("montant", &D::montant),
      champ("quantite", &D::quantite, omisSiVide),
  };
};

template <> struct Champs<model::EcritureLigneDTO> {
  using D = model::EcritureLigneDTO;
  static constexpr auto liste = std::tuple{
      champ("compteGeneral", &D::compteGeneral),
      champ("tiers", &D::tiers, omisSiVide),
      champ("sens", &D::sens),
      champ("montant", &D::montant),
      champ("intitule", &D::intitule, omisSiVide),
      champ("refPiece", &D::refPiece, omisSiVide),
      champ("echeance", &D::echeance, omisSiVide),
      champ("infoLibres", &D::infoLibres, omisSiVide),
      champ("analytiques", &D::analytiques, omisSiVide),
  };
};

template <> struct Champs<model::EcritureRequeteDTO> {
  using D = model::EcritureRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("journal", &D::journal),
      champ("piece", &D::piece, omisSiVide),
      champ("date", &D::date, omisSiVide),
      champ("reference", &D::reference, omisSiVide),
      champ("intitule", &D::intitule, omisSiVide),
      champ("lignes", &D::lignes),
  };
};

} // namespace vandrake::json
