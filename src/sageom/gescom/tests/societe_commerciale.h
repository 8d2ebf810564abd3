// A company with the commercial reference records (families, units, items, depots with their
// locations, a stock document), opened for each test.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sageom/tests/avec_connexion.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom::gescom::essai {

using Json = nlohmann::json;
using sageom::essai::refus;

inline Json societeCommerciale() {
  Json societe = simulateur::essai::societeMinimale();
  societe["compta"]["clients"] = {
      {{"CT_Num", "C001"}, {"CT_Intitule", "Durand SA"}, {"CG_NumPrinc", "401000"}}};
  societe["gescom"] = Json::parse(R"({
    "familles": [
      {"FA_CodeFamille": "FAM00", "FA_Intitule": "Divers"},
      {"FA_CodeFamille": "FAM01", "FA_Intitule": "Mobilier"},
      {"FA_CodeFamille": "fam01", "FA_Intitule": "Mobilier bis"}
    ],
    "unites": [{"U_Intitule": "Pièce"}, {"U_Intitule": "Kg"}],
    "articles": [
      {"AR_Ref": "ART01", "AR_Design": "Chaise", "FA_CodeFamille": "FAM00",
       "AR_PrixVen": 45.0, "AR_PrixAchat": 20.0, "AR_Nomencl": 0}
    ],
    "depots": [
      {"DE_No": 1, "DE_Intitule": "Entrepôt Nord"},
      {"DE_No": 2, "DE_Intitule": "Entrepôt Sud"}
    ],
    "emplacements": [
      {"DP_No": 1, "DE_No": 1, "DP_Code": "A1", "DP_Intitule": "Allée 1"},
      {"DP_No": 2, "DE_No": 2, "DP_Code": "B1", "DP_Intitule": "Quai"}
    ]
  })");
  societe["champsLibres"] = {
      {"Article",
       {{{"nom", "Couleur"}, {"type", 2}, {"taille", 10}}, {{"nom", "Poids"}, {"type", 3}}}}};
  return societe;
}

class AvecSocieteCommerciale : public sageom::essai::AvecConnexion {
protected:
  nlohmann::json societe() const override { return societeCommerciale(); }

  // The record of a commercial table whose `champ` is `valeur`; null when there is none.
  Json enregistrement(std::string_view nom, std::string_view champ, const Json& valeur) const {
    for (const Json& e : table(nom, "gescom")) {
      if (e.contains(std::string(champ)) && e[std::string(champ)] == valeur) {
        return e;
      }
    }
    return nullptr;
  }
};

} // namespace vandrake::sageom::gescom::essai
