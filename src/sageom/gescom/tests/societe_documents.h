// The commercial company with what documents need beside it: a supplier, free fields on lines,
// and stored sales documents to transform (an order over two depots, a quote, an order
// without lines, an invoice).
#pragma once

#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {

Json societeDocuments();

class AvecSocieteDocuments : public AvecSocieteCommerciale {
protected:
  Json societe() const override { return societeDocuments(); }

  Json document(int type, std::string_view piece) const {
    return enregistrement("documents", "DO_Cle", std::to_string(type) + ":" + std::string(piece));
  }

  // The stored lines of a document, in table order.
  std::vector<Json> lignes(int type, std::string_view piece) const {
    std::vector<Json> trouvees;
    const std::string cle = std::to_string(type) + ":" + std::string(piece);
    for (const Json& l : table("lignes", "gescom")) {
      if (l.value("DO_Cle", "") == cle) {
        trouvees.push_back(l);
      }
    }
    return trouvees;
  }
};

} // namespace vandrake::sageom::gescom::essai
