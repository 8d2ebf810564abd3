// The test company declared in societe_documents.h.
#include "sageom/gescom/tests/societe_documents.h"

namespace vandrake::sageom::gescom::essai {

// Extends the commercial company in place; documents and lines are tied together only by DO_Cle,
// so both helpers below must build it the same way.
Json societeDocuments() {
  Json societe = societeCommerciale();
  societe["compta"]["fournisseurs"] = {
      {{"CT_Num", "F001"}, {"CT_Intitule", "Bois & Cie"}, {"CG_NumPrinc", "401000"}}};
  // Adds an entry next to that of Article instead of replacing the free fields.
  societe["champsLibres"]["DocumentLigne"] = Json::parse(R"([
    {"nom": "Remise", "type": 3}, {"nom": "Note", "type": 2, "taille": 10},
    {"nom": "Livraison", "type": 1}])");
  // The key joins type and piece, as in "10:BC00001", so one piece number could exist under two
  // types.
  auto document = [](int type, std::string piece) {
    return Json{{"DO_Cle", std::to_string(type) + ":" + piece},
                {"DO_Type", type},
                {"DO_Piece", piece},
                {"DO_Ref", "REF-" + piece},
                {"CT_Num", "C001"},
                {"DE_No", 1},
                {"espece", "DocumentVente"}};
  };
  auto ligne = [](int numero, int type, std::string piece, int depot, double quantite) {
    return Json{{"DL_No", numero},      {"DO_Cle", std::to_string(type) + ":" + piece},
                {"DO_Type", type},      {"DO_Piece", piece},
                {"AR_Ref", "ART01"},    {"DL_Qte", quantite},
                {"DE_No", depot},       {"DL_PrixUnitaire", 45.0},
                {"DL_Design", "Chaise"}};
  };
  // BC00002 has no line on purpose.
  societe["gescom"]["documents"] = {document(10, "BC00001"), document(0, "DE00001"),
                                    document(10, "BC00002"), document(60, "FA00001")};
  societe["gescom"]["lignes"] = {ligne(1, 10, "BC00001", 1, 2), ligne(2, 10, "BC00001", 2, 3),
                                 ligne(3, 10, "BC00001", 1, 4), ligne(4, 0, "DE00001", 1, 1),
                                 ligne(5, 60, "FA00001", 1, 1)};
  return societe;
}

} // namespace vandrake::sageom::gescom::essai
