// Items and their factory, as far as free fields need them: the factory declares a free field
// that every item then carries in its InfoLibre.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"

namespace vandrake::simulateur::especes {

std::vector<Espece> articles() {
  return {
      {.nom = "Article",
       .champs = {{"AR_Ref", TypeValeur::Texte}, {"AR_Design", TypeValeur::Texte}},
       .membres = enregistrement(),
       .table = "gescom.articles",
       .cle = "AR_Ref"},
      {.nom = "FactoryArticle",
       .membres = fabrique("Article", {{"Reference", "AR_Ref"}}),
       .acces = {{"ApplicationCial", "FactoryArticle"}}},
  };
}

} // namespace vandrake::simulateur::especes
