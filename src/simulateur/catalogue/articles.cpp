// Items, their families and units, and their factories. An item is stored with the code of its
// family and the label of its unit; Write refuses an item without family, as Sage does.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"

namespace vandrake::simulateur::especes {
namespace {

// Only the family is required: an item without a unit passes this check. The test is on the stored
// family code, the field that the Famille member is tied to.
std::optional<Refus> verifierArticle(ObjetSimule& article) {
  if (cleVide(article.champ("FA_CodeFamille"))) {
    return refusSage("La famille de l'article doit être renseignée.");
  }
  return std::nullopt;
}

// Built in a variable rather than in the list below because members are still added after the
// stored-record ones: the two references, then what fabriquesDeLArticle does with the species.
Espece article() {
  Espece e{.nom = "Article",
           .champs = {{"AR_Ref", TypeValeur::Texte},
                      {"AR_Design", TypeValeur::Texte},
                      {"AR_PrixVen", TypeValeur::Flottant64},
                      {"AR_PrixAchat", TypeValeur::Flottant64},
                      {"AR_Nomencl", TypeValeur::Entier32},
                      {"FA_CodeFamille", TypeValeur::Texte},
                      {"U_Intitule", TypeValeur::Texte}},
           .membres = enregistrementStocke({.verifier = verifierArticle}),
           .table = "gescom.articles",
           .cle = "AR_Ref"};
  // Each reference names its member, the target species and the item's own field for the key. That
  // field has the same name as the target's key, FA_CodeFamille here and U_Intitule for the unit.
  e.membres.push_back(reference("Famille", "Famille", "FA_CodeFamille"));
  e.membres.push_back(reference("Unite", "Unite", "U_Intitule"));
  fabriquesDeLArticle(e);
  return e;
}

} // namespace

// Each stored species is followed by its factory, which finds records by the species' key field
// and is reached from ApplicationCial under its own name. Families and units are stored with
// default options, so unlike items they have no check of their own here. The species name, the key
// field and the factory name are matched as texts and must agree between entries.
std::vector<Espece> articles() {
  return {
      article(),
      {.nom = "FactoryArticle",
       .membres = fabrique("Article", {{"Reference", "AR_Ref"}}),
       .acces = {{"ApplicationCial", "FactoryArticle"}}},
      {.nom = "Famille",
       .champs = {{"FA_CodeFamille", TypeValeur::Texte}, {"FA_Intitule", TypeValeur::Texte}},
       .membres = enregistrementStocke({}),
       .table = "gescom.familles",
       .cle = "FA_CodeFamille"},
      {.nom = "FactoryFamille",
       .membres = fabrique("Famille", {{"Code", "FA_CodeFamille"}}),
       .acces = {{"ApplicationCial", "FactoryFamille"}}},
      {.nom = "Unite",
       .champs = {{"U_Intitule", TypeValeur::Texte}},
       .membres = enregistrementStocke({}),
       .table = "gescom.unites",
       .cle = "U_Intitule"},
      {.nom = "FactoryUnite",
       .membres = fabrique("Unite", {{"Intitule", "U_Intitule"}}),
       .acces = {{"ApplicationCial", "FactoryUnite"}}},
  };
}

} // namespace vandrake::simulateur::especes
