// Depots, numbered at Write (DE_No), and their locations (DP_No), each kept under its depot:
// the depot's FactoryDepotEmplacement lists, finds and creates only its own locations, and Write
// of a location refuses a code that its depot already has.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"
#include "simulateur/societe.h"

namespace vandrake::simulateur::especes {
namespace {

// Links locations to depots by the DE_No field: a depot gives a factory attached to itself, and
// that factory works on the locations holding the same DE_No. Both kinds are numbered records, but
// only locations have a check of their own, verifierEmplacement, passed to the generic storing
// members. FactoryDepot is reached from the commercial application, while FactoryDepotEmplacement
// declares no such access and is reached through a depot.
std::optional<Refus> verifierEmplacement(ObjetSimule& emplacement) {
  const std::string code = texteDeCle(emplacement.champ("DP_Code"));
  if (code.empty()) {
    return refusSage("Le code de l'emplacement doit être renseigné.");
  }
  // With no company there are no stored locations to compare with, so only the presence of the
  // code is checked.
  if (!emplacement.societe) {
    return std::nullopt;
  }
  const std::string depot = texteDeCle(emplacement.champ("DE_No"));
  const std::string numero = texteDeCle(emplacement.champ("DP_No"));
  for (const nlohmann::json& autre : emplacement.societe->lire("gescom.emplacements")) {
    // The DP_No test leaves out the location's own record, without which writing it a second time
    // would clash with itself. With location 7 stored as "A1" in depot 1, writing 7 again passes,
    // a location 8 coded "A1" is refused in depot 1 and accepted in depot 2.
    if (texteDeCle(autre.value("DE_No", nlohmann::json())) == depot &&
        autre.value("DP_Code", std::string()) == code &&
        texteDeCle(autre.value("DP_No", nlohmann::json())) != numero) {
      return refusSage("L'emplacement " + code + " existe déjà dans ce dépôt.");
    }
  }
  return std::nullopt;
}

Espece depot() {
  Espece e{.nom = "Depot",
           .champs = {{"DE_No", TypeValeur::Entier32}, {"DE_Intitule", TypeValeur::Texte}},
           .membres = enregistrementStocke({.numerote = true}),
           .table = "gescom.depots",
           .cle = "DE_No"};
  e.membres.push_back(accesFabriqueRattachee("FactoryDepotEmplacement", "FactoryDepotEmplacement"));
  return e;
}

} // namespace

std::vector<Espece> depots() {
  return {
      depot(),
      {.nom = "FactoryDepot",
       .membres = fabrique("Depot", {{"Intitule", "DE_Intitule"}}),
       .acces = {{"ApplicationCial", "FactoryDepot"}}},
      {.nom = "DepotEmplacement",
       .champs = {{"DP_No", TypeValeur::Entier32},
                  {"DE_No", TypeValeur::Entier32},
                  {"DP_Code", TypeValeur::Texte},
                  {"DP_Intitule", TypeValeur::Texte}},
       .membres = enregistrementStocke({.numerote = true, .verifier = verifierEmplacement}),
       .table = "gescom.emplacements",
       .cle = "DP_No"},
      {.nom = "FactoryDepotEmplacement",
       .membres = fabriqueRattachee("DepotEmplacement", "DE_No", {{"Code", "DP_Code"}})},
  };
}

} // namespace vandrake::simulateur::especes
