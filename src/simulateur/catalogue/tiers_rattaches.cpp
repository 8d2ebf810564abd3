// What hangs under an account: bank accounts, contacts and a customer's delivery addresses,
// each with the factory its owner gives.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/rattachements.h"

namespace vandrake::simulateur::especes {
namespace {

// Builds three numbered record kinds that hang under an account, and one factory for each. A list
// of names becomes text fields, which are then joined to a table, a key and the sub-objects that
// map onto those fields. Each kind carries CT_Num, the field through which its factory ties
// records to their owner. The factories have no access entry: the account kinds reach them by
// name, so a renamed factory must be renamed there too.
std::vector<Champ> textes(std::initializer_list<const char*> noms) {
  std::vector<Champ> champs;
  for (const char* nom : noms) {
    // Key fields such as BT_No are declared as text too, even though storage numbers these
    // records.
    champs.push_back({nom, TypeValeur::Texte});
  }
  return champs;
}

// A record numbered in its table and kept under its owner's CT_Num.
Espece rattache(std::string nom, std::vector<Champ> champs, std::string table, std::string cle,
                std::vector<SousObjetStocke> sousObjets = {}) {
  // Sub-objects are optional: TiersBanque passes none, so its values are reached only as plain
  // fields.
  return {.nom = std::move(nom),
          .champs = std::move(champs),
          .membres = enregistrementStocke({.sousObjets = std::move(sousObjets), .numerote = true}),
          .table = std::move(table),
          .cle = std::move(cle)};
}

} // namespace

// The Telecom kind is shared, but each owner maps what it stores: a contact maps all four fields,
// a delivery address only EMail and Telephone. A mapped name must also be in the owner's own field
// list.
std::vector<Espece> tiersRattaches() {
  return {
      rattache("TiersBanque",
               textes({"CT_Num", "BT_No", "BT_IBAN", "BT_Bic", "BT_Banque", "BT_Guichet",
                       "BT_Compte", "BT_Cle", "BT_Intitule", "BT_Commentaire"}),
               "compta.banques", "BT_No"),
      rattache("TiersContact",
               textes({"CT_Num", "CT_No", "Nom", "Prenom", "Fonction", "CT_EMail", "CT_Telephone",
                       "CT_TelPortable", "CT_Telecopie"}),
               "compta.contacts", "CT_No",
               {{"Telecom",
                 "Telecom",
                 {{"EMail", "CT_EMail"},
                  {"Telephone", "CT_Telephone"},
                  {"Portable", "CT_TelPortable"},
                  {"Telecopie", "CT_Telecopie"}}}}),
      rattache("ClientLivraison",
               textes({"CT_Num", "LI_No", "LI_Intitule", "LI_Contact", "LI_Adresse",
                       "LI_CodePostal", "LI_Ville", "LI_Pays", "LI_EMail", "LI_Telephone"}),
               "compta.livraisons", "LI_No",
               {{"Adresse",
                 "Adresse",
                 {{"Adresse", "LI_Adresse"},
                  {"CodePostal", "LI_CodePostal"},
                  {"Ville", "LI_Ville"},
                  {"Pays", "LI_Pays"}}},
                {"Telecom", "Telecom", {{"EMail", "LI_EMail"}, {"Telephone", "LI_Telephone"}}}}),
      {.nom = "FactoryTiersBanque", .membres = fabriqueRattachee("TiersBanque", "CT_Num")},
      {.nom = "FactoryTiersContact", .membres = fabriqueRattachee("TiersContact", "CT_Num")},
      {.nom = "FactoryClientLivraison", .membres = fabriqueRattachee("ClientLivraison", "CT_Num")},
  };
}

} // namespace vandrake::simulateur::especes
