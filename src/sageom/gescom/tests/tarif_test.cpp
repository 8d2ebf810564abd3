// Customer and supplier tariffs against the stand-in: what is stored, optional properties left
// untouched, a second tariff for the same partner, and every step's failure on both sides.
#include "sageom/gescom/tarif.h"
#include "sageom/gescom/tests/societe_nomenclatures.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::TarifClientRequeteDTO;
using model::TarifFournisseurRequeteDTO;

// Customer and supplier tariffs share this fixture, as each is stored in its own table of the same
// company.
class Tarifs : public essai::AvecSocieteNomenclatures {
protected:
  // Adds customer C1 and item A1 to the base company, next to its own ART01, C001 and F001, so
  // that a test can price a second partner without meeting an existing tariff.
  nlohmann::json societe() const override {
    Json societe = essai::societeNomenclatures();
    societe["compta"]["clients"].push_back(
        {{"CT_Num", "C1"}, {"CT_Intitule", "Martin"}, {"CG_NumPrinc", "401000"}});
    societe["gescom"]["articles"].push_back(
        {{"AR_Ref", "A1"}, {"AR_Design", "Lampe"}, {"FA_CodeFamille", "FAM00"}});
    return societe;
  }

  // The argument is the table's name, "tarifsClients" or "tarifsFournisseurs".
  Json tarifs(std::string_view sorte) const { return table(sorte, "gescom"); }

  // A fault on every member that a request must leave untouched.
  void interdire(std::string_view espece, std::initializer_list<const char*> membres) {
    // Touching one of these members makes the request fail, and the test's check on r.ok then
    // reports it. This catches a property written with its default value, which the stored record
    // alone might not reveal.
    for (const char* membre : membres) {
      faute({{"espece", espece}, {"membre", membre}, {"echec", "Jamais appelé."}});
    }
  }
};

TEST_F(Tarifs, UnTarifClientEnregistre) {
  // prixTTC is true here, so the property must be written; the next test covers the false case.
  model::Reponse r = CreerTarifClient(
      conn(), {.articleParent = "A1", .client = "C1", .prix = 19.9, .prixTTC = true});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The answer is identified by the parent item's reference, not by a number of the tariff's own.
  EXPECT_EQ(r.identifiant, "A1");
  EXPECT_EQ(r.message, "Tarif client créé pour A1 / C1.");
  const Json t = tarifs("tarifsClients");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["AR_Ref"], "A1");
  EXPECT_EQ(t[0]["CT_Num"], "C1");
  EXPECT_EQ(t[0]["Prix"], 19.9);
  EXPECT_EQ(t[0]["PrixTTC"], true);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Tarifs, PrixTTCFauxNePoseRien) {
  // The request leaves prixTTC out, and the fault proves that PrixTTC is then not written at all,
  // rather than written as false.
  interdire("ArticleTarifClient", {"PrixTTC"});
  model::Reponse r =
      CreerTarifClient(conn(), {.articleParent = "ART01", .client = "C001", .prix = 42});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.message, "Tarif client créé pour ART01 / C001.");
  ASSERT_EQ(tarifs("tarifsClients").size(), 1u);
  EXPECT_EQ(tarifs("tarifsClients")[0]["Prix"], 42.0);
  EXPECT_TRUE(seulesApplications());
}

// Together with the next test this fixes the rule for the delay: a value is written when it
// differs from zero, not when it is positive. Turning the condition into "greater than zero" would
// silently drop the -4.
TEST_F(Tarifs, UnDelaiNegatifEstEcritTelQuel) {
  model::Reponse r = CreerTarifFournisseur(conn(), {.articleParent = "ART01",
                                                    .fournisseur = "F001",
                                                    .prix = 18.5,
                                                    .delaiApprovisionnement = -4,
                                                    .quantiteMinimale = 12.5});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "ART01");
  EXPECT_EQ(r.message, "Tarif fournisseur créé pour ART01 / F001.");
  const Json t = tarifs("tarifsFournisseurs");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0]["AR_Ref"], "ART01");
  EXPECT_EQ(t[0]["CT_Num"], "F001");
  EXPECT_EQ(t[0]["Prix"], 18.5);
  EXPECT_EQ(t[0]["AF_DelaiAppro"], -4);
  EXPECT_EQ(t[0]["AF_QteMini"], 12.5);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Tarifs, DelaiEtQuantiteNulsNeSontPasEcrits) {
  // Neither the delay nor the minimum quantity is given in this request, so both members must stay
  // untouched.
  interdire("ArticleTarifFournisseur", {"AF_DelaiAppro", "AF_QteMini"});
  model::Reponse r =
      CreerTarifFournisseur(conn(), {.articleParent = "ART01", .fournisseur = "F001", .prix = 7});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(tarifs("tarifsFournisseurs").size(), 1u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Tarifs, UnSecondTarifPourLeMemePartenaireEstLaReponseDeSage) {
  // The first tariff at 40 is accepted. The second, at 35 for the same item and customer, must not
  // replace it.
  const TarifClientRequeteDTO demande{.articleParent = "ART01", .client = "C001", .prix = 40};
  ASSERT_TRUE(CreerTarifClient(conn(), demande).ok);
  model::Reponse r =
      CreerTarifClient(conn(), {.articleParent = "ART01", .client = "C001", .prix = 35});
  ASSERT_EQ(r.erreurs.size(), 1u);
  // The duplicate is found by Sage at Write, not by a check beforehand: the steps before it
  // succeed and the refusal comes back under the code of that call.
  EXPECT_EQ(r.erreurs[0].code, "SAGE_WRITE");
  EXPECT_EQ(r.erreurs[0].message,
            "Write(): " + essai::refus("L'article ART01 a déjà un tarif pour le client C001."));
  ASSERT_EQ(tarifs("tarifsClients").size(), 1u);
  // The refused price of 35 has left the stored one unchanged.
  EXPECT_EQ(tarifs("tarifsClients")[0]["Prix"], 40.0);
  // Another customer, or the same one as a supplier's tariff, is another tariff.
  EXPECT_TRUE(CreerTarifClient(conn(), {.articleParent = "ART01", .client = "C1", .prix = 35}).ok);
  EXPECT_TRUE(
      CreerTarifFournisseur(conn(), {.articleParent = "ART01", .fournisseur = "F001", .prix = 20})
          .ok);
  // The supplier's side follows the same rule: 20 is stored, then 21 for the same supplier is
  // refused with that side's wording.
  r = CreerTarifFournisseur(conn(), {.articleParent = "ART01", .fournisseur = "F001", .prix = 21});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].message,
            "Write(): " +
                essai::refus("L'article ART01 a déjà un tarif pour le fournisseur F001."));
  // Two customer tariffs, C001 and C1, and one for supplier F001 remain; neither refused request
  // added a row.
  EXPECT_EQ(tarifs("tarifsClients").size(), 2u);
  EXPECT_EQ(tarifs("tarifsFournisseurs").size(), 1u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Tarifs, ChaqueEtapeEchoueeDonneSonCode) {
  struct Cas {
    bool client; // otherwise the supplier's side
    const char* code;
    const char* espece;
    const char* membre;
    // A failed assignment of a plain value quotes that value, as in "Prix = 19.9: ", whereas for
    // an object such as Client the text stops at "Client = ". The quoted values must match the
    // requests built in the loop.
    const char* debut;
  };
  // Some steps are broken at different points on the two sides. SAGE_ARTICLE_PARENT comes from
  // ReadReference for a customer and from reading FactoryArticle for a supplier, which shows that
  // one code covers both fetching the factory and looking the item up.
  const Cas cas[] = {
      {true, "SAGE_ARTICLE_PARENT", "FactoryArticle", "ReadReference", "ReadReference(): "},
      {true, "SAGE_FACTORY_TARIF_CLIENT", "Article", "FactoryArticleTarifClient",
       "lecture FactoryArticleTarifClient: "},
      {true, "SAGE_CREATE", "FactoryArticleTarifClient", "Create", "Create(): "},
      {true, "SAGE_SET_ARTICLE", "ArticleTarifClient", "Article", "Article = "},
      {true, "SAGE_CLIENT", "FactoryClient", "ReadNumero", "ReadNumero(): "},
      {true, "SAGE_SET_CLIENT", "ArticleTarifClient", "Client", "Client = "},
      {true, "SAGE_PRIX", "ArticleTarifClient", "Prix", "Prix = 19.9: "},
      {true, "SAGE_PRIXTTC", "ArticleTarifClient", "PrixTTC", "PrixTTC = true: "},
      {true, "SAGE_WRITE", "ArticleTarifClient", "Write", "Write(): "},
      {false, "SAGE_ARTICLE_PARENT", "ApplicationCial", "FactoryArticle",
       "lecture FactoryArticle: "},
      {false, "SAGE_FACTORY_TARIF_FOURNISSEUR", "Article", "FactoryArticleTarifFournisseur",
       "lecture FactoryArticleTarifFournisseur: "},
      {false, "SAGE_CREATE", "FactoryArticleTarifFournisseur", "Create", "Create(): "},
      {false, "SAGE_SET_ARTICLE", "ArticleTarifFournisseur", "Article", "Article = "},
      {false, "SAGE_FOURNISSEUR", "ApplicationCompta", "FactoryFournisseur",
       "lecture FactoryFournisseur: "},
      {false, "SAGE_SET_FOURNISSEUR", "ArticleTarifFournisseur", "Fournisseur", "Fournisseur = "},
      {false, "SAGE_PRIX", "ArticleTarifFournisseur", "Prix", "Prix = 19.9: "},
      {false, "SAGE_DELAI_APPRO", "ArticleTarifFournisseur", "AF_DelaiAppro",
       "AF_DelaiAppro = -2: "},
      {false, "SAGE_QTE_MINI", "ArticleTarifFournisseur", "AF_QteMini", "AF_QteMini = 6: "},
      {false, "SAGE_WRITE", "ArticleTarifFournisseur", "Write", "Write(): "},
  };
  for (const Cas& c : cas) {
    // Codes such as SAGE_CREATE and SAGE_WRITE occur on both sides, so the side is needed to tell
    // the cases apart in a failure report.
    SCOPED_TRACE(std::string(c.code) + (c.client ? " (client)" : " (fournisseur)"));
    // Each case starts from a company without tariffs and without the previous case's fault.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    // Both requests fill in their optional fields with values that get written. With prixTTC false
    // or a delay of 0, the member under fault would not be called and its case would succeed
    // instead of failing.
    model::Reponse r =
        c.client
            ? CreerTarifClient(
                  conn(), {.articleParent = "A1", .client = "C1", .prix = 19.9, .prixTTC = true})
            : CreerTarifFournisseur(conn(), {.articleParent = "A1",
                                             .fournisseur = "F001",
                                             .prix = 19.9,
                                             .delaiApprovisionnement = -2,
                                             .quantiteMinimale = 6});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    // The message stops at the refusal: unlike stock movements, no note about a stored document
    // follows, because nothing is stored before Write.
    EXPECT_TRUE(r.erreurs[0].message.ends_with(essai::refus("Refusé."))) << r.erreurs[0].message;
    // Both tables are checked whichever side ran, so a tariff stored on the wrong side would also
    // be noticed.
    EXPECT_TRUE(tarifs("tarifsClients").empty());
    EXPECT_TRUE(tarifs("tarifsFournisseurs").empty());
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
