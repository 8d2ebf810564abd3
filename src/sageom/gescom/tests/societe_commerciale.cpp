// The test company declared in societe_commerciale.h.
#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {

// Builds on the minimal company and is itself the base of the other test companies, which add
// their records to the copy they get. A change here therefore reaches all their tests.
Json societeCommerciale() {
  Json societe = simulateur::essai::societeMinimale();
  societe["compta"]["clients"] = {
      {{"CT_Num", "C001"}, {"CT_Intitule", "Durand SA"}, {"CG_NumPrinc", "401000"}}};
  // Replaces the whole gescom section. FAM01 and fam01 differ only by case, so a search that
  // ignores case finds two families. DE_No ties each location to its depot.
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
  // Free fields are grouped by entity name, which lets other companies add theirs beside Article.
  societe["champsLibres"] = {
      {"Article",
       {{{"nom", "Couleur"}, {"type", 2}, {"taille", 10}}, {{"nom", "Poids"}, {"type", 3}}}}};
  return societe;
}

} // namespace vandrake::sageom::gescom::essai
