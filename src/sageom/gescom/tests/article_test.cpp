// Items against the stand-in: creation and update read back from the company, free fields
// after the first Write, every step's failure with what it leaves stored; and the declaration
// of item free fields.
#include "sageom/gescom/article.h"
#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::ArticleRequeteDTO;

class Articles : public essai::AvecSocieteCommerciale {
protected:
  // Gives a null value when no item has the reference; the tests use that to tell a refused
  // creation from a stored one.
  Json article(std::string_view reference) const {
    return enregistrement("articles", "AR_Ref", reference);
  }
};

TEST_F(Articles, UnArticleCreeAvecSesPrixSonUniteEtSesChampsLibres) {
  // The family code is sent in lower case with spaces around it: " fam01 " must find the family
  // FAM01, which is what the stored item shows below.
  model::Reponse r = CreerArticle(conn(), {.reference = "ART02",
                                           .designation = "Table",
                                           .famille = " fam01 ",
                                           .unite = "Kg",
                                           .prixVente = 120.5,
                                           .prixAchat = 60,
                                           .infoLibres = {{"Couleur", "Chêne"}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "ART02");
  EXPECT_EQ(r.message, "Article créé.");
  EXPECT_TRUE(r.piece.empty());
  // Read back from the company, so the checks bear on what was stored and not on what the answer
  // claims.
  const Json a = article("ART02");
  EXPECT_EQ(a["AR_Design"], "Table");
  EXPECT_EQ(a["FA_CodeFamille"], "FAM01");
  EXPECT_EQ(a["U_Intitule"], "Kg");
  EXPECT_EQ(a["AR_PrixVen"], 120.5);
  EXPECT_EQ(a["AR_PrixAchat"], 60.0);
  EXPECT_EQ(a["infoLibres"], Json({{"Couleur", "Chêne"}}));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Articles, UnArticleExistantEstMisAJourSansToucherAuxPrixNuls) {
  // The request names neither price. ART01 holds 45 and 20 beforehand and must keep them: a
  // missing price is left alone, not written as 0, while the label and the family are replaced.
  model::Reponse r = CreerArticle(
      conn(), {.reference = "ART01", .designation = "Chaise pliante", .famille = "FAM01"});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "ART01");
  EXPECT_EQ(r.message, "Article mis à jour.");
  const Json a = article("ART01");
  EXPECT_EQ(a["AR_Design"], "Chaise pliante");
  EXPECT_EQ(a["FA_CodeFamille"], "FAM01");
  EXPECT_EQ(a["AR_PrixVen"], 45.0);
  EXPECT_EQ(a["AR_PrixAchat"], 20.0);
  // Still one item: the update must not have added a second ART01.
  EXPECT_EQ(table("articles", "gescom").size(), 1u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Articles, LesChampsLibresVidesNeDonnentPasDeSecondWrite) {
  // The second Write of an item fails: only a request with free fields reaches it.
  faute({{"espece", "Article"}, {"membre", "Write"}, {"apres", 1}, {"echec", "Verrou."}});
  // No free fields, so a single Write is made. The fault lets one Write through and would refuse
  // the next, hence success here.
  model::Reponse r =
      CreerArticle(conn(), {.reference = "ART01", .designation = "Chaise", .famille = "FAM00"});
  EXPECT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The first request has used up the one Write the fault lets through. Clearing and setting it
  // again restarts the count, so the next request also passes its first Write and fails on its
  // second.
  controle_.effacerFautes();
  faute({{"espece", "Article"}, {"membre", "Write"}, {"apres", 1}, {"echec", "Verrou."}});
  r = CreerArticle(conn(), {.reference = "ART01",
                            .designation = "Chaise",
                            .famille = "FAM00",
                            .infoLibres = {{"Couleur", "Rouge"}}});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_WRITE_INFOLIBRE");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Articles, UnChampLibreRefuseLaisseLArticleEnregistrePuisLaMemeDemandeLeMetAJour) {
  // Sent twice without change, to show that a caller can simply repeat a request that failed
  // halfway.
  const ArticleRequeteDTO demande{.reference = "ART03",
                                  .designation = "Tabouret",
                                  .famille = "FAM00",
                                  .prixVente = 30,
                                  .infoLibres = {{"Couleur", "Noir"}}};
  // "pendant" 1 limits the fault to one call: the first request meets it, the repeated one does
  // not.
  faute({{"espece", "InfoLibre"},
         {"membre", "Item"},
         {"pendant", 1},
         {"echec", "Champ verrouillé."}});
  model::Reponse r = CreerArticle(conn(), demande);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_INFOLIBRE");
  // The message goes from the outside in: the field, the assignment with its value, Sage's
  // refusal, then the mention that the item is stored all the same.
  EXPECT_EQ(r.erreurs[0].message,
            "champ \"Couleur\": InfoLibre[Couleur] = Noir: " + essai::refus("Champ verrouillé.") +
                " (article enregistré dans SAGE)");
  // The first Write had already stored the item with its price of 30; only the free field is
  // absent.
  Json a = article("ART03");
  EXPECT_EQ(a["AR_PrixVen"], 30.0);
  EXPECT_FALSE(a.contains("infoLibres"));

  r = CreerArticle(conn(), demande);
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The failed attempt left ART03 in the company, so the repeat finds it and takes the update path
  // instead of creating it again.
  EXPECT_EQ(r.message, "Article mis à jour.");
  EXPECT_EQ(article("ART03")["infoLibres"], Json({{"Couleur", "Noir"}}));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Articles, UnSetDefaultRefuseNEmpechePasLaCreation) {
  // SetDefault is the exception among the steps: its failure is ignored and the item is still
  // written, whereas the steps in the table below each end the request with an error.
  faute({{"espece", "Article"}, {"membre", "SetDefault"}, {"echec", "Rien à remplir."}});
  model::Reponse r =
      CreerArticle(conn(), {.reference = "ART04", .designation = "Banc", .famille = "FAM00"});
  EXPECT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_FALSE(article("ART04").is_null());
}

TEST_F(Articles, ChaqueEtapeEchoueeDonneSonCode) {
  struct Cas {
    const char* code;
    const char* espece;
    const char* membre;
    // Number of calls to the member that succeed before the fault strikes. With Write, 0 breaks
    // the first one and nothing is stored; 1 lets it pass and breaks the one that follows the free
    // fields. With AR_Ref, 0 breaks the assignment and 1 the reading back after the item is
    // stored.
    int apres;
    std::string reference; // ART01 exists
    bool enregistre;       // the item is stored (created) despite the failure
  };
  // A row must use the reference that leads to its step: ReadReference is only reached for an item
  // that exists, so that row takes ART01; the creation steps need a reference not yet stored, so
  // they take ART05.
  const Cas cas[] = {
      {"SAGE_ARTICLE", "FactoryArticle", "ExistReference", 0, "ART05", false},
      {"SAGE_LIRE_ARTICLE", "FactoryArticle", "ReadReference", 0, "ART01", false},
      // ExisteArticle reads the factory first.
      {"SAGE_FACTORY_ARTICLE", "ApplicationCial", "FactoryArticle", 1, "ART05", false},
      {"SAGE_CREATE", "FactoryArticle", "Create", 0, "ART05", false},
      {"SAGE_FAMILLE", "FactoryFamille", "List", 0, "ART05", false},
      {"SAGE_SET_FAMILLE", "Article", "Famille", 0, "ART05", false},
      {"SAGE_UNITE", "FactoryUnite", "ReadIntitule", 0, "ART05", false},
      {"SAGE_SET_UNITE", "Article", "Unite", 0, "ART05", false},
      {"SAGE_AR_REF", "Article", "AR_Ref", 0, "ART05", false},
      {"SAGE_AR_DESIGN", "Article", "AR_Design", 0, "ART05", false},
      {"SAGE_AR_PRIXVEN", "Article", "AR_PrixVen", 0, "ART05", false},
      {"SAGE_AR_PRIXACHAT", "Article", "AR_PrixAchat", 0, "ART05", false},
      {"SAGE_WRITE", "Article", "Write", 0, "ART05", false},
      {"SAGE_INFOLIBRE", "InfoLibre", "Item", 0, "ART05", true},
      {"SAGE_WRITE_INFOLIBRE", "Article", "Write", 1, "ART05", true},
      {"SAGE_AR_REF_RELECTURE", "Article", "AR_Ref", 1, "ART05", true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code);
    // The last three rows leave ART05 stored. Each row needs a company without it, or the request
    // would become an update and miss the creation step under test.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
    // All optional values are filled and both prices are above 0, since a value left out skips its
    // step and the row's fault would never be met.
    model::Reponse r = CreerArticle(conn(), {.reference = c.reference,
                                             .designation = "Nouveau",
                                             .famille = "FAM01",
                                             .unite = "Pièce",
                                             .prixVente = 10,
                                             .prixAchat = 5,
                                             .infoLibres = {{"Couleur", "Vert"}}});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    // Compared with the flag in both directions: the mention must be there when the item was
    // stored, and must be missing when it was not.
    EXPECT_EQ(r.erreurs[0].message.ends_with(" (article enregistré dans SAGE)"), c.enregistre)
        << r.erreurs[0].message;
    // ART01 exists before the request, so its presence proves nothing; its old label, and not
    // "Nouveau", shows that it was left untouched. For ART05 presence alone decides.
    const Json stocke = article(c.reference);
    if (c.reference == "ART01") {
      EXPECT_EQ(stocke["AR_Design"], "Chaise");
    } else {
      EXPECT_EQ(!stocke.is_null(), c.enregistre);
    }
    EXPECT_TRUE(seulesApplications());
  }
}

// Needs only an open connection, since declaring a field involves no item; hence the base without
// the commercial company's records.
class ChampsArticles : public sageom::essai::AvecConnexion {};

TEST_F(ChampsArticles, UnChampDeclareUneFoisPuisRefuseParSage) {
  model::Reponse r = DeclarerChampPersonnaliseArticle(*conn_, {.nom = "Couleur", .taille = 30});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "Couleur");
  EXPECT_EQ(r.message,
            "Champ personnalisé texte \"Couleur\" (30 caractères) déclaré sur les articles.");
  EXPECT_TRUE(r.erreurs.empty());
  // The whole list is compared, so a second or differently sized field would fail the test.
  EXPECT_EQ(controle_.etatSociete(chemin_)["champsLibres"]["Article"],
            Json::parse(R"([{"nom":"Couleur","type":2,"taille":30}])"));

  // The same declaration again. The error carries the code of the CreateInfoLibre call: the
  // duplicate is refused by that call and reported like its other failures, not turned into a
  // success.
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
    // The key itself is missing as long as no declaration has succeeded, so neither row may have
    // left a field behind.
    EXPECT_FALSE(controle_.etatSociete(chemin_).contains("champsLibres"));
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
