// Down payments of a sales document (DocumentAcompte, gescom.acomptes), created through the
// document's FactoryDocumentAcompte and numbered DR_No at Write.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"

namespace vandrake::simulateur::especes {
namespace {

// Looks at the stored label rather than at a linked object. An empty label refuses the down
// payment with a message, and nullopt lets it through.
std::optional<Refus> verifierAcompte(ObjetSimule& acompte) {
  if (texteDeCle(acompte.champ("R_Intitule")).empty()) {
    return refusSage("Le mode de règlement de l'acompte doit être renseigné.");
  }
  return std::nullopt;
}

std::vector<Membre> membresAcompte() {
  std::vector<Membre> membres =
      enregistrementStocke({.numerote = true, .verifier = verifierAcompte});
  // Ties the Reglement member to R_Intitule, the field that verifierAcompte tests. The name must
  // stay the same here, in the check and in the field list.
  membres.push_back(reference("Reglement", "Reglement", "R_Intitule"));
  return membres;
}

} // namespace

// The entries refer to each other by text: the factory names DocumentAcompte and its DO_Cle field,
// and the key DR_No is also one of the fields. A rename has to be made at every place.
std::vector<Espece> acomptes() {
  return {
      {.nom = "DocumentAcompte",
       .champs = {{"DR_No", TypeValeur::Entier32},
                  {"DO_Cle", TypeValeur::Texte},
                  {"R_Intitule", TypeValeur::Texte},
                  {"DR_Montant", TypeValeur::Flottant64},
                  {"DR_Date", TypeValeur::Date},
                  {"DR_Libelle", TypeValeur::Texte}},
       .membres = membresAcompte(),
       .table = "gescom.acomptes",
       .cle = "DR_No"},
      {.nom = "FactoryDocumentAcompte", .membres = fabriqueRattachee("DocumentAcompte", "DO_Cle")},
  };
}

} // namespace vandrake::simulateur::especes
