// The commercial company with payment modes and invoices of customer C001 to settle: FA001 owes
// 100.00 in one instalment (DR_No 1), FA003 300.00 in three of 100.00 (DR_No 11, 12, 13), and
// FA-2024-000000000001, a 20-character piece, 50.00 in one (DR_No 21).
#pragma once

#include <optional>

#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {

Json facture(std::string piece, double netAPayer);

Json echeance(std::string piece, int numero, std::string date, double montant);

Json societeReglements();

class AvecSocieteReglements : public AvecSocieteCommerciale {
protected:
  nlohmann::json societe() const override { return variante_.value_or(societeReglements()); }

  // Reopens on this company in place of the usual one.
  void rouvrirSur(Json societe) {
    variante_ = std::move(societe);
    rouvrir();
  }

  std::optional<Json> variante_;
};

} // namespace vandrake::sageom::gescom::essai
