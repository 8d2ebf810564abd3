// The test company declared in societe_reglements.h.
#include "sageom/gescom/tests/societe_reglements.h"

namespace vandrake::sageom::gescom::essai {

// Type 60 is written both in the key and in DO_Type, and the two must agree. The amount already
// settled starts at 0, so the whole of netAPayer is owed.
Json facture(std::string piece, double netAPayer) {
  return {{"DO_Cle", "60:" + piece},   {"DO_Type", 60},
          {"DO_Piece", piece},         {"CT_Num", "C001"},
          {"DO_NetAPayer", netAPayer}, {"DO_MontantRegle", 0.0},
          {"espece", "DocumentVente"}};
}

// Sets no DR_MontantRegle, so a reader must supply a default until a payment is allocated.
Json echeance(std::string piece, int numero, std::string date, double montant) {
  return {{"DO_Cle", "60:" + piece},
          {"DR_No", numero},
          {"DR_Date", std::move(date)},
          {"DR_Montant", montant}};
}

// The instalments of each invoice add up to its DO_NetAPayer (3 times 100 for FA003); a new
// invoice should keep that balance.
Json societeReglements() {
  Json societe = societeCommerciale();
  societe["compta"]["reglements"] = {{{"R_Code", "CHQ"}, {"R_Intitule", "Chèque"}},
                                     {{"R_Code", "VIR"}, {"R_Intitule", "Virement"}}};
  // Longer than the 17 characters kept in RG_Piece, so the cut can be seen.
  const std::string longue = "FA-2024-000000000001";
  societe["gescom"]["documents"] = {facture("FA001", 100), facture("FA003", 300),
                                    facture(longue, 50)};
  societe["gescom"]["echeances"] = {
      echeance("FA001", 1, "2024-04-30 00:00:00", 100),
      echeance("FA003", 11, "2024-04-30 00:00:00", 100),
      echeance("FA003", 12, "2024-05-31 00:00:00", 100),
      echeance("FA003", 13, "2024-06-30 00:00:00", 100),
      echeance(longue, 21, "2024-04-30 00:00:00", 50),
  };
  return societe;
}

} // namespace vandrake::sageom::gescom::essai
