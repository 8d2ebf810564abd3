// Bills of materials against the stand-in: lines read back from the company, lines added after
// those already there, a failing component leaving the ones before it stored, and every step's
// failure.
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/nomenclature.h"
#include "sageom/gescom/tests/societe_nomenclatures.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::NomenclatureRequeteDTO;

class Nomenclatures : public essai::AvecSocieteNomenclatures {
protected:
  // The stored lines, each as {component, quantity, comment or null}.
  Json lignes() const {
    // Rows are kept in stored order, which lets the tests check that new lines go after the old
    // ones.
    Json vues = Json::array();
    for (const Json& l : table("nomenclatures", "gescom")) {
      // Being an EXPECT, this reports a line of another parent without cutting the list short.
      EXPECT_EQ(l["AR_Ref"], "KIT01");
      // A line with no comment field gives null, which differs from the "" of a comment stored
      // empty.
      vues.push_back({l["NO_RefDet"], l["NO_Qte"], l.value("NO_Commentaire", Json())});
    }
    return vues;
  }
};

// PLANCHE appears twice on purpose: the two entries must stay separate lines of 4 and 0.5, not be
// merged into 4.5.
const NomenclatureRequeteDTO etagere{
    .articleParent = "KIT01",
    .composants = {{.article = "PLANCHE", .quantite = 4, .commentaire = "chêne"},
                   {.article = "VIS", .quantite = 16},
                   {.article = "PLANCHE", .quantite = 0.5}},
};

TEST_F(Nomenclatures, LesComposantsSAjoutentAuxLignesDejaPresentes) {
  model::Reponse r = AjouterNomenclature(conn(), etagere);
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The identifier returned is the parent article, since the lines have no number of their own in
  // the answer.
  EXPECT_EQ(r.identifiant, "KIT01");
  EXPECT_EQ(r.message, "3 composant(s) ajouté(s) à la nomenclature de KIT01.");
  const Json premiere = Json::parse(R"([["PLANCHE",4.0,"chêne"],["VIS",16.0,""],
                                        ["PLANCHE",0.5,""]])");
  EXPECT_EQ(lignes(), premiere);

  r = AjouterNomenclature(
      conn(), {.articleParent = "KIT01", .composants = {{.article = "VIS", .quantite = 2}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The count is that of this request, 1, not the 4 lines the parent now has.
  EXPECT_EQ(r.message, "1 composant(s) ajouté(s) à la nomenclature de KIT01.");
  // The expected list is the first one plus one line: a second request adds to the bill and
  // replaces nothing, even for VIS, which is already there.
  Json toutes = premiere;
  toutes.push_back({"VIS", 2.0, ""});
  EXPECT_EQ(lignes(), toutes);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Nomenclatures, UnComposantRefuseLaisseLesPrecedentsEnregistres) {
  // Sage refuses an item among its own components.
  model::Reponse r =
      AjouterNomenclature(conn(), {.articleParent = "KIT01",
                                   .composants = {{.article = "VIS", .quantite = 8},
                                                  {.article = "KIT01", .quantite = 1},
                                                  {.article = "PLANCHE", .quantite = 2}}});
  // The request stops at the first refusal: there is one error for component 2, and PLANCHE, which
  // comes after it, is never tried.
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_WRITE_LIGNE");
  EXPECT_EQ(r.erreurs[0].message,
            "ligne 2 (KIT01): Write(): " +
                essai::refus("L'article KIT01 ne peut pas être son propre composant.") +
                mentions::composants);
  // VIS was written before the refusal and stays. Sending the whole request again would therefore
  // add it a second time.
  EXPECT_EQ(lignes(), Json::parse(R"([["VIS",8.0,""]])"));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Nomenclatures, ChaqueEtapeEchoueeDonneSonCode) {
  struct Cas {
    const char* code;
    const char* espece;
    const char* membre;
    int apres; // calls let through: 1 fails the second component, unless said otherwise
    const char* debut;
    // Lines expected in the table after the failure: 0 when the parent cannot be read, 1 once VIS
    // is stored.
    std::size_t enregistrees;
  };
  // Write comes last for each component, so a refusal at any earlier step leaves no trace of
  // PLANCHE. The parent's FactoryArticleNomenclature is read again for each component: with one
  // read let through, VIS is stored and the second read fails. That message has no "ligne 2"
  // because the read is on the parent.
  const Cas cas[] = {
      {"SAGE_ARTICLE_PARENT", "FactoryArticle", "ReadReference", 0, "ReadReference(): ", 0},
      // The parent, then the first component.
      {"SAGE_COMPOSANT", "FactoryArticle", "ReadReference", 2,
       "ligne 2 (PLANCHE): ReadReference(): ", 1},
      {"SAGE_FACTORY_NOMENCLATURE", "Article", "FactoryArticleNomenclature", 1,
       "lecture FactoryArticleNomenclature: ", 1},
      {"SAGE_CREATE_LIGNE", "FactoryArticleNomenclature", "Create", 1,
       "ligne 2 (PLANCHE): Create(): ", 1},
      {"SAGE_SET_COMPOSANT", "ArticleNomenclature", "ArticleComposant", 1,
       "ligne 2 (PLANCHE): ArticleComposant = ", 1},
      {"SAGE_NO_QTE", "ArticleNomenclature", "NO_Qte", 1, "ligne 2 (PLANCHE): NO_Qte = 3: ", 1},
      {"SAGE_NO_COMMENTAIRE", "ArticleNomenclature", "NO_Commentaire", 1,
       "ligne 2 (PLANCHE): NO_Commentaire = pin: ", 1},
      {"SAGE_WRITE_LIGNE", "ArticleNomenclature", "Write", 1, "ligne 2 (PLANCHE): Write(): ", 1},
  };
  // Both components have a comment, so letting one NO_Commentaire call through brings the refusal
  // to the second.
  const NomenclatureRequeteDTO demande{
      .articleParent = "KIT01",
      .composants = {{.article = "VIS", .quantite = 8, .commentaire = "inox"},
                     {.article = "PLANCHE", .quantite = 3, .commentaire = "pin"}}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code);
    // Lines stored in the previous round would add to the count, so each row starts from a fresh
    // company.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
    model::Reponse r = AjouterNomenclature(conn(), demande);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    // Once a component is stored, the failure says so.
    const std::string fin =
        essai::refus("Refusé.") + (c.enregistrees > 0 ? mentions::composants : "");
    // The ending is the refusal alone for the first row, and the refusal followed by the mention
    // of stored components for the others.
    EXPECT_TRUE(r.erreurs[0].message.ends_with(fin)) << r.erreurs[0].message;
    EXPECT_EQ(table("nomenclatures", "gescom").size(), c.enregistrees);
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
