// Sales and purchase documents against the stand-in: header and lines read back from the
// company, free fields typed, the third party by type, Sage's refusals, and every step's
// failure with what it leaves stored.
#include "sageom/gescom/document.h"
#include "sageom/gescom/tests/societe_documents.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::DocumentLigneDTO;
using model::DocumentRequeteDTO;

// A free value of text kind. What it becomes in Sage depends on the field that receives it, as the
// typed fields test shows.
json::Libre texte(std::string t) {
  return {.sorte = json::Valeur::Sorte::texte, .texte = std::move(t)};
}

// A number travels as its literal, held in the same texte member as a text; only sorte tells the
// two apart.
json::Libre nombre(std::string litteral) {
  return {.sorte = json::Valeur::Sorte::nombre, .texte = std::move(litteral)};
}

class Documents : public essai::AvecSocieteDocuments {
protected:
  // The two lines differ on purpose: the first sets a price and a depot, the second neither, so
  // one order covers both the given values and the defaults. Tests change this copy freely.
  static DocumentRequeteDTO commande() {
    return {.typeDocument = 10,
            .reference = "CMD-42",
            .codeTiers = "C001",
            .date = "2024-03-15",
            .dateLivraison = "2024-03-20",
            .lignes = {{.article = "ART01", .quantite = 2, .prixVente = 50, .depotId = 2},
                       {.article = "ART01", .quantite = 1}}};
  }
};

TEST_F(Documents, UneCommandeEcriteAvecSesLignes) {
  DocumentRequeteDTO d = commande();
  d.lignes[0].numeroSerie = "LOT-7";
  d.lignes[0].datePeremption = "2025-12-31";
  d.lignes[0].designation = "Chaise rouge";
  model::Reponse r = CreerDocument(conn(), d);
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The request holds no piece number; this one is assigned by the company and returned in piece,
  // while identifiant and message stay empty.
  EXPECT_EQ(r.piece, "BC00003");
  EXPECT_TRUE(r.identifiant.empty());
  EXPECT_TRUE(r.message.empty());
  const Json entete = document(10, "BC00003");
  EXPECT_EQ(entete["DO_Ref"], "CMD-42");
  EXPECT_EQ(entete["CT_Num"], "C001");
  EXPECT_EQ(entete["DO_Date"], "2024-03-15 00:00:00");
  EXPECT_EQ(entete["DO_DateLivr"], "2024-03-20 00:00:00");
  // Lines are looked up by type and piece together; the size is asserted first because both
  // entries are indexed below.
  const std::vector<Json> l = lignes(10, "BC00003");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0]["AR_Ref"], "ART01");
  EXPECT_EQ(l[0]["DL_Qte"], 2.0);
  EXPECT_EQ(l[0]["DL_PrixUnitaire"], 50.0);
  EXPECT_EQ(l[0]["DE_No"], 2);
  EXPECT_EQ(l[0]["LS_NoSerie"], "LOT-7");
  EXPECT_EQ(l[0]["LS_Peremption"], "2025-12-31 00:00:00");
  EXPECT_EQ(l[0]["DL_Design"], "Chaise rouge");
  // Price 0 and depot 0 set nothing: the item's price stays, no depot.
  EXPECT_EQ(l[1]["DL_PrixUnitaire"], 45.0);
  EXPECT_EQ(l[1]["DE_No"], 0);
  EXPECT_EQ(l[1]["DL_Design"], "Chaise");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Documents, LaReferenceVideEtLeTiersVideNeSontPasPoses) {
  // Neither SetDefault… is called: both would fail.
  for (const char* membre : {"SetDefaultClient", "SetDefaultFournisseur", "DO_Ref"}) {
    faute({{"espece", "DocumentVente"}, {"membre", membre}, {"echec", "Interdit."}});
  }
  // Succeeds only if none of the three rigged members is touched; the empty strings read back then
  // confirm that nothing else filled them.
  model::Reponse r =
      CreerDocument(conn(), {.typeDocument = 0, .lignes = {{.article = "ART01", .quantite = 1}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  const Json entete = document(0, r.piece);
  EXPECT_EQ(entete["CT_Num"], "");
  EXPECT_EQ(entete["DO_Ref"], "");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Documents, UnAchatPrendLeFournisseurEtSonPrixDAchat) {
  // The line gives no price. For a purchase the item's purchase price of 20 is taken, where the
  // sales order above got 45 for the same item.
  model::Reponse r = CreerDocument(
      conn(),
      {.typeDocument = 120, .codeTiers = "F001", .lignes = {{.article = "ART01", .quantite = 5}}});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(document(120, r.piece)["CT_Num"], "F001");
  EXPECT_EQ(lignes(120, r.piece).at(0)["DL_PrixUnitaire"], 20.0);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Documents, LeTiersEstChercheCommeFournisseurOuClientSelonLeType) {
  // The two sides of each bound: types 90 to 170 look the third party up among the suppliers, 89
  // and 171 among the customers. X999 exists in neither list, so the error code tells which one
  // was searched.
  const struct {
    int type;
    const char* code;
  } cas[] = {{89, "SAGE_CLIENT"},
             {90, "SAGE_FOURNISSEUR"},
             {170, "SAGE_FOURNISSEUR"},
             {171, "SAGE_CLIENT"}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.type);
    model::Reponse r = CreerDocument(conn(), {.typeDocument = c.type,
                                              .codeTiers = "X999",
                                              .lignes = {{.article = "ART01", .quantite = 1}}});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Documents, LesChampsLibresDesLignesSontTypes) {
  DocumentRequeteDTO d = commande();
  // The receiving field decides the type: "12,50" with a decimal comma is stored as the number
  // 12.5, "2024-05-01" as a date at midnight, and "Fragile" stays a text.
  d.lignes[0].infoLibres = {
      {"Remise", texte("12,50")}, {"Note", texte("Fragile")}, {"Livraison", texte("2024-05-01")}};
  // A number literal is accepted as well, "3" giving 3.0. A default Libre sets nothing: Note is
  // absent from the stored line, not empty.
  d.lignes[1].infoLibres = {{"Remise", nombre("3")}, {"Note", json::Libre{}}};
  model::Reponse r = CreerDocument(conn(), d);
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  const std::vector<Json> l = lignes(10, r.piece);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0]["infoLibres"],
            Json({{"Remise", 12.5}, {"Note", "Fragile"}, {"Livraison", "2024-05-01 00:00:00"}}));
  EXPECT_EQ(l[1]["infoLibres"], Json({{"Remise", 3.0}}));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Documents, UnChampLibreRefuseArreteAvantLeTraitement) {
  // Two kinds of refusal: a text too long for the field is turned down by Sage, whose message is
  // quoted; an object is turned down by the code itself, so no Sage refusal appears. Lines are
  // counted from 1 in the message: lignes[1] is "ligne 2".
  const struct {
    const char* nom;
    json::Libre valeur;
    std::string message;
  } cas[] = {
      {"trop long", texte("Beaucoup trop long"),
       "ligne 2 (ART01): info libre \"Note\": InfoLibre[Note] = Beaucoup trop long: " +
           essai::refus("Valeur incompatible avec le champ libre Note.")},
      {"objet", json::Libre{.sorte = json::Valeur::Sorte::objet},
       "ligne 2 (ART01): info libre \"Note\": InfoLibre[Note]: valeur de type objet non prise "
       "en charge"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DocumentRequeteDTO d = commande();
    // Set on the second line, so the first has already been added when the refusal comes.
    d.lignes[1].infoLibres = {{"Note", c.valeur}};
    model::Reponse r = CreerDocument(conn(), d);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, "SAGE_LIGNE");
    EXPECT_EQ(r.erreurs[0].message, c.message);
    EXPECT_TRUE(lignes(10, "BC00003").empty());
    EXPECT_TRUE(document(10, "BC00003").is_null());
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Documents, UnTraitementRefuseRepondLesErreursDeSage) {
  // Here CanProcess answers no and lists its reasons, which is different from the call itself
  // failing, reported as SAGE_CANPROCESS in the table below. Each reason becomes an error of its
  // own, in order, with Sage's number as a text code: -5 gives "-5".
  faute({{"espece", "ProcessDocument"},
         {"membre", "CanProcess"},
         {"erreurs",
          {{{"code", -5}, {"texte", "Stock insuffisant."}},
           {{"code", 12}, {"texte", "Tiers en sommeil."}}}}});
  model::Reponse r = CreerDocument(conn(), commande());
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.erreurs.size(), 2u);
  EXPECT_EQ(r.erreurs[0].code, "-5");
  EXPECT_EQ(r.erreurs[0].message, "Stock insuffisant.");
  EXPECT_EQ(r.erreurs[1].code, "12");
  EXPECT_EQ(r.erreurs[1].message, "Tiers en sommeil.");
  EXPECT_TRUE(r.piece.empty());
  EXPECT_TRUE(document(10, "BC00003").is_null());

  // The stand-in's own refusal: a depot that does not exist.
  controle_.effacerFautes();
  // The same path without a rigged member: the depot is accepted when the line is filled and only
  // refused at the check before processing, so the code is Sage's 3 and not SAGE_LIGNE.
  DocumentRequeteDTO d = commande();
  d.lignes[1].depotId = 9;
  r = CreerDocument(conn(), d);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "3");
  EXPECT_EQ(r.erreurs[0].message, "Le dépôt 9 n'existe pas.");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Documents, ChaqueEtapeEchoueeDonneSonCode) {
  struct Cas {
    const char* code;
    const char* espece;
    const char* membre;
    int type = 10; // 120: a purchase from F001
    // True for the last row alone: the document has been processed and only the reading of its
    // number fails, so it exists while the caller gets no piece.
    bool enregistre = false;
    bool ligne = false; // the message names the line
  };
  // The SAGE_LIGNE row breaks DE_No, which is reached because the first line of commande() names
  // depot 2; a depot of 0 is never set.
  const Cas cas[] = {
      {"SAGE_CREATE_PROCESS", "ApplicationCial", "CreateProcess_Document"},
      {"SAGE_DOCUMENT", "ProcessDocument", "Document"},
      {"SAGE_DO_REF", "DocumentVente", "DO_Ref"},
      {"SAGE_CLIENT", "FactoryClient", "ReadNumero"},
      {"SAGE_SET_CLIENT", "DocumentVente", "SetDefaultClient"},
      {"SAGE_FOURNISSEUR", "FactoryFournisseur", "ReadNumero", 120},
      {"SAGE_SET_FOURNISSEUR", "DocumentVente", "SetDefaultFournisseur", 120},
      {"SAGE_DO_DATE", "DocumentVente", "DO_Date"},
      {"SAGE_DATE_LIVR", "DocumentVente", "DO_DateLivr"},
      {"SAGE_ARTICLE", "FactoryArticle", "ReadReference", 10, false, true},
      {"SAGE_ADD_ARTICLE", "ProcessDocument", "AddArticle", 10, false, true},
      {"SAGE_LIGNE", "DocumentLigne", "DE_No", 10, false, true},
      {"SAGE_CANPROCESS", "ProcessDocument", "CanProcess"},
      {"SAGE_PROCESS", "ProcessDocument", "Process"},
      {"SAGE_DO_PIECE", "DocumentVente", "DO_Piece", 10, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code);
    // Starts each row from the same company, so that the piece numbers expected below hold
    // whatever an earlier row did.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    DocumentRequeteDTO d = commande();
    d.typeDocument = c.type;
    // The third party must suit the type, or a purchase would stop at the supplier lookup before
    // reaching SetDefaultFournisseur.
    d.codeTiers = c.type == 120 ? "F001" : "C001";
    model::Reponse r = CreerDocument(conn(), d);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    EXPECT_EQ(r.erreurs[0].message.starts_with("ligne 1 (ART01): "), c.ligne)
        << r.erreurs[0].message;
    EXPECT_TRUE(r.piece.empty());
    // Looked up under the number the document would have received, which follows another pattern
    // for type 120, so a document stored by mistake would be found.
    EXPECT_EQ(!document(c.type, c.type == 120 ? "P120-00001" : "BC00003").is_null(), c.enregistre);
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
