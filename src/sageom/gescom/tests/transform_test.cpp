// Transformation of stored sales documents against the stand-in: the documents produced read
// back, a process producing none, Sage's refusal, and every step's failure.
#include "sageom/gescom/tests/societe_documents.h"
#include "sageom/gescom/transform.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;

// Adds nothing to its base, which supplies the documents used here: orders BC00001 and BC00002,
// quote DE00001 and invoice FA00001. It gives the suite its own name.
class Transformations : public essai::AvecSocieteDocuments {};

TEST_F(Transformations, UneCommandeSurDeuxDepotsDonneDeuxLivraisons) {
  // The order has lines in two depots, and a delivery carries a single one, so the result is
  // split: the lines of 2 and 4 go to P30-00001 and the line of depot 2 to P30-00002.
  model::Reponse r = TransformerDocument(
      conn(), {.typeDocumentSource = 10, .pieceSource = "BC00001", .transformation = "livrer"});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // With several results, identifiant holds the first piece and the message lists them separated
  // by spaces.
  EXPECT_EQ(r.identifiant, "P30-00001");
  EXPECT_EQ(r.message, "Document(s) résultat : [P30-00001 P30-00002]");
  EXPECT_TRUE(r.piece.empty());
  // A transformation consumes its source: the order and its lines are gone once the deliveries
  // exist.
  EXPECT_TRUE(document(10, "BC00001").is_null());
  EXPECT_TRUE(lignes(10, "BC00001").empty());
  const Json premier = document(30, "P30-00001");
  EXPECT_EQ(premier["CT_Num"], "C001");
  // The customer and the reference are carried over from the order.
  EXPECT_EQ(premier["DO_Ref"], "REF-BC00001");
  const std::vector<Json> depot1 = lignes(30, "P30-00001");
  ASSERT_EQ(depot1.size(), 2u);
  EXPECT_EQ(depot1[0]["DL_Qte"], 2.0);
  EXPECT_EQ(depot1[1]["DL_Qte"], 4.0);
  const std::vector<Json> depot2 = lignes(30, "P30-00002");
  ASSERT_EQ(depot2.size(), 1u);
  EXPECT_EQ(depot2[0]["DE_No"], 2);
  EXPECT_EQ(document(30, "P30-00002")["DE_No"], 2);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Transformations, UnDevisFacture) {
  model::Reponse r = TransformerDocument(
      conn(), {.typeDocumentSource = 0, .pieceSource = "DE00001", .transformation = "facturer"});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // Number 2, because the company already holds invoice FA00001.
  EXPECT_EQ(r.identifiant, "FA00002");
  EXPECT_EQ(r.message, "Document(s) résultat : [FA00002]");
  EXPECT_EQ(lignes(60, "FA00002").size(), 1u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Transformations, SansDocumentProduitOuAvecUnePieceIlisible) {
  // An order without lines: processed, nothing listed.
  model::Reponse r = TransformerDocument(
      conn(), {.typeDocumentSource = 10, .pieceSource = "BC00002", .transformation = "livrer"});
  // No call fails here, yet an empty result list is turned into an error, as there would be no
  // piece to answer with. The order stays in place, as the check on BC00002 shows.
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_AUCUN_RESULTAT");
  EXPECT_EQ(r.erreurs[0].message, "la transformation n'a produit aucun document résultat");
  EXPECT_FALSE(document(10, "BC00002").is_null());

  // The second result's piece cannot be read: taken as empty.
  faute({{"espece", "DocumentVente"}, {"membre", "DO_Piece"}, {"apres", 1}, {"echec", "Non."}});
  r = TransformerDocument(
      conn(), {.typeDocumentSource = 10, .pieceSource = "BC00001", .transformation = "livrer"});
  // The deliveries are stored by then, so an unreadable number does not fail the request. It
  // leaves an empty entry after the separator, hence the space before the bracket.
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "P30-00001");
  EXPECT_EQ(r.message, "Document(s) résultat : [P30-00001 ]");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Transformations, UnResultatIlisibleApresLePremierGardeSaPiece) {
  // Here the second result itself cannot be fetched, which is an error, unlike an unreadable piece
  // in the previous test.
  faute({{"espece", "Collection"}, {"membre", "Item"}, {"apres", 1}, {"echec", "Refusé."}});
  model::Reponse r = TransformerDocument(
      conn(), {.typeDocumentSource = 10, .pieceSource = "BC00001", .transformation = "livrer"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_LIST_ITEM");
  // The piece found before the failure is still returned, so the caller can trace what was stored
  // even though the answer is an error.
  EXPECT_EQ(r.identifiant, "P30-00001");
  EXPECT_TRUE(r.piece.empty());
  EXPECT_TRUE(r.erreurs[0].message.ends_with(" (document enregistré dans SAGE)"))
      << r.erreurs[0].message;
  // The second delivery exists although the answer could not name it.
  EXPECT_FALSE(document(30, "P30-00002").is_null());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Transformations, UnNomInconnuOuUnTraitementRefuse) {
  // Names are compared with their case: "facturer" is accepted for the quote above, "Facturer" is
  // not.
  model::Reponse r = TransformerDocument(
      conn(), {.typeDocumentSource = 10, .pieceSource = "BC00001", .transformation = "Facturer"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "TRANSFORMATION_INCONNUE");
  EXPECT_EQ(
      r.erreurs[0].message,
      "transformation \"Facturer\" non supportée (attendu commander/preparer/livrer/facturer)");

  // An invoice cannot become an order: Sage's own list.
  r = TransformerDocument(
      conn(), {.typeDocumentSource = 60, .pieceSource = "FA00001", .transformation = "commander"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  // The code is Sage's number as text, not one of the SAGE_ step codes, and the message has no
  // note about a stored document since none was produced.
  EXPECT_EQ(r.erreurs[0].code, "3");
  EXPECT_EQ(r.erreurs[0].message,
            "Le document FA00001 (type 60) ne peut pas devenir un document de type 10.");
  EXPECT_FALSE(document(60, "FA00001").is_null());
  // Neither request touched the order: the unknown name stopped the first, and the second
  // concerned another document.
  EXPECT_FALSE(document(10, "BC00001").is_null());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Transformations, ChaqueEtapeEchoueeDonneSonCode) {
  // The request is "livrer" throughout, so the members under fault are those of the delivery
  // process. The first seven cases stop at or before Process, the last three while its results are
  // listed.
  const struct {
    const char* code;
    const char* espece;
    const char* membre;
    bool traite; // Process went through: the deliveries exist
  } cas[] = {
      {"SAGE_DOCUMENT_SOURCE", "FactoryDocumentVente", "ReadPiece", false},
      {"SAGE_TRANSFORMATION", "ApplicationCial", "Transformation", false},
      {"SAGE_TRANSFORMATION_VENTE", "Transformation", "Vente", false},
      {"SAGE_CREATE_PROCESS", "TransformationVente", "CreateProcess_Livrer", false},
      {"SAGE_ADD_DOCUMENT", "ProcessTransformerLivrer", "AddDocument", false},
      {"SAGE_CANPROCESS", "ProcessTransformerLivrer", "CanProcess", false},
      {"SAGE_PROCESS", "ProcessTransformerLivrer", "Process", false},
      {"SAGE_LIST_RESULTATS", "ProcessTransformerLivrer", "ListDocumentsResult", true},
      {"SAGE_LIST_COUNT", "Collection", "Count", true},
      {"SAGE_LIST_ITEM", "Collection", "Item", true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    // Needed because the cases that get past Process consume BC00001, and the next case has to
    // find it again.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    model::Reponse r = TransformerDocument(
        conn(), {.typeDocumentSource = 10, .pieceSource = "BC00001", .transformation = "livrer"});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    // Searched for anywhere in the message, since the note about stored documents may follow it.
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    // After Process, the failure says the documents are stored in Sage.
    EXPECT_EQ(r.erreurs[0].message.ends_with(" (document enregistré dans SAGE)"), c.traite)
        << r.erreurs[0].message;
    // The delivery exists and the order is gone, or neither: a failure in Process itself leaves
    // the source as it was.
    EXPECT_EQ(!document(30, "P30-00002").is_null(), c.traite);
    EXPECT_EQ(document(10, "BC00001").is_null(), c.traite);
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
