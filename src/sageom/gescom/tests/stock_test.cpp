// The stock line writer against the stand-in: a line stored on a written stock document, and
// each of its calls' failures returned as is.
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/stock.h"
#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {
namespace {

class LigneStock : public AvecSocieteCommerciale {
protected:
  // A stock entry in the north depot, stored without lines.
  Objet entreeStockee() {
    Objet fabrique = *GetPropDispatchStrict(conn().Cial(), "FactoryDocumentStock");
    Objet entete = *CallMethodDispatchStrict(fabrique, "CreateType", {std::int32_t{180}});
    EXPECT_TRUE(CallMethodVoid(entete, "SetDefaultDO_Piece"));
    Objet depot = *LireDepot(conn(), "Entrepôt Nord");
    EXPECT_TRUE(poserEtLiberer(entete, "DepotStockage", depot));
    EXPECT_TRUE(CallMethodVoid(entete, "Write"));
    return entete;
  }
};

TEST_F(LigneStock, LaLigneEstEnregistreeEtLeStockBouge) {
  Objet entete = entreeStockee();
  Objet article = *LireArticle(conn(), "ART01");
  Statut ajoutee = ajouterLigneStock(entete, article, 4);
  ASSERT_TRUE(ajoutee) << ajoutee.faute().texte();
  const Json lignes = table("lignes", "gescom");
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_EQ(lignes[0]["AR_Ref"], "ART01");
  EXPECT_EQ(lignes[0]["DL_Qte"], 4.0);
  const Json stock = enregistrement("stocks", "AR_Ref", "ART01");
  EXPECT_EQ(stock["AS_QteSto"], 4.0);
  entete.reinitialiser();
  article.reinitialiser();
  EXPECT_TRUE(seulesApplications());
}

TEST_F(LigneStock, LaPremiereFauteEstRenduePourCeQuElleEst) {
  const std::pair<const char*, const char*> cas[] = {
      {"DocumentStock", "FactoryDocumentLigne"}, {"FactoryDocumentLigne", "Create"},
      {"DocumentLigne", "SetDefaultArticle"},    {"DocumentLigne", "SetDefault"},
      {"DocumentLigne", "WriteDefault"},
  };
  for (const auto& [espece, membre] : cas) {
    SCOPED_TRACE(membre);
    rouvrir();
    controle_.effacerFautes();
    Objet entete = entreeStockee();
    Objet article = *LireArticle(conn(), "ART01");
    faute({{"espece", espece}, {"membre", membre}, {"echec", "Refusé."}});
    Statut ajoutee = ajouterLigneStock(entete, article, 1);
    ASSERT_FALSE(ajoutee);
    const std::string texte = ajoutee.faute().texte();
    EXPECT_TRUE(texte.starts_with(std::string(membre)) ||
                texte.starts_with("lecture " + std::string(membre)))
        << texte;
    EXPECT_NE(texte.find("(Refusé.)"), std::string::npos) << texte;
    EXPECT_TRUE(table("lignes", "gescom").empty());
    entete.reinitialiser();
    article.reinitialiser();
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom::essai
