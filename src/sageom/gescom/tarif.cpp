/*
 * Creates a tariff that ties an item to one customer or one supplier at a given price. Both public
 * functions go through creerTarif: a constant SorteTarif supplies the names and failure codes that
 * differ between the sides, and a lambda adds the side's optional properties. The steps share one
 * Sequence whose last step is Write, so a failure on the way leaves no tariff written.
 */
#include "sageom/gescom/tarif.h"

#include <fmt/format.h>
#include <string>
#include <string_view>

#include "sageom/compta/lookup.h"
#include "sageom/gescom/lookup.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::gescom {
namespace {

// What differs between a customer's tariff and a supplier's, beside each side's own optional
// properties.
struct SorteTarif {
  // This factory is read on the item itself, whereas fabriqueTiers is looked up through the
  // connection by compta::lireNumero. The `code` fields are the failure codes of the matching
  // steps.
  std::string_view fabrique;       // "FactoryArticleTarifClient"
  std::string_view codeFabrique;   // "SAGE_FACTORY_TARIF_CLIENT"
  std::string_view fabriqueTiers;  // "FactoryClient"
  std::string_view codeTiers;      // "SAGE_CLIENT"
  std::string_view proprieteTiers; // "Client"
  std::string_view codeSetTiers;   // "SAGE_SET_CLIENT"
  // creerTarif appends the item and the partner number: item VIS8 and customer C01 end the message
  // with "VIS8 / C01."
  std::string_view message;        // "Tarif client créé pour "
};

// The views refer to string literals, which live as long as the program, so the constant owns
// nothing.
constexpr SorteTarif tarifClient{
    .fabrique = "FactoryArticleTarifClient",
    .codeFabrique = "SAGE_FACTORY_TARIF_CLIENT",
    .fabriqueTiers = "FactoryClient",
    .codeTiers = "SAGE_CLIENT",
    .proprieteTiers = "Client",
    .codeSetTiers = "SAGE_SET_CLIENT",
    .message = "Tarif client créé pour ",
};

constexpr SorteTarif tarifFournisseur{
    .fabrique = "FactoryArticleTarifFournisseur",
    .codeFabrique = "SAGE_FACTORY_TARIF_FOURNISSEUR",
    .fabriqueTiers = "FactoryFournisseur",
    .codeTiers = "SAGE_FOURNISSEUR",
    .proprieteTiers = "Fournisseur",
    .codeSetTiers = "SAGE_SET_FOURNISSEUR",
    .message = "Tarif fournisseur créé pour ",
};

// The item, its factory and the new tariff are held for the whole call; the partner only
// until it is set. `propres(s, tarif)` adds the steps of the side's own properties.
template <typename Propres>
model::Reponse creerTarif(const Conn& conn, const SorteTarif& sorte, std::string_view article,
                          std::string_view numero, double prix, Propres&& propres) {
  Objet item, fabrique, tarif, tiers;
  Sequence s;
  // The item comes first because the tariff factory is a property of it, and it is used again as
  // the tariff's Article.
  s.etape("SAGE_ARTICLE_PARENT", [&] { return dans(item, LireArticle(conn, article)); })
      .etape(sorte.codeFabrique,
             [&] { return dans(fabrique, GetPropDispatchStrict(item, sorte.fabrique)); })
      .etape("SAGE_CREATE",
             [&] { return dans(tarif, CallMethodDispatchStrict(fabrique, "Create")); })
      .etape("SAGE_SET_ARTICLE", [&] { return PutProp(tarif, "Article", item); })
      .etape(sorte.codeTiers,
             [&] { return dans(tiers, compta::lireNumero(conn, sorte.fabriqueTiers, numero)); })
      .etape(sorte.codeSetTiers, [&] { return poserEtLiberer(tarif, sorte.proprieteTiers, tiers); })
      .etape("SAGE_PRIX", [&] { return PutProp(tarif, "Prix", prix); });
  // Called even when an earlier step has failed, so `tarif` may still be empty: `propres` must
  // touch it only inside the steps it adds to s. It has to run before Write for its properties to
  // be stored.
  propres(s, tarif);
  s.etape("SAGE_WRITE", [&] { return CallMethodVoid(tarif, "Write"); });
  if (!s) {
    return std::move(s).reponse();
  }
  return succes(std::string(article), fmt::format("{}{} / {}.", sorte.message, article, numero));
}

} // namespace

model::Reponse CreerTarifClient(const Conn& conn, const model::TarifClientRequeteDTO& d) {
  auto propres = [&](Sequence& s, const Objet& tarif) {
    // PrixTTC is put only when requested; otherwise it keeps the value the new tariff came with.
    // Capturing d by reference is enough, since creerTarif runs the lambda before it returns.
    s.etapeSi(d.prixTTC, "SAGE_PRIXTTC", [&] { return PutProp(tarif, "PrixTTC", true); });
  };
  return creerTarif(conn, tarifClient, d.articleParent, d.client, d.prix, propres);
}

model::Reponse CreerTarifFournisseur(const Conn& conn, const model::TarifFournisseurRequeteDTO& d) {
  auto propres = [&](Sequence& s, const Objet& tarif) {
    // For the delay and the minimum quantity, 0 means not given: the property is then left as
    // Create made it, and a 0 is not sent to Sage.
    s.etapeSi(d.delaiApprovisionnement != 0, "SAGE_DELAI_APPRO",
              [&] { return PutProp(tarif, "AF_DelaiAppro", d.delaiApprovisionnement); });
    s.etapeSi(d.quantiteMinimale != 0, "SAGE_QTE_MINI",
              [&] { return PutProp(tarif, "AF_QteMini", d.quantiteMinimale); });
  };
  return creerTarif(conn, tarifFournisseur, d.articleParent, d.fournisseur, d.prix, propres);
}

} // namespace vandrake::sageom::gescom
