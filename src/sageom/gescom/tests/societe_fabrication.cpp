// The test company declared in societe_fabrication.h.
#include "sageom/gescom/tests/societe_fabrication.h"

namespace vandrake::sageom::gescom::essai {

// Adds items to the commercial ones but sets documents and lines as whole tables, tied by DO_Cle.
Json societeFabrication() {
  Json societe = societeCommerciale();
  // A reference, so the additions below land in the company that is returned.
  Json& gescom = societe["gescom"];
  // TABLE has no purchase price, unlike its components PLATEAU (30) and PIED (5).
  for (const char* article :
       {R"({"AR_Ref": "TABLE", "AR_Design": "Table", "FA_CodeFamille": "FAM01"})",
        R"({"AR_Ref": "PLATEAU", "AR_Design": "Plateau", "FA_CodeFamille": "FAM00",
               "AR_PrixAchat": 30.0})",
        R"({"AR_Ref": "PIED", "AR_Design": "Pied", "FA_CodeFamille": "FAM00",
               "AR_PrixAchat": 5.0})"}) {
    gescom["articles"].push_back(Json::parse(article));
  }
  // PF00001 fills Atelier and Lot but leaves Equipe out, and has no DE_No, unlike OF00001.
  gescom["documents"] = Json::parse(R"([
    {"DO_Cle": "220:PF00001", "DO_Type": 220, "DO_Piece": "PF00001", "DO_Ref": "REF-PF",
     "DO_DateFabrication": "2024-05-02 08:30:00", "espece": "DocumentStock",
     "infoLibres": {"Atelier": "A3", "Lot": 12.0}},
    {"DO_Cle": "230:OF00001", "DO_Type": 230, "DO_Piece": "OF00001", "DO_Ref": "",
     "DE_No": 1, "espece": "DocumentStock"}
  ])");
  // Table order matters, since the fixture lists lines in that order: OF00001 gives ART01 1,
  // PLATEAU 2, PIED 4.
  gescom["lignes"] = Json::parse(R"([
    {"DL_No": 1, "DO_Cle": "220:PF00001", "DO_Type": 220, "DO_Piece": "PF00001",
     "AR_Ref": "ART01", "DL_Qte": 7.0},
    {"DL_No": 2, "DO_Cle": "230:OF00001", "DO_Type": 230, "DO_Piece": "OF00001",
     "AR_Ref": "ART01", "DL_Qte": 1.0, "DE_No": 1},
    {"DL_No": 3, "DO_Cle": "230:OF00001", "DO_Type": 230, "DO_Piece": "OF00001",
     "AR_Ref": "PLATEAU", "DL_Qte": 2.0, "DE_No": 1},
    {"DL_No": 4, "DO_Cle": "230:OF00001", "DO_Type": 230, "DO_Piece": "OF00001",
     "AR_Ref": "PIED", "DL_Qte": 4.0, "DE_No": 1}
  ])");
  // Declares the fields that the infoLibres of PF00001 refer to; the names must match.
  societe["champsLibres"]["DocumentStock"] = Json::parse(R"([
    {"nom": "Atelier", "type": 2, "taille": 10},
    {"nom": "Equipe", "type": 2, "taille": 10},
    {"nom": "Lot", "type": 3}
  ])");
  return societe;
}

} // namespace vandrake::sageom::gescom::essai
