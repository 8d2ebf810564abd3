// Kinds shared by every part of Sage: collections, error items, free fields, login.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"

namespace vandrake::simulateur::especes {

std::vector<Espece> communes() {
  return {
      {.nom = "Collection", .membres = collection()},
      {.nom = "IFailInfo",
       .champs = {{"ErrorCode", TypeValeur::Entier32}, {"Text", TypeValeur::Texte}}},
      {.nom = "InfoLibre", .membres = infoLibres()},
      {.nom = "Loggable",
       .champs = {{"UserName", TypeValeur::Texte}, {"UserPwd", TypeValeur::Texte}}},
  };
}

} // namespace vandrake::simulateur::especes
