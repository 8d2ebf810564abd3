// A preparation or an order turned into the next manufacturing document against the stand-in:
// the lines the new document gets, what is copied from the source, the source removed, the
// cost recalculation for a receipt only, the move of an order's lines that never loses one, and
// every step's failure.
#include "sageom/gescom/fabrication.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/tests/societe_fabrication.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::FabricationTransformerRequeteDTO;

// The order's lines in the starting company. Cases that must stop before anything moves expect
// exactly this list again.
const Json lignesDeLOrdre = Json::parse(R"([["ART01", 1.0], ["PLATEAU", 2.0], ["PIED", 4.0]])");

class TransformationFabrication : public essai::AvecSocieteFabrication {};

TEST_F(TransformationFabrication, UnOrdreDevientUnBonAvecSesLignesInversees) {
  // The requested line has an unknown article and a negative quantity. Success shows that an order
  // moves its own lines and ignores those of the request.
  model::Reponse r =
      TransformerFabrication(conn(), {.transformation = "ofVersBf",
                                      .pieceSource = "OF00001",
                                      .lignes = {{.article = "INCONNU", .quantite = -1}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // A transformation returns the new number in identifiant and leaves piece empty, the reverse of
  // a creation.
  EXPECT_EQ(r.identifiant, "BF00001");
  EXPECT_TRUE(r.piece.empty());
  EXPECT_TRUE(r.message.empty());
  // Lines are moved from the last to the first: PIED, third in the order, is added first and ART01
  // last.
  EXPECT_EQ(lignes("240:BF00001"),
            Json::parse(R"([["PIED", 4.0], ["PLATEAU", 2.0], ["ART01", 1.0]])"));
  // The source header goes once its lines have moved, so nothing is left under its number.
  EXPECT_TRUE(document("230:OF00001").is_null());
  EXPECT_EQ(lignes("230:OF00001"), Json::array());
  // The order's reference is empty: none is set.
  EXPECT_EQ(document("240:BF00001")["DO_Ref"], "");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(TransformationFabrication, UnePreparationDevientUnBonAvecLesLignesDeLaDemande) {
  // Five calls of InfoLibre.Item: three reads, two writes; position 2 is empty, never written.
  faute({{"espece", "InfoLibre"}, {"membre", "Item"}, {"apres", 5}, {"echec", "Sixième appel."}});
  model::Reponse r =
      TransformerFabrication(conn(), {.transformation = "pfVersBf",
                                      .pieceSource = "PF00001",
                                      .lignes = {{.article = "PIED", .quantite = 8}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "BF00001");
  // For a preparation the lines come from the request. Its own lines are not carried over and
  // disappear with it.
  EXPECT_EQ(lignes("240:BF00001"), Json::parse(R"([["PIED", 8.0]])"));
  EXPECT_TRUE(document("220:PF00001").is_null());
  EXPECT_EQ(lignes("220:PF00001"), Json::array());
  const Json bon = document("240:BF00001");
  EXPECT_EQ(bon["DO_Ref"], "REF-PF");
  EXPECT_EQ(bon["DO_DateFabrication"], "2024-05-02 08:30:00");
  // Only the two filled fields reach the receipt; the empty one in position 2 leaves no entry.
  EXPECT_EQ(bon["infoLibres"], Json::parse(R"({"Atelier": "A3", "Lot": 12.0})"));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(TransformationFabrication, UnePreparationDevientUnOrdre) {
  model::Reponse r = TransformerFabrication(
      conn(),
      {.transformation = "pfVersOf",
       .pieceSource = "PF00001",
       .lignes = {{.article = "PLATEAU", .quantite = 1}, {.article = "PIED", .quantite = 4}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "OF00002");
  // Requested lines keep their order; only lines moved out of an order are reversed.
  EXPECT_EQ(lignes("230:OF00002"), Json::parse(R"([["PLATEAU", 1.0], ["PIED", 4.0]])"));
  EXPECT_TRUE(document("220:PF00001").is_null());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(TransformationFabrication, SeulsLesBonsRecalculentLeCout) {
  const struct {
    const char* transformation;
    const char* source;
    bool recalcul;
  } cas[] = {
      {"pfVersOf", "PF00001", false}, {"pfVersBf", "PF00001", true}, {"ofVersBf", "OF00001", true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.transformation);
    rouvrir();
    controle_.effacerFautes();
    // Creating the recalculation is refused in every round, so the result shows whether it was
    // asked for: pfVersOf succeeds because it never tries, and both receipts fail.
    faute({{"espece", "ApplicationCial"},
           {"membre", "CreateProcess_RecalculPrixCompose"},
           {"echec", "Refusé."}});
    // The requested line matters only to the two preparations; ofVersBf takes the order's own
    // lines.
    model::Reponse r =
        TransformerFabrication(conn(), {.transformation = c.transformation,
                                        .pieceSource = c.source,
                                        .lignes = {{.article = "ART01", .quantite = 1}}});
    if (c.recalcul) {
      ASSERT_EQ(r.erreurs.size(), 1u);
      EXPECT_EQ(r.erreurs[0].code, "SAGE_RECALCUL_CMUP");
    } else {
      EXPECT_TRUE(r.ok) << r.erreurs.at(0).message;
    }
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(TransformationFabrication, LesChampsSimplesIllisiblesSontIgnores) {
  // The rules add up, so both fields are refused during the same transformation.
  for (const char* membre : {"DO_Ref", "DO_DateFabrication"}) {
    faute({{"espece", "DocumentStock"}, {"membre", membre}, {"echec", "Refusé."}});
  }
  model::Reponse r =
      TransformerFabrication(conn(), {.transformation = "pfVersOf",
                                      .pieceSource = "PF00001",
                                      .lignes = {{.article = "ART01", .quantite = 1}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The preparation's reference is REF-PF, but it could not be read, so the order is made without
  // one. In a creation, a refused DO_Ref is an error instead.
  EXPECT_EQ(document("230:OF00002")["DO_Ref"], "");
  EXPECT_TRUE(seulesApplications());
}

// The order's lines as they stand once the move has stopped.
struct Deplacement {
  const char* nom;
  // Passed as it is to faute() before the transformation.
  Json regle;
  // The text without its ending; the test adds the mention of the stored document when bonCree is
  // true.
  std::string message;
  Json ordre;          // the order's lines left
  Json bon;            // the receipt's lines
  bool bonCree = true; // the receipt exists (its lines are read once it does)
};

TEST_F(TransformationFabrication, UnDeplacementInterrompuNePerdAucuneLigne) {
  // Each line is added to the receipt before it is removed from the order, so an interruption can
  // duplicate a line but not lose it. Case 1: PIED has moved and PLATEAU cannot be added, so it
  // stays in the order. Case 2: PLATEAU is added but its removal is refused, so both sides hold
  // it.
  const Deplacement cas[] = {
      {"second ajout refusé",
       {{"espece", "DocumentLigne"}, {"membre", "WriteDefault"}, {"apres", 1}, {"echec", "Plein."}},
       "ajout de la ligne déplacée 2: WriteDefault(): " + essai::refus("Plein."),
       Json::parse(R"([["ART01", 1.0], ["PLATEAU", 2.0]])"),
       Json::parse(R"([["PIED", 4.0]])")},
      {"seconde suppression refusée: la ligne est des deux côtés",
       {{"espece", "DocumentLigne"}, {"membre", "Remove"}, {"apres", 1}, {"echec", "Verrou."}},
       "suppression de la ligne 2: Remove(): " + essai::refus("Verrou."),
       Json::parse(R"([["ART01", 1.0], ["PLATEAU", 2.0]])"),
       Json::parse(R"([["PIED", 4.0], ["PLATEAU", 2.0]])")},
      {"une quantité illisible arrête tout avant le premier déplacement",
       {{"espece", "DocumentLigne"}, {"membre", "DL_Qte"}, {"apres", 2}, {"echec", "Illisible."}},
       "lecture DL_Qte de la ligne 1: lecture DL_Qte: " + essai::refus("Illisible."),
       lignesDeLOrdre,
       Json::array(),
       false},
      {"une quantité qui n'est pas un nombre ne compte pas pour 0",
       {{"espece", "DocumentLigne"},
        {"membre", "DL_Qte"},
        {"reponse", {{"type", "texte"}, {"valeur", "2"}}}},
       "lecture DL_Qte de la ligne 3: valeur non numérique (texte)",
       lignesDeLOrdre,
       Json::array(),
       false},
  };
  for (const Deplacement& c : cas) {
    SCOPED_TRACE(c.nom);
    rouvrir();
    controle_.effacerFautes();
    faute(c.regle);
    // No lines are given: an order needs none from the request.
    model::Reponse r =
        TransformerFabrication(conn(), {.transformation = "ofVersBf", .pieceSource = "OF00001"});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, "SAGE_DEPLACEMENT_LIGNES");
    // Once the receipt is stored, the failure says so and names it.
    EXPECT_EQ(r.erreurs[0].message, c.message + (c.bonCree ? mentions::document : ""));
    EXPECT_EQ(r.identifiant, c.bonCree ? "BF00001" : "");
    EXPECT_EQ(lignes("230:OF00001"), c.ordre);
    EXPECT_EQ(lignes("240:BF00001"), c.bon);
    // The order's header is removed only after the whole move, so it is there in every case.
    EXPECT_FALSE(document("230:OF00001").is_null());
    // One side tests for absence and the other for creation, hence the negation.
    EXPECT_EQ(document("240:BF00001").is_null(), !c.bonCree);
    EXPECT_TRUE(seulesApplications());
  }
}

class LigneSansArticle : public essai::AvecSocieteFabrication {
protected:
  // Replaces the starting company for this fixture only. The change is made on a copy of the usual
  // data.
  Json societe() const override {
    Json s = essai::societeFabrication();
    // The index runs over the lines of the whole company, starting at 0, not over those of the
    // order. Entry 2 is the order's second line, as the expected message shows.
    s["gescom"]["lignes"][2]["AR_Ref"] = "";
    return s;
  }
};

TEST_F(LigneSansArticle, ArreteLeDeplacementAvantToutChangement) {
  model::Reponse r =
      TransformerFabrication(conn(), {.transformation = "ofVersBf", .pieceSource = "OF00001"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_DEPLACEMENT_LIGNES");
  EXPECT_EQ(r.erreurs[0].message,
            "lecture Article de la ligne 2: propriété Article lisible mais vide");
  EXPECT_EQ(lignes("230:OF00001").size(), 3u);
  EXPECT_TRUE(document("240:BF00001").is_null());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(TransformationFabrication, ChaqueEtapeEchoueeDonneSonCode) {
  // Rows follow the order of the steps. The source survives each failure up to its own removal;
  // only the recalculation and the final read of the piece come later. The second Write follows
  // the copy of the fields and has its own code, SAGE_WRITE_INFOLIBRE. When the removal is
  // refused, the source and the new receipt both exist.
  const struct {
    const char* code;
    const char* transformation;
    const char* espece;
    const char* membre;
    int apres;
    // True when the source document must still be found after the failure.
    bool sourceGardee;
    bool nomme; // the new document is stored and named by the failure
  } cas[] = {
      {"SAGE_DOCUMENT_SOURCE", "ofVersBf", "FactoryDocumentStock", "ReadPiece", 0, true, false},
      // The source lookup reads the factory first.
      {"SAGE_FACTORY_DOCUMENT_STOCK", "ofVersBf", "ApplicationCial", "FactoryDocumentStock", 1,
       true, false},
      {"SAGE_CREATE_TYPE", "ofVersBf", "FactoryDocumentStock", "CreateType", 0, true, false},
      {"SAGE_WRITE", "ofVersBf", "DocumentStock", "Write", 0, true, false},
      {"SAGE_READ", "ofVersBf", "DocumentStock", "Read", 0, true, true},
      {"SAGE_COPIE_INFOLIBRE", "pfVersBf", "InfoLibre", "Item", 0, true, true},
      {"SAGE_WRITE_INFOLIBRE", "ofVersBf", "DocumentStock", "Write", 1, true, true},
      // The order's lines are read before the receipt is made.
      {"SAGE_DEPLACEMENT_LIGNES", "ofVersBf", "DocumentStock", "FactoryDocumentLigne", 0, true,
       false},
      {"SAGE_ARTICLE", "pfVersBf", "FactoryArticle", "ReadReference", 0, true, true},
      {"SAGE_LIGNE", "pfVersBf", "DocumentLigne", "WriteDefault", 0, true, true},
      {"SAGE_SUPPRESSION_SOURCE", "ofVersBf", "DocumentStock", "Remove", 0, true, true},
      {"SAGE_RECALCUL_CMUP", "pfVersBf", "ProcessRecalculPrixCompose", "@creation", 0, false, true},
      // Every read of the piece fails: there is nothing to name it by.
      {"SAGE_DO_PIECE", "ofVersBf", "DocumentStock", "DO_Piece", 0, false, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.code) + " " + c.membre);
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
    const bool ordre = std::string_view(c.transformation) == "ofVersBf";
    // The same line is passed for both kinds of source. It is needed for the SAGE_ARTICLE and
    // SAGE_LIGNE rows, which start from a preparation, and ignored for an order.
    model::Reponse r =
        TransformerFabrication(conn(), {.transformation = c.transformation,
                                        .pieceSource = ordre ? "OF00001" : "PF00001",
                                        .lignes = {{.article = "PIED", .quantite = 2}}});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    // The source is looked up under its own type, 230 or 220, and its presence is compared with
    // the row's flag.
    EXPECT_EQ(!document(ordre ? "230:OF00001" : "220:PF00001").is_null(), c.sourceGardee);
    EXPECT_EQ(!r.identifiant.empty(), c.nomme) << r.identifiant;
    if (c.nomme) {
      // The 240 prefix fits every row, since each transformation in the table makes a receipt. A
      // row that made an order would need 230.
      EXPECT_FALSE(document("240:" + r.identifiant).is_null());
      EXPECT_TRUE(r.erreurs[0].message.ends_with(mentions::document));
    }
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(TransformationFabrication, UneTransformationInconnueOuUneSourceAbsente) {
  // The name must match exactly: "ofversbf" differs from "ofVersBf" only by case and is refused.
  model::Reponse r =
      TransformerFabrication(conn(), {.transformation = "ofversbf", .pieceSource = "OF00001"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "FABRICATION_TYPE_INCONNU");
  EXPECT_EQ(r.erreurs[0].message,
            "transformation \"ofversbf\" non supportée (attendu pfVersOf/pfVersBf/ofVersBf)");

  // A preparation's piece is not an order's.
  r = TransformerFabrication(conn(), {.transformation = "ofVersBf", .pieceSource = "PF00001"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_DOCUMENT_SOURCE");
  // The two starting documents, PF00001 and OF00001, are still the only ones: neither refusal
  // created or removed anything.
  EXPECT_EQ(table("documents", "gescom").size(), 2u);
  EXPECT_TRUE(seulesApplications());
}

} // namespace
} // namespace vandrake::sageom::gescom
