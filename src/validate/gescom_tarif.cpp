/*
 * Checks a customer or supplier tariff with one routine, driven by a table of words and codes for
 * each side. The parent item comes first and its error ends the check; the partner's code and the
 * price are then checked together.
 */
#include "validate/gescom_tarif.h"

#include <fmt/format.h>
#include <string_view>

#include "sageom/compta/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"
#include "validate/gescom_nomenclature.h"

namespace vandrake::validate {
namespace {

// What differs between the customer's side and the supplier's.
struct Partenaire {
  // Passed to `existeNumero` to select where the number is looked up, so it is not display text
  // like `designation`.
  std::string_view fabrique;     // "FactoryClient"
  std::string_view codeManquant; // "CLIENT_MANQUANT"
  std::string_view manquant;     // "Le code client est obligatoire."
  std::string_view codeSage;     // "SAGE_CLIENT"
  std::string_view codeInconnu;  // "CLIENT_INCONNU"
  // Opens the message, hence the capital and the article: with F01 the supplier side gives "Le
  // fournisseur "F01" n'existe pas dans SAGE."
  std::string_view designation;  // "Le client"
};

constexpr Partenaire client{
    .fabrique = "FactoryClient",
    .codeManquant = "CLIENT_MANQUANT",
    .manquant = "Le code client est obligatoire.",
    .codeSage = "SAGE_CLIENT",
    .codeInconnu = "CLIENT_INCONNU",
    .designation = "Le client",
};
constexpr Partenaire fournisseur{
    .fabrique = "FactoryFournisseur",
    .codeManquant = "FOURNISSEUR_MANQUANT",
    .manquant = "Le code fournisseur est obligatoire.",
    .codeSage = "SAGE_FOURNISSEUR",
    .codeInconnu = "FOURNISSEUR_INCONNU",
    .designation = "Le fournisseur",
};

// `numero` is the customer's or supplier's code and must match the side described by `p`.
std::vector<model::Erreur> tarif(const sageom::Conn& conn, std::string_view article,
                                 const Partenaire& p, std::string_view numero, double prix) {
  // Stops here on any parent error, so a wrong partner or price shows up only once the parent is
  // accepted.
  if (std::vector<model::Erreur> erreurs = validerArticleParent(conn, article); !erreurs.empty()) {
    return erreurs;
  }
  Controles c;
  if (numero.empty()) {
    // A `string_view` does not convert to `std::string` implicitly, hence the explicit copy.
    c.ajouter(p.codeManquant, std::string(p.manquant));
  } else {
    c.existe(
        sageom::compta::existeNumero(conn, p.fabrique, numero), p.codeSage, p.codeInconnu,
        fmt::format("{} {} n'existe pas dans SAGE.", p.designation, texte::guillemets(numero)));
  }
  // Tested even when the partner is missing or unknown; a price of 0 is refused.
  c.si(prix <= 0, "PRIX_INVALIDE", "Le prix doit être strictement positif.");
  return c.erreurs();
}

} // namespace

std::vector<model::Erreur> TarifClient(const sageom::Conn& conn,
                                       const model::TarifClientRequeteDTO& d) {
  // `client` alone is the table above, while `d.client` is the code from the request.
  return tarif(conn, d.articleParent, client, d.client, d.prix);
}

std::vector<model::Erreur> TarifFournisseur(const sageom::Conn& conn,
                                            const model::TarifFournisseurRequeteDTO& d) {
  return tarif(conn, d.articleParent, fournisseur, d.fournisseur, d.prix);
}

} // namespace vandrake::validate
