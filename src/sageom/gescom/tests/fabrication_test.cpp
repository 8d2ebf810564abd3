// Manufacturing preparations, orders and receipts against the stand-in: what is stored, in which
// order, the cost recalculation and its refusal, and every step's failure with what it leaves.
#include "sageom/gescom/fabrication.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/tests/societe_fabrication.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::BonFabricationRequeteDTO;
using model::FabricationEnTeteRequeteDTO;

// Component quantities cover the whole receipt, not one unit: 2 PLATEAU and 0.5 PIED are used up
// for all 10 TABLE. There is no reference here, so the steps that a reference triggers are not
// reached unless a test sets one on a copy.
const BonFabricationRequeteDTO bonDeDix{
    .articleFabrique = "TABLE",
    .quantite = 10,
    .composants = {{.article = "PLATEAU", .quantite = 2}, {.article = "PIED", .quantite = 0.5}}};

class Fabrication : public essai::AvecSocieteFabrication {
protected:
  // The base class goes first, because the count is taken from the company it sets up. The
  // starting data already holds documents, so tests compare with this count rather than with zero.
  void SetUp() override {
    AvecSocieteFabrication::SetUp();
    documentsAvant_ = table("documents", "gescom").size();
  }

  // The subtraction is unsigned: it holds as long as the code under test only adds documents, and
  // would wrap to a huge number if one were removed.
  std::size_t documentsAjoutes() const {
    return table("documents", "gescom").size() - documentsAvant_;
  }

  std::size_t documentsAvant_ = 0;
};

TEST_F(Fabrication, UnePreparationSansLigneEstCreeeVide) {
  model::Reponse r = CreerPreparationFabrication(conn(), {});
  // The streamed text is evaluated only when the assertion fails. On success the error list is
  // empty and at(0) would throw.
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The starting company already holds PF00001, so the next free number is 2.
  EXPECT_EQ(r.piece, "PF00002");
  EXPECT_TRUE(r.message.empty());
  // A creation returns its number in piece and leaves identifiant empty. A transformation does the
  // opposite.
  EXPECT_TRUE(r.identifiant.empty());
  // Documents are looked up by type and piece: 220 is a preparation, 230 an order and 240 a
  // receipt.
  const Json d = document("220:PF00002");
  ASSERT_FALSE(d.is_null());
  EXPECT_EQ(d["DO_Ref"], "");
  EXPECT_EQ(lignes("220:PF00002"), Json::array());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Fabrication, UnOrdreAvecDepotReferenceEtLignes) {
  model::Reponse r = CreerOrdreFabrication(
      conn(),
      {.depot = "Entrepôt Sud",
       .reference = "CMD-42",
       .lignes = {{.article = "PLATEAU", .quantite = 3}, {.article = "PIED", .quantite = 12}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.piece, "OF00002");
  const Json d = document("230:OF00002");
  EXPECT_EQ(d["DO_Ref"], "CMD-42");
  // The depot is given by its label but stored as a number; "Entrepôt Sud" is number 2 in the
  // company.
  EXPECT_EQ(d["DE_No"], 2);
  // Lines come back as [article, quantity] pairs, in the order of the request.
  EXPECT_EQ(lignes("230:OF00002"), Json::parse(R"([["PLATEAU", 3.0], ["PIED", 12.0]])"));
  // An order moves no stock.
  EXPECT_TRUE(enregistrement("stocks", "AR_Ref", "PLATEAU").is_null());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Fabrication, AvecUneReferenceLEnTeteEstEcriteDeuxFoisAvantLesLignes) {
  // The header's second Write fails: only a request with a reference reaches it, and no line is
  // stored yet when it does.
  const Json secondWrite = {
      {"espece", "DocumentStock"}, {"membre", "Write"}, {"apres", 1}, {"echec", "Verrou."}};
  faute(secondWrite);
  // With no reference the header is written once. The rule lets that one Write through and never
  // fires, so the request succeeds.
  model::Reponse r =
      CreerPreparationFabrication(conn(), {.lignes = {{.article = "ART01", .quantite = 1}}});
  EXPECT_TRUE(r.ok) << r.erreurs.at(0).message;

  // The first request used up the one Write let through. Clearing the rule and setting it again
  // gives the second request a fresh count, so its first Write passes and only the one that
  // follows the reference fails.
  controle_.effacerFautes();
  faute(secondWrite);
  r = CreerPreparationFabrication(
      conn(), {.reference = "R1", .lignes = {{.article = "ART01", .quantite = 1}}});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_WRITE");
  // The number is 3 because the first request took PF00002. The header stays stored without lines:
  // a failure does not undo the writes before it.
  EXPECT_EQ(lignes("220:PF00003"), Json::array());
  EXPECT_FALSE(document("220:PF00003").is_null());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Fabrication, UnBonEcritLeProduitPuisSesComposantsEtRecalculeLeCout) {
  model::Reponse r = CreerBonFabrication(conn(), bonDeDix);
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.piece, "BF00001");
  EXPECT_EQ(r.message, "Bon de fabrication créé, CMUP recalculé.");
  // The product comes first with its quantity as given, then the components with their sign
  // reversed, since they leave the stock.
  EXPECT_EQ(lignes("240:BF00001"),
            Json::parse(R"([["TABLE", 10.0], ["PLATEAU", -2.0], ["PIED", -0.5]])"));
  const Json produit = enregistrement("lignes", "AR_Ref", "TABLE");
  // (2 × 30 + 0.5 × 5) / 10
  EXPECT_EQ(produit["DL_PrixUnitaire"], 6.25);
  EXPECT_EQ(enregistrement("stocks", "AR_Ref", "TABLE")["AS_QteSto"], 10.0);
  // PLATEAU starts with no stock record, so using 2 of them leaves -2: a receipt is not refused
  // for lack of components.
  EXPECT_EQ(enregistrement("stocks", "AR_Ref", "PLATEAU")["AS_QteSto"], -2.0);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Fabrication, UnRecalculDeclineLaisseLeBonReussiEtAvertit) {
  // The rule makes CanProcess answer with a reason instead of failing the call. The receipt is
  // already stored by then, so the refusal becomes a warning and a different message, not an
  // error.
  faute({{"espece", "ProcessRecalculPrixCompose"},
         {"membre", "CanProcess"},
         {"erreurs", {{{"code", -5}, {"texte", "Article non composé."}}}}});
  ::testing::internal::CaptureStderr();
  model::Reponse r = CreerBonFabrication(conn(), bonDeDix);
  // The capture is ended before the first ASSERT. An early return from the test would otherwise
  // leave stderr captured.
  const std::string erreur = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.message, "Bon de fabrication créé, CMUP non recalculé.");
  EXPECT_EQ(erreur, "avertissement: recalcul du CMUP non effectué sur la pièce BF00001 "
                    "(Article non composé.)\n");
  // The product line keeps a unit price of 0, where a recalculation would have put 6.25.
  EXPECT_EQ(enregistrement("lignes", "AR_Ref", "TABLE")["DL_PrixUnitaire"], 0.0);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Fabrication, UnCanProcessIllisibleNEstPasUnEchec) {
  // Here the call itself fails, so whether the recalculation is possible stays unknown. It is
  // handled like a refusal, and the warning gives the failed read as its reason.
  faute({{"espece", "ProcessRecalculPrixCompose"}, {"membre", "CanProcess"}, {"echec", "Occupé."}});
  ::testing::internal::CaptureStderr();
  model::Reponse r = CreerBonFabrication(conn(), bonDeDix);
  const std::string erreur = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.message, "Bon de fabrication créé, CMUP non recalculé.");
  EXPECT_TRUE(erreur.starts_with("avertissement: recalcul du CMUP non effectué sur la pièce "
                                 "BF00001 (lecture CanProcess: "))
      << erreur;
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Fabrication, UnEchecSurLeSecondComposantLaisseLeProduitEtLePremier) {
  // Two WriteDefault calls pass, for TABLE and PLATEAU, and the third, for PIED, fails.
  faute(
      {{"espece", "DocumentLigne"}, {"membre", "WriteDefault"}, {"apres", 2}, {"echec", "Plein."}});
  model::Reponse r = CreerBonFabrication(conn(), bonDeDix);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_LIGNE_COMPOSANT");
  // The number counts components, not document lines: PIED is component 2 although it would be the
  // third line. The ending is added because the document is already stored.
  EXPECT_EQ(r.erreurs[0].message,
            "composant 2 (PIED): WriteDefault(): " + essai::refus("Plein.") + mentions::document);
  EXPECT_EQ(lignes("240:BF00001"), Json::parse(R"([["TABLE", 10.0], ["PLATEAU", -2.0]])"));
  EXPECT_TRUE(seulesApplications());
}

struct Cas {
  const char* code;
  // The kind of object and the member, taken together, pick the call that will be refused.
  const char* espece;
  const char* membre;
  // Number of matching calls let through before the refusal: 0 refuses the first one, 1 the
  // second.
  int apres;
  std::size_t documents;  // documents stored despite the failure
  std::size_t lignes;     // lines stored despite the failure
  const char* debut = ""; // the message's start, when the step gives it a context
};

// The piece a failure names: the stored document's, unless every read of it fails.
std::string nommee(const Cas& c, const char* piece) {
  // Codes are compared through string_view, because == on two char pointers would compare
  // addresses. A second Write refused with one document stored gives the piece; SAGE_DO_PIECE
  // gives "" even though its document is stored.
  return c.documents == 1 && std::string_view(c.code) != "SAGE_DO_PIECE" ? piece : "";
}

TEST_F(Fabrication, ChaqueEtapeDUnOrdreEchoueeDonneSonCode) {
  const Cas cas[] = {
      {"SAGE_FACTORY_DOCUMENT_STOCK", "ApplicationCial", "FactoryDocumentStock", 0, 0, 0},
      {"SAGE_CREATE_TYPE", "FactoryDocumentStock", "CreateType", 0, 0, 0},
      {"SAGE_DEPOT", "FactoryDepot", "ReadIntitule", 0, 0, 0},
      {"SAGE_DEPOT_STOCKAGE", "DocumentStock", "DepotStockage", 0, 0, 0},
      {"SAGE_SET_DEFAULT_PIECE", "DocumentStock", "SetDefaultDO_Piece", 0, 0, 0},
      {"SAGE_SET_DEFAULT", "DocumentStock", "SetDefault", 0, 0, 0},
      {"SAGE_WRITE", "DocumentStock", "Write", 0, 0, 0},
      {"SAGE_DO_REF", "DocumentStock", "DO_Ref", 0, 1, 0},
      {"SAGE_WRITE", "DocumentStock", "Write", 1, 1, 0},
      {"SAGE_COULD_MODIFIED", "DocumentStock", "CouldModified", 0, 1, 0},
      {"SAGE_READ", "DocumentStock", "Read", 0, 1, 0},
      {"SAGE_ARTICLE", "FactoryArticle", "ReadReference", 1, 1, 1, "ligne 2 (PIED): "},
      {"SAGE_LIGNE", "DocumentLigne", "WriteDefault", 1, 1, 1, "ligne 2 (PIED): "},
      {"SAGE_DO_PIECE", "DocumentStock", "DO_Piece", 0, 1, 2},
  };
  // A depot, a reference and two lines are all needed: without them the depot, DO_Ref and
  // second-line rows would have no call to refuse.
  const FabricationEnTeteRequeteDTO ordre{
      .depot = "Entrepôt Nord",
      .reference = "R",
      .lignes = {{.article = "PLATEAU", .quantite = 1}, {.article = "PIED", .quantite = 4}}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.code) + " " + c.membre);
    // Each row needs the starting company back. The count taken in SetUp is used for every row,
    // and the new order must be OF00002 each time.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
    model::Reponse r = CreerOrdreFabrication(conn(), ordre);
    // This must be an ASSERT, since the lines below read erreurs[0]. A failure here ends the whole
    // test, so later rows do not run.
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    // Rows without a context have an empty start, which any message matches.
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    EXPECT_EQ(documentsAjoutes(), c.documents);
    // When the order was never stored, the lookup gives an empty list, so the early rows expect 0.
    EXPECT_EQ(lignes("230:OF00002").size(), c.lignes);
    EXPECT_EQ(r.piece, nommee(c, "OF00002"));
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Fabrication, ChaqueEtapeDUnBonEchoueeDonneSonCode) {
  // ReadReference and WriteDefault both serve the product first. Letting 0 calls through refuses
  // TABLE, and letting 1 through refuses PLATEAU, component 1, with the product line stored. The
  // last rows all keep 3 lines. Failing to create or run the recalculation is an error, unlike a
  // CanProcess that declines or cannot be read, yet the receipt stays stored and named.
  const Cas cas[] = {
      {"SAGE_FACTORY_DOCUMENT_STOCK", "ApplicationCial", "FactoryDocumentStock", 0, 0, 0},
      {"SAGE_CREATE_TYPE", "FactoryDocumentStock", "CreateType", 0, 0, 0},
      {"SAGE_SET_DEFAULT_PIECE", "DocumentStock", "SetDefaultDO_Piece", 0, 0, 0},
      {"SAGE_SET_DEFAULT", "DocumentStock", "SetDefault", 0, 0, 0},
      {"SAGE_WRITE", "DocumentStock", "Write", 0, 0, 0},
      {"SAGE_DO_REF", "DocumentStock", "DO_Ref", 0, 1, 0},
      {"SAGE_WRITE", "DocumentStock", "Write", 1, 1, 0},
      {"SAGE_COULD_MODIFIED", "DocumentStock", "CouldModified", 0, 1, 0},
      {"SAGE_READ", "DocumentStock", "Read", 0, 1, 0},
      {"SAGE_ARTICLE_FABRIQUE", "FactoryArticle", "ReadReference", 0, 1, 0, "ReadReference(): "},
      {"SAGE_LIGNE_PRODUIT", "DocumentLigne", "WriteDefault", 0, 1, 0, "WriteDefault(): "},
      {"SAGE_COMPOSANT", "FactoryArticle", "ReadReference", 1, 1, 1, "composant 1 (PLATEAU): "},
      {"SAGE_LIGNE_COMPOSANT", "DocumentLigne", "WriteDefault", 1, 1, 1, "composant 1 (PLATEAU): "},
      {"SAGE_DO_PIECE", "DocumentStock", "DO_Piece", 0, 1, 3},
      {"SAGE_RECALCUL_CMUP", "ApplicationCial", "CreateProcess_RecalculPrixCompose", 0, 1, 3},
      {"SAGE_RECALCUL_CMUP", "ProcessRecalculPrixCompose", "@creation", 0, 1, 3},
      {"SAGE_RECALCUL_CMUP", "ProcessRecalculPrixCompose", "Process", 0, 1, 3, "Process(): "},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.code) + " " + c.membre);
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
    // The shared request is const and has no reference. The copy gets one so that the DO_Ref and
    // second Write rows are reached.
    BonFabricationRequeteDTO bon = bonDeDix;
    bon.reference = "R";
    model::Reponse r = CreerBonFabrication(conn(), bon);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    EXPECT_EQ(documentsAjoutes(), c.documents);
    EXPECT_EQ(lignes("240:BF00001").size(), c.lignes);
    EXPECT_EQ(r.piece, nommee(c, "BF00001"));
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
