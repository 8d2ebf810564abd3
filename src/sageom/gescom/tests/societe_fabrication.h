// The commercial company with what manufacturing needs: a manufactured item and two components
// with their purchase prices, three free fields on stock documents, a preparation (with its
// reference, manufacturing date and two of the three free fields) and an order of three lines.
#pragma once

#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {

inline Json societeFabrication() {
  Json societe = societeCommerciale();
  Json& gescom = societe["gescom"];
  for (const char* article :
       {R"({"AR_Ref": "TABLE", "AR_Design": "Table", "FA_CodeFamille": "FAM01"})",
        R"({"AR_Ref": "PLATEAU", "AR_Design": "Plateau", "FA_CodeFamille": "FAM00",
               "AR_PrixAchat": 30.0})",
        R"({"AR_Ref": "PIED", "AR_Design": "Pied", "FA_CodeFamille": "FAM00",
               "AR_PrixAchat": 5.0})"}) {
    gescom["articles"].push_back(Json::parse(article));
  }
  gescom["documents"] = Json::parse(R"([
    {"DO_Cle": "220:PF00001", "DO_Type": 220, "DO_Piece": "PF00001", "DO_Ref": "REF-PF",
     "DO_DateFabrication": "2024-05-02 08:30:00", "espece": "DocumentStock",
     "infoLibres": {"Atelier": "A3", "Lot": 12.0}},
    {"DO_Cle": "230:OF00001", "DO_Type": 230, "DO_Piece": "OF00001", "DO_Ref": "",
     "DE_No": 1, "espece": "DocumentStock"}
  ])");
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
  societe["champsLibres"]["DocumentStock"] = Json::parse(R"([
    {"nom": "Atelier", "type": 2, "taille": 10},
    {"nom": "Equipe", "type": 2, "taille": 10},
    {"nom": "Lot", "type": 3}
  ])");
  return societe;
}

class AvecSocieteFabrication : public AvecSocieteCommerciale {
protected:
  Json societe() const override { return societeFabrication(); }

  Json document(std::string_view cle) const { return enregistrement("documents", "DO_Cle", cle); }

  // The lines of a document, in the order of the table: {article, quantity} pairs.
  Json lignes(std::string_view cle) const {
    Json liste = Json::array();
    for (const Json& l : table("lignes", "gescom")) {
      if (l.value("DO_Cle", "") == cle) {
        liste.push_back({l["AR_Ref"], l["DL_Qte"]});
      }
    }
    return liste;
  }
};

} // namespace vandrake::sageom::gescom::essai
