// Item free fields against the stand-in: a declaration, a refused second one, and each step's
// failure.
#include <optional>

#include "sageom/conn.h"
#include "sageom/gescom/article.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom::gescom {
namespace {

using Json = nlohmann::json;

class ChampsArticles : public simulateur::essai::AvecSimulateur {
protected:
  void SetUp() override {
    AvecSimulateur::SetUp();
    chemin_ = ecrireSociete();
    model::Connexion connexion;
    connexion.mode = "mae";
    connexion.mae = chemin_;
    connexion.login = std::string(simulateur::essai::utilisateur);
    connexion.motDePasse = std::string(simulateur::essai::motDePasse);
    Resultat<Conn> ouverte = Open(connexion);
    ASSERT_TRUE(ouverte) << ouverte.faute().texte();
    conn_.emplace(std::move(*ouverte));
    references_ = controle_.references();
  }
  void TearDown() override {
    conn_.reset();
    AvecSimulateur::TearDown();
  }

  std::string chemin_;
  std::optional<Conn> conn_;
  std::map<std::string, int> references_;
};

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
  EXPECT_TRUE(simulateur::essai::seulesReferences(controle_, references_));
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
    EXPECT_TRUE(simulateur::essai::seulesReferences(controle_, references_));
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
