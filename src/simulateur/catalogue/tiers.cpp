// Customer and supplier accounts, their factories, and the Telecom and Adresse sub-objects.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"
#include "texte/utf8.h"

namespace vandrake::simulateur::especes {
namespace {

using Arguments = std::span<const Valeur>;

// The longest account number Sage accepts.
constexpr std::size_t longueurNumero = 17;

// Sage's refusals at Write: a number too long, no collective account, a number that another
// account has (customers and suppliers share their numbers).
std::optional<Refus> verifierCompte(ObjetSimule& o, std::string_view autreTable) {
  const std::string numero = texteDeCle(o.champ("CT_Num"));
  // The limit counts characters, not bytes: an accented letter takes two bytes in UTF-8 but counts
  // once. A number of 17 characters passes and one of 18 is refused.
  if (texte::nombreCaracteres(numero) > longueurNumero) {
    return refusSage("Le numéro de compte " + numero + " dépasse " +
                     std::to_string(longueurNumero) + " caractères.");
  }
  // The checks stop at the first refusal, so a number that is too long hides a missing collective
  // account, and the table is read only when both fields are acceptable.
  if (texteDeCle(o.champ("CG_NumPrinc")).empty()) {
    return refusSage("Le compte collectif doit être renseigné.");
  }
  // Only an account not yet stored is compared, so rewriting an existing one skips the scan. The
  // table read is the other kind's: a new customer is looked up among the suppliers, and the
  // reverse.
  if (!o.persiste && o.societe) {
    for (const nlohmann::json& autre : o.societe->lire(autreTable)) {
      if (autre.value("CT_Num", std::string()) == numero) {
        return refusSage("Le compte tiers " + numero + " existe déjà.");
      }
    }
  }
  return std::nullopt;
}

// Customers and suppliers share fields, sub-objects and checks; they differ in name and in the two
// tables, which the callers pass crosswise.
Espece compteTiers(std::string nom, std::string table, std::string autreTable) {
  // Each pair links a sub-object's field to a flat field of the account, so every right-hand name
  // must also appear in the field list below. Telecom declares Portable and Telecopie too, but an
  // account maps neither.
  Stockage stockage{
      .sousObjets = {{"Telecom", "Telecom", {{"EMail", "CT_EMail"}, {"Telephone", "CT_Telephone"}}},
                     {"Adresse",
                      "Adresse",
                      {{"Adresse", "CT_Adresse"},
                       {"CodePostal", "CT_CodePostal"},
                       {"Ville", "CT_Ville"},
                       {"Pays", "CT_Pays"}}}},
      .verifier = [autreTable](ObjetSimule& o) { return verifierCompte(o, autreTable); },
  };
  Espece e{.nom = std::move(nom),
           .champs = {{"CT_Num", TypeValeur::Texte},
                      {"CT_Intitule", TypeValeur::Texte},
                      {"CT_Siret", TypeValeur::Texte},
                      {"CG_NumPrinc", TypeValeur::Texte},
                      {"CT_EMail", TypeValeur::Texte},
                      {"CT_Telephone", TypeValeur::Texte},
                      {"CT_Adresse", TypeValeur::Texte},
                      {"CT_CodePostal", TypeValeur::Texte},
                      {"CT_Ville", TypeValeur::Texte},
                      {"CT_Pays", TypeValeur::Texte}},
           .membres = enregistrementStocke(std::move(stockage)),
           .table = std::move(table),
           .cle = "CT_Num"};
  // The collective account: a general account object, stored by its number.
  e.membres.push_back(reference("CompteGPrinc", "CompteG", "CG_NumPrinc"));
  // The bank and contact factories are declared in tiersRattaches, and these strings must match
  // their names there.
  e.membres.push_back(accesFabriqueRattachee("FactoryTiersBanque", "FactoryTiersBanque"));
  e.membres.push_back(accesFabriqueRattachee("FactoryTiersContact", "FactoryTiersContact"));
  return e;
}

// Accounts of either kind, customers first.
std::vector<Membre> fabriqueTiers() {
  const std::vector<Cle> numero{{"Numero", "CT_Num"}};
  // Takes the action of the same name from the customer factory and from the supplier factory,
  // then joins them into one method. Both are built once, when the catalogue is made, and captured
  // by value because the locals end with this call.
  auto chercher = [numero](std::string_view nomMethode) {
    Action client = actionDe(fabrique("Client", numero), nomMethode);
    Action fournisseur = actionDe(fabrique("Fournisseur", numero), nomMethode);
    return [client, fournisseur](ObjetSimule& f, Arguments args) -> Issue<Valeur> {
      Issue<Valeur> reponse = client(f, Appel::Methode, args);
      const Valeur* v = std::get_if<Valeur>(&reponse);
      // A hit is an object for ReadNumero or true for ExistNumero. False, an empty value or a
      // refusal from the customers all lead on to the suppliers. For a number held only by a
      // supplier, ExistNumero gets false from the first action and true from the second.
      if (v != nullptr && (v->estObjet() || (v->type() == TypeValeur::Booleen && v->booleen()))) {
        return reponse;
      }
      // The suppliers' answer is returned whatever it is, so for a number unknown to both kinds
      // the caller sees the supplier factory's result.
      return fournisseur(f, Appel::Methode, args);
    };
  };
  // The name is given twice because one is the method exposed here and the other is the one looked
  // up in both factories.
  return {methode("ExistNumero", chercher("ExistNumero")),
          methode("ReadNumero", chercher("ReadNumero"))};
}

} // namespace

// The customer kind is built apart because only customers receive the delivery address factory.
// Telecom and Adresse have no table or key: their values are kept in the fields of the record that
// owns them.
std::vector<Espece> tiers() {
  Espece client = compteTiers("Client", "compta.clients", "compta.fournisseurs");
  client.membres.push_back(
      accesFabriqueRattachee("FactoryClientLivraison", "FactoryClientLivraison"));
  return {
      std::move(client),
      compteTiers("Fournisseur", "compta.fournisseurs", "compta.clients"),
      {.nom = "FactoryClient",
       .membres = fabrique("Client", {{"Numero", "CT_Num"}}),
       .acces = {{"ApplicationCompta", "FactoryClient"}}},
      {.nom = "FactoryFournisseur",
       .membres = fabrique("Fournisseur", {{"Numero", "CT_Num"}}),
       .acces = {{"ApplicationCompta", "FactoryFournisseur"}}},
      {.nom = "FactoryTiers",
       .membres = fabriqueTiers(),
       .acces = {{"ApplicationCompta", "FactoryTiers"}}},
      {.nom = "Telecom",
       .champs = {{"EMail", TypeValeur::Texte},
                  {"Telephone", TypeValeur::Texte},
                  {"Portable", TypeValeur::Texte},
                  {"Telecopie", TypeValeur::Texte}}},
      {.nom = "Adresse",
       .champs = {{"Adresse", TypeValeur::Texte},
                  {"Complement", TypeValeur::Texte},
                  {"CodePostal", TypeValeur::Texte},
                  {"Ville", TypeValeur::Texte},
                  {"Pays", TypeValeur::Texte}}},
  };
}

} // namespace vandrake::simulateur::especes
