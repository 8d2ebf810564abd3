// Item free fields against the stand-in: a declaration, a refused second one, and each step's
// failure.
#include "sageom/gescom/article.h"
#include "sageom/tests/avec_connexion.h"

namespace vandrake::sageom::gescom {
namespace {

using Json = nlohmann::json;

class ChampsArticles : public sageom::essai::AvecConnexion {};

TEST_F(ChampsArticles, UnChampDeclareUneFoisPuisRefuseParSage) {
  model::Reponse r = DeclarerChampPersonnaliseArticle(*conn_, {.nom = "Couleur", .taille = 30});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "Couleur");
  EXPECT_EQ(r.message,
            "Champ personnalisé texte \"Couleur\" (30 caractères) déclaré sur les articles.");
  EXPECT_TRUE(r.erreurs.empty());
  EXPECT_EQ(controle_.etatSociete(chemin_)["champsLibres"]["Article"],
            Json::parse(R"([{"nom":"Couleur","type":2,"taille":30}])"));

  r = DeclarerChampPersonnaliseArticle(*conn_, {.nom = "Couleur", .taille = 30});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_CREATE_INFOLIBRE");
  EXPECT_TRUE(r.erreurs[0].message.starts_with("CreateInfoLibre(Couleur): "))
      << r.erreurs[0].message;
  EXPECT_TRUE(seulesApplications());
}

TEST_F(ChampsArticles, ChaqueEtapeEchoueeDonneSonCode) {
  const struct {
    const char* code;
    const char* espece;
    const char* membre;
  } cas[] = {
      {"SAGE_FACTORY_ARTICLE", "ApplicationCial", "FactoryArticle"},
      {"SAGE_CREATE_INFOLIBRE", "FactoryArticle", "CreateInfoLibre"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    controle_.effacerFautes();
    controle_.ajouterFaute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    model::Reponse r = DeclarerChampPersonnaliseArticle(*conn_, {.nom = "Taille", .taille = 5});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    EXPECT_FALSE(controle_.etatSociete(chemin_).contains("champsLibres"));
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
