// The test company declared in societe_ecritures.h.
#include "sageom/compta/tests/societe_ecritures.h"

namespace vandrake::sageom::compta::essai {

// Builds the company as JSON: it starts from the minimal one, fills the tables under `compta`,
// then declares the free fields of entries beside them. `compta` is a reference into `societe`, so
// the tables end up in the value returned. Records point to each other by number, as entry 41 does
// to journal VTE and account 411000, so a renamed key has to be changed in both places.
Json societeEcritures() {
  Json societe = simulateur::essai::societeMinimale();
  Json& compta = societe["compta"];
  compta["comptesG"] = {
      {{"CG_Num", "411000"}, {"CG_Intitule", "Clients"}},
      {{"CG_Num", "512000"}, {"CG_Intitule", "Banque"}},
      {{"CG_Num", "607000"}, {"CG_Intitule", "Achats"}, {"CG_Analytique", true}},
      {{"CG_Num", "706000"}, {"CG_Intitule", "Ventes"}, {"CG_Analytique", true}},
  };
  compta["clients"] = {{{"CT_Num", "C001"}, {"CT_Intitule", "Durand SA"}}};
  compta["fournisseurs"] = {{{"CT_Num", "F001"}, {"CT_Intitule", "Martin SARL"}}};
  compta["reglements"] = {{{"R_Code", "CHQ"}, {"R_Intitule", "Chèque"}}};
  compta["journaux"] = {
      {{"JO_Num", "VTE"}, {"JO_NumPiece", 1}, {"JO_SaisAnal", true}},
      {{"JO_Num", "OD"}, {"JO_NumPiece", 0}, {"JO_SaisAnal", true}},
      {{"JO_Num", "ACH"}, {"JO_NumPiece", 2}, {"JO_SaisAnal", false}},
  };
  compta["plansAnalytiques"] = {{{"N_Analytique", 1}, {"A_Intitule", "Affaires"}},
                                {{"N_Analytique", 2}, {"A_Intitule", "Régions"}}};
  // CA_Cle joins the plan number and the section number, as in 1:AFF001 for section AFF001 of plan
  // 1, so the three fields have to agree.
  compta["sectionsAnalytiques"] = {
      {{"CA_Cle", "1:AFF001"},
       {"N_Analytique", 1},
       {"CA_Num", "AFF001"},
       {"CA_Intitule", "Chantier Nord"},
       {"CA_Classement", "Chantier Nord"}},
      {{"CA_Cle", "1:AFF002"}, {"N_Analytique", 1}, {"CA_Num", "AFF002"}},
      {{"CA_Cle", "2:NORD"}, {"N_Analytique", 2}, {"CA_Num", "NORD"}},
  };
  // EC_Cle repeats EC_No as text, so both change together.
  compta["ecritures"] = {{{"EC_No", 41},
                          {"EC_Cle", "41"},
                          {"JO_Num", "VTE"},
                          {"EC_Piece", "000007"},
                          {"CG_Num", "411000"},
                          {"EC_Montant", 12.5}}};
  societe["champsLibres"] = {
      {"Ecriture",
       {{{"nom", "Note"}, {"type", 2}, {"taille", 10}}, {{"nom", "Lot"}, {"type", 2}}}}};
  return societe;
}

} // namespace vandrake::sageom::compta::essai
