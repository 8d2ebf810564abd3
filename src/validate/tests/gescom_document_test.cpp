// Pre-write checks of documents, of their transformation and of internal documents.
#include <functional>

#include "sageom/gescom/tests/societe_documents.h"
#include "validate/gescom_document.h"
#include "validate/gescom_documentinterne.h"
#include "validate/tests/table_controles.h"

namespace vandrake::validate {
namespace {

using model::DocumentRequeteDTO;
using sageom::essai::refus;
using Json = nlohmann::json;

// Runs the checks of documents, their transformation and internal documents. Those that need the
// company go through the table, each request wrapped in a function of the connection. The cut of
// the reference is tested apart, because it shows in the request and not in the errors, and so is
// DocumentTransform, which takes no connection.
class ControlesDocuments : public TableDeControles<sageom::gescom::essai::AvecSocieteDocuments> {};

// A line that passes each check, so that the cases using it get errors from the header alone.
const std::vector<model::DocumentLigneDTO> uneLigne = {{.article = "ART01", .quantite = 1}};

// Document writes to the request it is given, so the lambda must be mutable to pass its own
// captured copy; without it the copy would be const.
auto controlesDocument(DocumentRequeteDTO d) {
  return [d](const sageom::Conn& conn) mutable { return Document(conn, d); };
}

// The cut is silent: Document returns no error and shortens the caller's request in place. The
// limit is in bytes, so 20 letters become 17, while sixteen letters and an "é", 17 characters in
// 18 bytes, come down to 16 instead of ending on half a character.
TEST_F(ControlesDocuments, LaReferenceEstCoupeeA17OctetsDansLaDemande) {
  const struct {
    std::string donnee, ecrite;
  } cas[] = {
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQ"},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
      // "é" takes bytes 17 and 18: cut before it.
      {"ABCDEFGHIJKLMNOPé", "ABCDEFGHIJKLMNOP"},
  };
  for (const auto& c : cas) {
    // A fresh request for each case, since the call modifies it.
    DocumentRequeteDTO d{.typeDocument = 10, .reference = c.donnee, .lignes = uneLigne};
    EXPECT_TRUE(Document(conn(), d).empty());
    EXPECT_EQ(d.reference, c.ecrite);
  }
}

TEST_F(ControlesDocuments, Documents) {
  verifier({
      {"mauvaise date et aucune ligne",
       controlesDocument({.typeDocument = 10, .date = "2024-02-30"}),
       {{"DATE_INVALIDE", "La date \"2024-02-30\" est invalide (format attendu AAAA-MM-JJ)."},
        {"LIGNES_VIDES", "Le document doit contenir au moins une ligne."}}},
      {"date de livraison jamais contrôlée",
       controlesDocument({.typeDocument = 10,
                          .date = "2024-02-29",
                          .dateLivraison = "demain",
                          .lignes = uneLigne}),
       {}},
      {"89 et 171 : un client",
       controlesDocument({.typeDocument = 89, .codeTiers = "F001", .lignes = uneLigne}),
       {{"CLIENT_INCONNU", "Le client \"F001\" n'existe pas dans SAGE."}}},
      {"171",
       controlesDocument({.typeDocument = 171, .codeTiers = "C001", .lignes = uneLigne}),
       {}},
      {"90 et 170 : un fournisseur",
       controlesDocument({.typeDocument = 90, .codeTiers = "C001", .lignes = uneLigne}),
       {{"FOURNISSEUR_INCONNU", "Le fournisseur \"C001\" n'existe pas dans SAGE."}}},
      {"170",
       controlesDocument({.typeDocument = 170, .codeTiers = "F001", .lignes = uneLigne}),
       {}},
      {"tiers vide jamais cherché",
       controlesDocument({.typeDocument = 10, .lignes = uneLigne}),
       {},
       {{{"espece", "FactoryClient"}, {"membre", "ExistNumero"}, {"echec", "x"}}}},
      {"recherche du fournisseur en échec",
       controlesDocument({.typeDocument = 120, .codeTiers = "F001", .lignes = uneLigne}),
       {{"SAGE_FOURNISSEUR", "ExistNumero(): " + refus("Occupé.")}},
       {{{"espece", "FactoryFournisseur"}, {"membre", "ExistNumero"}, {"echec", "Occupé."}}}},
      {"lignes numérotées depuis 1",
       controlesDocument({.typeDocument = 10,
                          .lignes = {{.article = "ART01", .quantite = 1},
                                     {.article = "", .quantite = 0},
                                     {.article = "ART99", .quantite = 0}}}),
       {{"ARTICLE_MANQUANT", "Ligne 2 : le code article est obligatoire."},
        {"QUANTITE_INVALIDE", "Ligne 3 (ART99) : la quantité doit être strictement positive."},
        {"ARTICLE_INCONNU", "Ligne 3 : l'article \"ART99\" n'existe pas dans SAGE."}}},
  });
}

// The name must match one of the four words exactly, so "Facturer" is refused for its capital. The
// source document's number only has to be present: without a connection, nothing can look it up.
TEST(ControlesTransformation, NomsSensiblesALaCasseEtPieceObligatoire) {
  using model::DocumentTransformRequeteDTO;
  const struct {
    DocumentTransformRequeteDTO d;
    std::vector<Attendue> attendues;
  } cas[] = {
      {{.pieceSource = "BC1", .transformation = "facturer"}, {}},
      {{.pieceSource = "BC1", .transformation = "Facturer"},
       {{"TRANSFORMATION_INCONNUE", "Transformation \"Facturer\" non supportée (attendu "
                                    "commander/preparer/livrer/facturer)."}}},
      {{},
       {{"TRANSFORMATION_MANQUANTE",
         "Le type de transformation est obligatoire (commander/preparer/livrer/facturer)."},
        {"PIECE_SOURCE_MANQUANTE", "Le numéro de pièce source est obligatoire."}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.d.transformation);
    EXPECT_EQ(attendues(DocumentTransform(c.d)), c.attendues);
  }
}

TEST_F(ControlesDocuments, DocumentsInternes) {
  auto interne = [](model::DocumentInterneRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return DocumentInterne(conn, d); };
  };
  // Types 1 to 6 are accepted, so 0 and 7 test the values just outside, and 6 and 1 draw no type
  // error. A bad type doesn't stop the customer and the lines from being checked. Unlike the
  // partner of a document above, an empty customer is an error here.
  verifier({
      {"type 0, client vide, aucune ligne",
       interne({.type = 0}),
       {{"TYPE_INTERNE_INVALIDE", "Type 0 non supporté (attendu 1 à 6)."},
        {"CLIENT_MANQUANT", "Le code client est obligatoire."},
        {"LIGNES_VIDES", "Le document doit contenir au moins une ligne."}}},
      {"type 7, client inconnu",
       interne({.type = 7, .client = "C999", .lignes = {{"ART01", 1}}}),
       {{"TYPE_INTERNE_INVALIDE", "Type 7 non supporté (attendu 1 à 6)."},
        {"CLIENT_INCONNU", "Le client \"C999\" n'existe pas dans SAGE."}}},
      {"type 6 et une ligne à quantité nulle",
       interne({.type = 6, .client = "C001", .lignes = {{"ART01", 0}}}),
       {{"QUANTITE_INVALIDE", "Ligne 1 (ART01) : la quantité doit être strictement positive."}}},
      {"recherche du client en échec",
       interne({.type = 1, .client = "C001", .lignes = {{"ART01", 1}}}),
       {{"SAGE_CLIENT", "ExistNumero(): " + refus("Occupé.")}},
       {{{"espece", "FactoryClient"}, {"membre", "ExistNumero"}, {"echec", "Occupé."}}}},
  });
}

} // namespace
} // namespace vandrake::validate
