// Depot transfers against the stand-in: quantities moved between depots and locations and read
// back from the company, a line refused after the earlier ones were placed, Sage's own refusals
// answered as they are, and every step's failure.
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/tests/societe_commerciale.h"
#include "sageom/gescom/transfert.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using essai::refus;
using model::TransfertDepotLigneDTO;
using model::TransfertDepotRequeteDTO;

// ART01: 10 in the north depot, 6 of them in its location A1 (DP_No 1); ART02: 5 in the north
// depot. The south depot has the location B1 (DP_No 2). Locations are managed.
class Transferts : public essai::AvecSocieteCommerciale {
protected:
  // Builds on the base company, adds ART02 and replaces the stock rows. The option is read from
  // emplacementsGeres_ at the time of the call, so a new value takes effect only when the company
  // is opened again.
  Json societe() const override {
    Json s = AvecSocieteCommerciale::societe();
    s["gescom"]["articles"].push_back(
        {{"AR_Ref", "ART02"}, {"AR_Design", "Table"}, {"FA_CodeFamille", "FAM00"}});
    // A depot row is the total for the depot and includes its locations: of the 10 ART01 in the
    // north, 6 are in A1 and 4 are in no location.
    s["gescom"]["stocks"] = Json::parse(R"([
      {"AR_Ref": "ART01", "DE_No": 1, "AS_QteSto": 10.0},
      {"AR_Ref": "ART01", "DE_No": 1, "DP_No": 1, "AS_QteSto": 6.0},
      {"AR_Ref": "ART02", "DE_No": 1, "AS_QteSto": 5.0}
    ])");
    s["options"] = {{"gestionEmplacements", emplacementsGeres_}};
    return s;
  }

  // The quantity of the item in the depot (or in one of its locations); null when none.
  Json stock(std::string_view article, int depot, std::optional<int> emplacement = {}) const {
    // Without a location only rows lacking DP_No match, otherwise a location's share could be
    // taken for the depot's total. With one, a row lacking DP_No yields null, which equals no
    // number. At the start, stock("ART01", 1) is 10 and stock("ART01", 1, 1) is 6.
    for (const Json& s : table("stocks", "gescom")) {
      if (s["AR_Ref"] == article && s["DE_No"] == depot &&
          (emplacement ? s.value("DP_No", Json()) == *emplacement : !s.contains("DP_No"))) {
        return s["AS_QteSto"];
      }
    }
    return nullptr;
  }

  Json lignes() const { return table("lignes", "gescom"); }

  // Must be set before rouvrir(), which is when the company is built from it.
  bool emplacementsGeres_ = true;
};

// Request from the north depot to the south one with an empty reference; tests that need a
// reference set it afterwards.
TransfertDepotRequeteDTO transfert(std::vector<TransfertDepotLigneDTO> lignes) {
  return {.depotOrigine = "Entrepôt Nord",
          .depotDestination = "Entrepôt Sud",
          .reference = "",
          .lignes = std::move(lignes)};
}

TEST_F(Transferts, LesQuantitesPassentDUnDepotEtDUnEmplacementALAutre) {
  // The three lines cover both locations given, none given, and only the destination given, with
  // ART01 appearing twice so that its movements add up.
  TransfertDepotRequeteDTO d = transfert({
      {.article = "ART01",
       .quantite = 4,
       .emplacementOrigine = "A1",
       .emplacementDestination = "B1"},
      {.article = "ART02", .quantite = 2},
      {.article = "ART01", .quantite = 1, .emplacementDestination = "B1"},
  });
  d.reference = "Réassort 20245 été"; // 21 bytes; the second é would cross byte 17
  model::Reponse r = TransfertDepot(conn(), d);
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.piece, "P210-00001");
  EXPECT_TRUE(r.identifiant.empty());
  EXPECT_TRUE(r.message.empty());

  const Json documents = table("documents", "gescom");
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0]["DO_Type"], 210);
  EXPECT_EQ(documents[0]["DO_Piece"], "P210-00001");
  // The é of "été" takes bytes 17 and 18, so a cut at 17 would keep half a character. It is
  // dropped whole, leaving 16 bytes, and the trailing space is kept.
  EXPECT_EQ(documents[0]["DO_Ref"], "Réassort 20245 ");
  EXPECT_EQ(documents[0]["DE_No"], 1);
  EXPECT_EQ(documents[0]["DE_NoDest"], 2);
  ASSERT_EQ(lignes().size(), 3u);
  EXPECT_EQ(lignes()[1]["AR_Ref"], "ART02");
  EXPECT_EQ(lignes()[1]["DL_Qte"], 2.0);

  // ART01 leaves the north depot twice: 10 - 4 - 1 = 5.
  EXPECT_EQ(stock("ART01", 1), 5.0);
  // Only the first line names A1 as its origin, hence 6 - 4 = 2.
  EXPECT_EQ(stock("ART01", 1, 1), 2.0); // the third line left A1 alone
  EXPECT_EQ(stock("ART01", 2), 5.0);
  // Both ART01 lines name B1, so 4 + 1 = 5 there, the same as the south depot's total.
  EXPECT_EQ(stock("ART01", 2, 2), 5.0);
  EXPECT_EQ(stock("ART02", 1), 3.0);
  EXPECT_EQ(stock("ART02", 2), 2.0);
  // The ART02 line names no location, so its 2 units count for the depot only and no row appears
  // for B1.
  EXPECT_TRUE(stock("ART02", 2, 2).is_null());
  EXPECT_TRUE(seulesApplications());
}

// A location is looked up inside the depot it belongs to, the origin or the destination, so a code
// that exists only in the other depot is refused.
TEST_F(Transferts, UnEmplacementAbsentDeSonDepotArreteSaLigneApresLesPrecedentes) {
  const struct {
    TransfertDepotLigneDTO ligne;
    const char* code;
    const char* debut;
  } cas[] = {
      // B1 is a location of the south depot only, A1 of the north one only.
      {{.article = "ART02", .quantite = 1, .emplacementOrigine = "B1"},
       "SAGE_EMPLACEMENT_ORIGINE",
       "ligne 2: ReadCode(): "},
      {{.article = "ART02", .quantite = 1, .emplacementDestination = "A1"},
       "SAGE_EMPLACEMENT_DESTINATION",
       "ligne 2: ReadCode(): "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    rouvrir();
    // The faulty line sits between two valid ones, to show that the first is kept and the third is
    // not tried. No fault is set: the refusal comes from the lookup itself.
    model::Reponse r = TransfertDepot(conn(), transfert({{.article = "ART01", .quantite = 3},
                                                         c.ligne,
                                                         {.article = "ART02", .quantite = 1}}));
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    ASSERT_EQ(lignes().size(), 1u);
    EXPECT_EQ(stock("ART01", 2), 3.0);
    EXPECT_EQ(stock("ART02", 1), 5.0);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Transferts, UneLigneRefuseeParSageRepondSaListeTelleQuelle) {
  // Cases without regles are refused because of the company's own data; the last one forces a list
  // of two errors on CanProcess. Its "apres" of 1 lets the first line pass, so that the second is
  // the one refused.
  const struct {
    std::string nom;
    bool emplacementsGeres;
    TransfertDepotLigneDTO ligne;
    std::vector<Json> regles;
    // Codes and texts are Sage's own, the numbers turned into strings: -5 becomes "-5". The
    // available quantities count the first line: ART02 starts at 5 and that line takes 1, which
    // leaves 4. For A1 the limit is its 6, even though the depot holds 10.
    std::vector<model::Erreur> attendues;
  } cas[] = {
      {"sortie au-delà du stock du dépôt",
       true,
       {.article = "ART02", .quantite = 6},
       {},
       {{"7", "Stock insuffisant pour l'article ART02 (4 disponible(s), 6 demandé(s))."}}},
      {"sortie au-delà du stock de l'emplacement",
       true,
       {.article = "ART01", .quantite = 7, .emplacementOrigine = "A1"},
       {},
       {{"7", "Stock insuffisant pour l'article ART01 (6 disponible(s), 7 demandé(s))."}}},
      {"emplacement sans l'option",
       false,
       {.article = "ART01", .quantite = 1, .emplacementDestination = "B1"},
       {},
       {{"5", "La gestion des emplacements n'est pas activée pour ce dossier."}}},
      {"deux erreurs de Sage",
       true,
       {.article = "ART01", .quantite = 1},
       {{{"espece", "ProcessDocTransferer"},
         {"membre", "CanProcess"},
         {"apres", 1},
         {"erreurs",
          {{{"code", -5}, {"texte", "Article en sommeil."}},
           {{"code", 12}, {"texte", "Dépôt verrouillé."}}}}}},
       {{"-5", "Article en sommeil."}, {"12", "Dépôt verrouillé."}}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // The order matters: the flag first, then the reopening that reads it, then the faults once
    // the old ones are cleared.
    emplacementsGeres_ = c.emplacementsGeres;
    rouvrir();
    controle_.effacerFautes();
    for (const Json& regle : c.regles) {
      faute(regle);
    }
    // The first line names no location, so it passes even in the case where locations are not
    // managed.
    model::Reponse r =
        TransfertDepot(conn(), transfert({{.article = "ART02", .quantite = 1}, c.ligne}));
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.erreurs.size(), c.attendues.size());
    // Sage's own list, the header being stored: its last error says so.
    for (std::size_t i = 0; i < c.attendues.size(); ++i) {
      EXPECT_EQ(r.erreurs[i].code, c.attendues[i].code);
      EXPECT_EQ(r.erreurs[i].message,
                c.attendues[i].message + (i + 1 == c.attendues.size() ? mentions::document : ""));
    }
    // The accepted first line stays stored with its stock moved; the refusal of the second does
    // not undo it.
    EXPECT_EQ(lignes().size(), 1u);
    EXPECT_EQ(stock("ART02", 2), 1.0);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Transferts, ChaqueEtapeEchoueeDonneSonCode) {
  struct Cas {
    const char* code;
    const char* espece;
    const char* membre;
    int apres;
    // Item steps are prefixed with the line and its reference, "ligne 2 (ART01): ", location steps
    // and Process with "ligne 2: " alone, and the remaining steps have no line prefix.
    const char* debut;
    bool entete; // the header is stored despite the failure
    std::size_t lignes;
  };
  const Cas cas[] = {
      {"SAGE_CREATE_PROCESS", "ApplicationCial", "CreateProcess_Document", 0,
       "CreateProcess_Document(): ", false, 0},
      {"SAGE_DOCUMENT", "ProcessTransfert", "Document", 0, "lecture Document: ", false, 0},
      {"SAGE_DO_REF", "DocumentStock", "DO_Ref", 0, "DO_Ref = R1: ", false, 0},
      {"SAGE_DEPOT_ORIGINE", "FactoryDepot", "ReadIntitule", 0, "ReadIntitule(): ", false, 0},
      {"SAGE_DEPOT_ORIGINE", "DocumentStock", "DepotOrigine", 0, "DepotOrigine = ", false, 0},
      {"SAGE_DEPOT_DESTINATION", "FactoryDepot", "ReadIntitule", 1, "ReadIntitule(): ", false, 0},
      {"SAGE_DEPOT_DESTINATION", "DocumentStock", "DepotDestination", 0,
       "DepotDestination = ", false, 0},
      {"SAGE_SET_DEFAULT_PIECE", "DocumentStock", "SetDefaultDO_Piece", 0,
       "SetDefaultDO_Piece(): ", false, 0},
      {"SAGE_WRITE", "DocumentStock", "WriteDefault", 0, "WriteDefault(): ", false, 0},
      {"SAGE_CREATE_PROCESS_TRANSFERER", "ApplicationCial", "CreateProcess_DocTransferer", 1,
       "CreateProcess_DocTransferer(): ", true, 1},
      {"SAGE_DOC_TRANSFERER_DOCUMENT", "ProcessDocTransferer", "Document", 1, "Document = ", true,
       1},
      {"SAGE_ARTICLE", "FactoryArticle", "ReadReference", 1,
       "ligne 2 (ART01): ReadReference(): ", true, 1},
      {"SAGE_SET_DEFAULT_ARTICLE", "ProcessDocTransferer", "SetDefaultArticle", 1,
       "ligne 2 (ART01): SetDefaultArticle(): ", true, 1},
      {"SAGE_EMPLACEMENT_ORIGINE", "FactoryDepotEmplacement", "ReadCode", 0,
       "ligne 2: ReadCode(): ", true, 1},
      {"SAGE_EMPLACEMENT_ORIGINE", "ProcessDocTransferer", "DepotEmplOrigine", 0,
       "ligne 2: DepotEmplOrigine = ", true, 1},
      {"SAGE_EMPLACEMENT_DESTINATION", "FactoryDepotEmplacement", "ReadCode", 1,
       "ligne 2: ReadCode(): ", true, 1},
      {"SAGE_EMPLACEMENT_DESTINATION", "ProcessDocTransferer", "DepotEmplDest", 0,
       "ligne 2: DepotEmplDest = ", true, 1},
      {"SAGE_CANPROCESS", "ProcessDocTransferer", "CanProcess", 1, "lecture CanProcess: ", true, 1},
      {"SAGE_PROCESS_LIGNE", "ProcessDocTransferer", "Process", 1, "ligne 2: Process(): ", true, 1},
      {"SAGE_CANPROCESS", "ProcessTransfert", "CanProcess", 0, "lecture CanProcess: ", true, 2},
      {"SAGE_PROCESS", "ProcessTransfert", "Process", 0, "Process(): ", true, 2},
      {"SAGE_DO_PIECE", "DocumentStock", "DO_Piece", 0, "lecture DO_Piece: ", true, 2},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.code) + " " + c.membre);
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
    TransfertDepotRequeteDTO d = transfert({
        {.article = "ART02", .quantite = 1},
        {.article = "ART01",
         .quantite = 1,
         .emplacementOrigine = "A1",
         .emplacementDestination = "B1"},
    });
    // Quoted by the DO_Ref case, whose message starts with "DO_Ref = R1: ".
    d.reference = "R1";
    model::Reponse r = TransfertDepot(conn(), d);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    // The stored header is named, unless every read of its piece fails.
    const bool nomme = c.entete && std::string_view(c.code) != "SAGE_DO_PIECE";
    EXPECT_EQ(r.piece, nomme ? "P210-00001" : "");
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    const std::string fin = refus("Refusé.") + (c.entete ? mentions::document : "");
    EXPECT_TRUE(r.erreurs[0].message.ends_with(fin)) << r.erreurs[0].message;
    // A failure in the closing Process still leaves the header and both lines, as nothing is
    // rolled back.
    EXPECT_EQ(table("documents", "gescom").size(), c.entete ? 1u : 0u);
    EXPECT_EQ(lignes().size(), c.lignes);
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
