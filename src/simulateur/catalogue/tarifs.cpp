// An item's tariffs for one customer (gescom.tarifsClients) or one supplier
// (gescom.tarifsFournisseurs), each kept under the item's AR_Ref and numbered at Write, with
// its partner stored by CT_Num. Write refuses a second tariff of the item for the same partner.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"
#include "simulateur/societe.h"

namespace vandrake::simulateur::especes {
namespace {

// `partenaire` names the partner in Sage's refusals ("client", "fournisseur").
std::optional<Refus> verifierTarif(ObjetSimule& tarif, const std::string& partenaire) {
  // The kind itself supplies the table and the key field, so this one check serves customer and
  // supplier tariffs alike.
  const Espece& e = tarif.espece();
  const std::string article = texteDeCle(tarif.champ("AR_Ref"));
  const std::string tiers = texteDeCle(tarif.champ("CT_Num"));
  // Without a company there is no table to search for duplicates, so the tariff is accepted.
  if (!tarif.societe) {
    return std::nullopt;
  }
  // The tariff's own number keeps a rewrite from colliding with its own stored row: rewriting
  // tariff 3 skips row 3, while row 5 with the same item and partner causes the refusal.
  const std::string numero = texteDeCle(tarif.champ(e.cle));
  for (const nlohmann::json& autre : tarif.societe->lire(e.table)) {
    // Reading each value as raw JSON lets texteDeCle bring numbers and strings to the same text; a
    // std::string default would throw on a number such as the key.
    if (texteDeCle(autre.value("AR_Ref", nlohmann::json())) == article &&
        texteDeCle(autre.value("CT_Num", nlohmann::json())) == tiers &&
        texteDeCle(autre.value(e.cle, nlohmann::json())) != numero) {
      return refusSage("L'article " + article + " a déjà un tarif pour le " + partenaire + " " +
                       tiers + ".");
    }
  }
  return std::nullopt;
}

// The key name is copied into the first field here and moved into the kind only at the end, so
// that order must stay.
Espece tarif(std::string nom, std::string cle, std::vector<Champ> propres, std::string table,
             std::string partenaire, std::string especePartenaire) {
  std::vector<Champ> champs = {{cle, TypeValeur::Entier32},
                               {"AR_Ref", TypeValeur::Texte},
                               {"CT_Num", TypeValeur::Texte},
                               {"Prix", TypeValeur::Flottant64}};
  champs.insert(champs.end(), propres.begin(), propres.end());
  // The check captures the partner word by value because it runs at Write, long after this call
  // has returned.
  Espece e{.nom = std::move(nom),
           .champs = std::move(champs),
           .membres = enregistrementStocke(
               {.numerote = true,
                .verifier = [partenaire](ObjetSimule& o) { return verifierTarif(o, partenaire); }}),
           .table = std::move(table),
           .cle = std::move(cle)};
  e.membres.push_back(reference("Article", "Article", "AR_Ref"));
  // The partner kind's name is also the name of the property, so a customer tariff exposes Client
  // and a supplier tariff Fournisseur.
  e.membres.push_back(reference(especePartenaire, especePartenaire, "CT_Num"));
  return e;
}

} // namespace

// These factories have no access entry of their own: fabriquesDeLArticle attaches them to the item
// by name, so the names must match there.
std::vector<Espece> tarifs() {
  return {
      tarif("ArticleTarifClient", "AC_No", {{"PrixTTC", TypeValeur::Booleen}},
            "gescom.tarifsClients", "client", "Client"),
      tarif("ArticleTarifFournisseur", "AF_No",
            {{"AF_DelaiAppro", TypeValeur::Entier32}, {"AF_QteMini", TypeValeur::Flottant64}},
            "gescom.tarifsFournisseurs", "fournisseur", "Fournisseur"),
      {.nom = "FactoryArticleTarifClient",
       .membres = fabriqueRattachee("ArticleTarifClient", "AR_Ref")},
      {.nom = "FactoryArticleTarifFournisseur",
       .membres = fabriqueRattachee("ArticleTarifFournisseur", "AR_Ref")},
  };
}

} // namespace vandrake::simulateur::especes
