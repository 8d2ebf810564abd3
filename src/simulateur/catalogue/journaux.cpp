// Journals and their factory. JO_NumPiece 0: the journal does not number its pieces itself;
// JO_SaisAnal: the entry process keeps the analytic allocations of its lines.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"

namespace vandrake::simulateur::especes {

std::vector<Espece> journaux() {
  return {
      {.nom = "Journal",
       .champs = {{"JO_Num", TypeValeur::Texte},
                  {"JO_Intitule", TypeValeur::Texte},
                  {"JO_NumPiece", TypeValeur::Entier32},
                  {"JO_SaisAnal", TypeValeur::Booleen}},
       .membres = enregistrement(),
       .table = "compta.journaux",
       .cle = "JO_Num"},
      {.nom = "FactoryJournal",
       .membres = fabrique("Journal", {{"Numero", "JO_Num"}}),
       .acces = {{"ApplicationCompta", "FactoryJournal"}}},
  };
}

} // namespace vandrake::simulateur::especes
