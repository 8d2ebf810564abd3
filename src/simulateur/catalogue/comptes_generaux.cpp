// General accounts and their factory.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"

namespace vandrake::simulateur::especes {

// Declares the general account record, kept in compta.comptesG under CG_Num, and its factory,
// which looks accounts up by that same field under the key name Numero and is itself reached from
// the accounting application's FactoryCompteG member.
std::vector<Espece> comptesGeneraux() {
  return {
      {.nom = "CompteG",
       .champs = {{"CG_Num", TypeValeur::Texte},
                  {"CG_Intitule", TypeValeur::Texte},
                  {"CG_Type", TypeValeur::Entier32},
                  {"CG_Sommeil", TypeValeur::Booleen},
                  {"CG_Analytique", TypeValeur::Booleen}},
       .membres = enregistrement(),
       .table = "compta.comptesG",
       .cle = "CG_Num"},
      {.nom = "FactoryCompteG",
       .membres = fabrique("CompteG", {{"Numero", "CG_Num"}}),
       .acces = {{"ApplicationCompta", "FactoryCompteG"}}},
  };
}

} // namespace vandrake::simulateur::especes
