// Kinds shared by every part of Sage: collections, error items, free fields, login.
#include "simulateur/comportements.h"
#include "simulateur/especes/especes.h"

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
