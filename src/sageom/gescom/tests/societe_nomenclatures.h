// The commercial company with what bills of materials and tariffs need: an item marked with a
// bill of materials (KIT01) and two components (VIS, PLANCHE) beside ART01, which is not
// marked; the customer C001 and a supplier F001.
#pragma once

#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {

inline Json societeNomenclatures() {
  Json societe = societeCommerciale();
  societe["compta"]["fournisseurs"] = {
      {{"CT_Num", "F001"}, {"CT_Intitule", "Bois & Fils"}, {"CG_NumPrinc", "401000"}}};
  for (const char* article : {R"({"AR_Ref": "KIT01", "AR_Design": "Kit étagère",
                                  "FA_CodeFamille": "FAM00", "AR_Nomencl": 1})",
                              R"({"AR_Ref": "VIS", "AR_Design": "Vis", "FA_CodeFamille": "FAM00"})",
                              R"({"AR_Ref": "PLANCHE", "AR_Design": "Planche",
                                  "FA_CodeFamille": "FAM00"})"}) {
    societe["gescom"]["articles"].push_back(Json::parse(article));
  }
  return societe;
}

class AvecSocieteNomenclatures : public AvecSocieteCommerciale {
protected:
  nlohmann::json societe() const override { return societeNomenclatures(); }
};

} // namespace vandrake::sageom::gescom::essai
