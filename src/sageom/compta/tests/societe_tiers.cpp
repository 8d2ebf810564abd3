// The test company declared in societe_tiers.h.
#include "sageom/compta/tests/societe_tiers.h"

namespace vandrake::sageom::compta::essai {

// Builds the company as JSON from the minimal one, with customer C001, supplier F001 and the
// records that hang under them through CT_Num. The tests compare with these literals and with the
// number of records per owner, so adding a record here can change their expected counts.
Json societeTiers() {
  Json societe = simulateur::essai::societeMinimale();
  Json& compta = societe["compta"];
  compta["comptesG"] = {{{"CG_Num", "401000"}, {"CG_Intitule", "Fournisseurs"}},
                        {{"CG_Num", "411000"}, {"CG_Intitule", "Clients"}}};
  compta["clients"] = {{{"CT_Num", "C001"},
                        {"CT_Intitule", "Durand SA"},
                        {"CG_NumPrinc", "411000"},
                        {"CT_EMail", "contact@durand.fr"},
                        {"CT_Telephone", "0102030405"},
                        {"CT_Adresse", "1 rue de la Paix"},
                        {"CT_CodePostal", "75002"},
                        {"CT_Ville", "Paris"},
                        {"CT_Pays", "France"}}};
  compta["fournisseurs"] = {
      {{"CT_Num", "F001"}, {"CT_Intitule", "Martin SARL"}, {"CG_NumPrinc", "401000"}}};
  // C001 and F001 start with one bank account each, under different IBANs.
  compta["banques"] = {{{"CT_Num", "C001"},
                        {"BT_No", "1"},
                        {"BT_IBAN", "FR7630006000011234567890189"},
                        {"BT_Bic", "AGRIFRPP"}},
                       {{"CT_Num", "F001"}, {"BT_No", "2"}, {"BT_IBAN", "DE89370400440532013000"}}};
  // Two contacts share the name Durand and differ by first name: Paul, and two blanks that must
  // count as empty. Their order matters to the test that makes the first item of the list
  // unreadable and expects the second to match.
  compta["contacts"] = {{{"CT_Num", "C001"},
                         {"CT_No", "1"},
                         {"Nom", "Durand"},
                         {"Prenom", "Paul"},
                         {"CT_EMail", "paul@durand.fr"},
                         {"CT_Telephone", "0611111111"}},
                        {{"CT_Num", "C001"}, {"CT_No", "2"}, {"Nom", "Durand"}, {"Prenom", "  "}}};
  compta["livraisons"] = {{{"CT_Num", "C001"},
                           {"LI_No", "1"},
                           {"LI_Intitule", "Entrepôt Nord"},
                           {"LI_Ville", "Lille"}}};
  return societe;
}

} // namespace vandrake::sageom::compta::essai
