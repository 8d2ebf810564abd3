// Payment methods and their factory, found by label.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"

namespace vandrake::simulateur::especes {

// The record is stored under its label R_Intitule, not its code R_Code, and the factory's Intitule
// key reads that same field, so renaming it means changing both entries.
std::vector<Espece> reglements() {
  return {
      {.nom = "Reglement",
       .champs = {{"R_Code", TypeValeur::Texte}, {"R_Intitule", TypeValeur::Texte}},
       .membres = enregistrement(),
       .table = "compta.reglements",
       .cle = "R_Intitule"},
      {.nom = "FactoryReglement",
       .membres = fabrique("Reglement", {{"Intitule", "R_Intitule"}}),
       .acces = {{"ApplicationCompta", "FactoryReglement"}}},
  };
}

} // namespace vandrake::simulateur::especes
