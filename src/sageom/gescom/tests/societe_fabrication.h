// The commercial company with what manufacturing needs: a manufactured item and two components
// with their purchase prices, three free fields on stock documents, a preparation (with its
// reference, manufacturing date and two of the three free fields) and an order of three lines.
#pragma once

#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {

Json societeFabrication();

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
