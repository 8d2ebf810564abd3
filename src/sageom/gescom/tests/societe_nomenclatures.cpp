// The test company declared in societe_nomenclatures.h.
#include "sageom/gescom/tests/societe_nomenclatures.h"

namespace vandrake::sageom::gescom::essai {

// Items are appended after ART01, which stays available with AR_Nomencl at 0 as the unmarked case.
Json societeNomenclatures() {
  Json societe = societeCommerciale();
  societe["compta"]["fournisseurs"] = {
      {{"CT_Num", "F001"}, {"CT_Intitule", "Bois & Fils"}, {"CG_NumPrinc", "401000"}}};
  // Only KIT01 has AR_Nomencl at 1; VIS and PLANCHE do not carry the field at all. No composition
  // is stored here, just the mark on the item.
  for (const char* article : {R"({"AR_Ref": "KIT01", "AR_Design": "Kit étagère",
                                  "FA_CodeFamille": "FAM00", "AR_Nomencl": 1})",
                              R"({"AR_Ref": "VIS", "AR_Design": "Vis", "FA_CodeFamille": "FAM00"})",
                              R"({"AR_Ref": "PLANCHE", "AR_Design": "Planche",
                                  "FA_CodeFamille": "FAM00"})"}) {
    societe["gescom"]["articles"].push_back(Json::parse(article));
  }
  return societe;
}

} // namespace vandrake::sageom::gescom::essai
