// Stock documents against the stand-in: the line writer (a line stored on a written stock
// document, each of its calls' failures returned as is), and movements read back from the
// company with every step's failure and what it leaves stored.
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/stock.h"
#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {
namespace {

// Fixture for calling ajouterLigneStock directly, without MouvementStock: the header is built and
// stored by hand, so a failing call in the line writer shows up as its own Statut.
class LigneStock : public AvecSocieteCommerciale {
protected:
  // A stock entry in the north depot, stored without lines.
  Objet entreeStockee() {
    // The header goes through Write before it is returned, because the line writer works on a
    // stored document. Type 180 is the one MouvementStock gives to an "entree".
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
  // With no stock row for ART01 beforehand, a line of 4 must give DL_Qte 4.0 and a depot stock of
  // 4.0.
  Statut ajoutee = ajouterLigneStock(entete, article, 4);
  ASSERT_TRUE(ajoutee) << ajoutee.faute().texte();
  const Json lignes = table("lignes", "gescom");
  ASSERT_EQ(lignes.size(), 1u);
  EXPECT_EQ(lignes[0]["AR_Ref"], "ART01");
  EXPECT_EQ(lignes[0]["DL_Qte"], 4.0);
  const Json stock = enregistrement("stocks", "AR_Ref", "ART01");
  EXPECT_EQ(stock["AS_QteSto"], 4.0);
  // The test's own handles are let go first, so that seulesApplications() judges only what the
  // line writer may have kept.
  entete.reinitialiser();
  article.reinitialiser();
  EXPECT_TRUE(seulesApplications());
}

TEST_F(LigneStock, LaPremiereFauteEstRenduePourCeQuElleEst) {
  // Each pair names the kind of object and the member on it that is made to fail. Only
  // FactoryDocumentLigne is a property read; the others are method calls.
  const std::pair<const char*, const char*> cas[] = {
      {"DocumentStock", "FactoryDocumentLigne"}, {"FactoryDocumentLigne", "Create"},
      {"DocumentLigne", "SetDefaultArticle"},    {"DocumentLigne", "SetDefault"},
      {"DocumentLigne", "WriteDefault"},
  };
  for (const auto& [espece, membre] : cas) {
    SCOPED_TRACE(membre);
    // Reopening drops the header stored by the previous case, and clearing the faults keeps the
    // last one from leaking into this one.
    rouvrir();
    controle_.effacerFautes();
    Objet entete = entreeStockee();
    Objet article = *LireArticle(conn(), "ART01");
    // Set only once the header and the item are ready, so that the refusal can only hit calls made
    // by ajouterLigneStock.
    faute({{"espece", espece}, {"membre", membre}, {"echec", "Refusé."}});
    Statut ajoutee = ajouterLigneStock(entete, article, 1);
    ASSERT_FALSE(ajoutee);
    const std::string texte = ajoutee.faute().texte();
    // A failed property read is worded "lecture FactoryDocumentLigne...", a failed call starts
    // with the method name itself, so both openings are accepted.
    EXPECT_TRUE(texte.starts_with(std::string(membre)) ||
                texte.starts_with("lecture " + std::string(membre)))
        << texte;
    EXPECT_NE(texte.find("(Refusé.)"), std::string::npos) << texte;
    // Holds even for WriteDefault, the last case: a refused write leaves no line behind.
    EXPECT_TRUE(table("lignes", "gescom").empty());
    entete.reinitialiser();
    article.reinitialiser();
    EXPECT_TRUE(seulesApplications());
  }
}

class MouvementsStock : public AvecSocieteCommerciale {
protected:
  Json documents() const { return table("documents", "gescom"); }
  // Finds the depot-level row of ART01. Rows carrying DP_No are for a single location and are
  // skipped. Null means that no row exists, which the tests tell apart from a quantity of zero.
  Json stockNord() const {
    for (const Json& s : table("stocks", "gescom")) {
      if (s["AR_Ref"] == "ART01" && s["DE_No"] == 1 && !s.contains("DP_No")) {
        return s["AS_QteSto"];
      }
    }
    return nullptr;
  }
};

TEST_F(MouvementsStock, UneEntreePuisUneSortieChangentLeStockDuDepot) {
  // An entry of 5 then an issue of 2 must leave 5 - 2 = 3. The two directions number their pieces
  // separately, ME00001 and MS00001.
  model::Reponse r = MouvementStock(
      conn(), {.sens = "entree", .depot = "Entrepôt Nord", .article = "ART01", .quantite = 5});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.piece, "ME00001");
  // A movement answers through piece alone; identifiant and message stay empty on success.
  EXPECT_TRUE(r.identifiant.empty());
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(stockNord(), 5.0);

  r = MouvementStock(
      conn(), {.sens = "sortie", .depot = "Entrepôt Nord", .article = "ART01", .quantite = 2});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.piece, "MS00001");
  EXPECT_EQ(stockNord(), 3.0);

  const Json d = documents();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]["DO_Type"], 180);
  EXPECT_EQ(d[1]["DO_Type"], 190);
  EXPECT_EQ(d[1]["DE_No"], 1);
  const Json lignes = table("lignes", "gescom");
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[1]["DO_Piece"], "MS00001");
  // The issue keeps a positive quantity, 2.0; the document type 190 is what makes the stock go
  // down.
  EXPECT_EQ(lignes[1]["DL_Qte"], 2.0);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(MouvementsStock, ChaqueEtapeEchoueeDonneSonCode) {
  // What a failure leaves in the company: no document, a header without its line, or the header
  // with its line and the stock moved.
  enum class Reste { rien, enteteSeul, tout };
  // The split falls at Write: if it fails nothing is stored, while from CouldModified on the
  // header stays, since nothing rolls it back. DO_Piece is read back after the line is written, so
  // its failure leaves the whole movement in place.
  const struct {
    const char* code;
    const char* espece;
    const char* membre;
    const char* debut; // the message's start: the failing call
    Reste reste;
  } cas[] = {
      {"SAGE_FACTORY_DOCUMENT_STOCK", "ApplicationCial", "FactoryDocumentStock",
       "lecture FactoryDocumentStock: ", Reste::rien},
      {"SAGE_CREATE_TYPE", "FactoryDocumentStock", "CreateType", "CreateType(): ", Reste::rien},
      {"SAGE_SET_DEFAULT_PIECE", "DocumentStock", "SetDefaultDO_Piece",
       "SetDefaultDO_Piece(): ", Reste::rien},
      {"SAGE_SET_DEFAULT", "DocumentStock", "SetDefault", "SetDefault(): ", Reste::rien},
      {"SAGE_DEPOT", "FactoryDepot", "ReadIntitule", "ReadIntitule(): ", Reste::rien},
      {"SAGE_DEPOT_STOCKAGE", "DocumentStock", "DepotStockage", "DepotStockage = ", Reste::rien},
      {"SAGE_WRITE", "DocumentStock", "Write", "Write(): ", Reste::rien},
      {"SAGE_COULD_MODIFIED", "DocumentStock", "CouldModified",
       "CouldModified(): ", Reste::enteteSeul},
      {"SAGE_READ", "DocumentStock", "Read", "Read(): ", Reste::enteteSeul},
      {"SAGE_ARTICLE", "FactoryArticle", "ReadReference", "ReadReference(): ", Reste::enteteSeul},
      {"SAGE_LIGNE", "DocumentLigne", "WriteDefault", "WriteDefault(): ", Reste::enteteSeul},
      {"SAGE_DO_PIECE", "DocumentStock", "DO_Piece", "lecture DO_Piece: ", Reste::tout},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    // Without a fresh company, the documents left by earlier cases would break the counts and the
    // expected number ME00001.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    model::Reponse r = MouvementStock(
        conn(), {.sens = "entree", .depot = "Entrepôt Nord", .article = "ART01", .quantite = 4});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    // A stored header is named; when every read of its piece fails there is nothing to name.
    EXPECT_EQ(r.piece, c.reste == Reste::enteteSeul ? "ME00001" : "");
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    // The mention that a document is stored follows the refusal as soon as a header exists, so the
    // caller knows that a retry would add a second one.
    const std::string fin = refus("Refusé.") + (c.reste == Reste::rien ? "" : mentions::document);
    EXPECT_TRUE(r.erreurs[0].message.ends_with(fin)) << r.erreurs[0].message;
    EXPECT_EQ(documents().size(), c.reste == Reste::rien ? 0u : 1u);
    EXPECT_EQ(table("lignes", "gescom").size(), c.reste == Reste::tout ? 1u : 0u);
    // Both branches are wrapped in Json so that a missing row compares as null, not as 0.
    EXPECT_EQ(stockNord(), c.reste == Reste::tout ? Json(4.0) : Json(nullptr));
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom::essai
