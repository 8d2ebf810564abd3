// Manufacturing documents written by the program end to end: one request per method with its
// log lines, a refused depot writing nothing, and the warning of a declined cost recalculation.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// Shared by the tests of this file. "Atelier" is the one depot, which is what makes "Quai"
// unknown, and only the two components carry a purchase price.
const json donnees = json::parse(R"({
  "gescom": {
    "familles": [{"FA_CodeFamille": "MOB", "FA_Intitule": "Mobilier"}],
    "articles": [
      {"AR_Ref": "TABLE", "AR_Design": "Table", "FA_CodeFamille": "MOB"},
      {"AR_Ref": "PLATEAU", "AR_Design": "Plateau", "FA_CodeFamille": "MOB", "AR_PrixAchat": 30.0},
      {"AR_Ref": "PIED", "AR_Design": "Pied", "FA_CodeFamille": "MOB", "AR_PrixAchat": 5.0}
    ],
    "depots": [{"DE_No": 1, "DE_Intitule": "Atelier"}]
  }})");

// A valid receipt request that names no depot. The nested braces become JSON by shape: a list of
// pairs starting with a string is an object, so `composants` is an array of two objects.
const json bon = {
    {"articleFabrique", "TABLE"},
    {"quantite", 2},
    {"composants",
     {{{"article", "PLATEAU"}, {"quantite", 2}}, {{"article", "PIED"}, {"quantite", 8}}}}};

// After each `executer`, `etapes_` holds the log steps of that request alone and `derniere_` its
// execution, so both must be checked before the next request is run.
class FabricationProgramme : public EssaiSociete {
protected:
  // Works on a copy, because `donnees` is shared and constant. `fautes` lies beside `gescom`, not
  // inside it, and lists the calls the simulated company must answer wrongly; by default there are
  // none.
  void creer(json fautes = json::array()) {
    json d = donnees;
    d["fautes"] = std::move(fautes);
    societe_ = "F";
    arbre.creerSociete({.nom = societe_, .donnees = d});
  }
};

TEST_F(FabricationProgramme, UneDemandeParMethode) {
  creer();
  json r =
      executer("pf", "gescom.preparationFabrication.create",
               {{"reference", "LOT-1"}, {"lignes", {{{"article", "TABLE"}, {"quantite", 3}}}}});
  // The duration varies between runs; once it is gone the whole answer can be compared, which also
  // shows that it holds no other field.
  r.erase("dureeMs");
  EXPECT_EQ(r, json::parse(R"({"ok":true,"piece":"PF00001"})"));
  EXPECT_EQ(etapes_, (std::vector<std::string>{
                         "Contrôles pré-écriture (préparation fabrication, 1 ligne(s))",
                         "Création de la préparation de fabrication dans SAGE"}));

  // The request has no lines either, yet the unknown depot is the one error given. The steps stop
  // at the checks, with no creation step.
  r = executer("of-refuse", "gescom.ordreFabrication.create", {{"depot", "Quai"}});
  EXPECT_EQ(r["erreurs"], json::parse(R"([{"code":"DEPOT_INCONNU",
      "message":"Le dépôt \"Quai\" n'existe pas dans SAGE."}])"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles pré-écriture (ordre fabrication, 0 ligne(s))"}));
  // The one document is the preparation made above, so the refused order left nothing behind.
  EXPECT_EQ(gescom("documents").size(), 1u);

  r = executer("of", "gescom.ordreFabrication.create",
               {{"depot", "Atelier"}, {"lignes", {{{"article", "PLATEAU"}, {"quantite", 1}}}}});
  // Numbering starts at 1 here: the refused order used up no number.
  EXPECT_EQ(r["piece"], "OF00001") << r.dump();
  EXPECT_EQ(etapes_.back(), "Création de l'ordre de fabrication dans SAGE");

  r = executer("bf", "gescom.bonFabrication.create", bon);
  EXPECT_EQ(r["piece"], "BF00001") << r.dump();
  EXPECT_EQ(r["message"], "Bon de fabrication créé, CMUP recalculé.");
  EXPECT_EQ(etapes_, (std::vector<std::string>{
                         "Contrôles pré-écriture (bon fabrication, article=TABLE, 2 composant(s))",
                         "Création du bon de fabrication dans SAGE"}));
  EXPECT_EQ(derniere_.erreur, "");

  // Needs both documents created above: the order is the source, and the earlier receipt already
  // holds BF00001, so the new one is BF00002.
  r = executer("tr", "gescom.fabrication.transformer",
               {{"transformation", "ofVersBf"}, {"pieceSource", "OF00001"}});
  EXPECT_EQ(r["identifiant"], "BF00002") << r.dump();
  EXPECT_FALSE(r.contains("piece"));
  EXPECT_FALSE(r.contains("message"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles (transformation fabrication ofVersBf de OF00001)",
                                      "Transformation du document de fabrication dans SAGE"}));
  json cles = json::array();
  for (const json& d : gescom("documents")) {
    cles.push_back(d["DO_Cle"]);
  }
  // The key is the type, a colon and the piece number. No 230 key is left: the order became a
  // receipt instead of being copied.
  EXPECT_EQ(cles, json::parse(R"(["220:PF00001","240:BF00001","240:BF00002"])"));
}

TEST_F(FabricationProgramme, UnRecalculDeclineEstSignaleSurLaSortieDErreur) {
  // The fault is set on the question asked before the recalculation, not on the recalculation
  // itself. The receipt is already written, so the request succeeds and the refusal is only
  // reported, in the message, the log and the error output.
  creer(json::parse(R"([{"espece": "ProcessRecalculPrixCompose", "membre": "CanProcess",
                         "erreurs": [{"code": 3, "texte": "Recalcul indisponible."}]}])"));
  json r = executer("bf", "gescom.bonFabrication.create", bon);
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["message"], "Bon de fabrication créé, CMUP non recalculé.");
  EXPECT_TRUE(contientTexte(arbre.journal("dossiers/F/om/logs", "bf").back(),
                            "\"message\":\"Bon de fabrication créé, CMUP non recalculé.\""));
  // Compared whole, so the warning is printed once and nothing else goes to the error output.
  EXPECT_EQ(derniere_.erreur, "avertissement: recalcul du CMUP non effectué sur la pièce BF00001 "
                              "(Recalcul indisponible.)\n");
}

TEST_F(FabricationProgramme, UneReferenceTropLongueEstCoupeeAvantDEtreEcrite) {
  creer();
  // 16 bytes then a 2-byte character: the cut falls before it.
  json r = executer(
      "pf", "gescom.preparationFabrication.create",
      {{"reference", "Fabrication-lot-é2"}, {"lignes", {{{"article", "TABLE"}, {"quantite", 1}}}}});
  EXPECT_EQ(r["piece"], "PF00001") << r.dump();
  ASSERT_EQ(gescom("documents").size(), 1u);
  // The 16 bytes of "Fabrication-lot-" are kept; "é", bytes 17 and 18, and the final "2" are
  // dropped. The request succeeds without an error about the length.
  EXPECT_EQ(gescom("documents")[0]["DO_Ref"], "Fabrication-lot-");
}

TEST_F(FabricationProgramme, UnEchecApresLeBonEcritDonneSaPiece) {
  // Unlike the declined recalculation, here the recalculation starts and fails, which makes the
  // request an error although the receipt exists.
  creer(json::parse(R"([{"espece": "ProcessRecalculPrixCompose", "membre": "Process",
                         "echec": "Verrou."}])"));
  json r = executer("bf", "gescom.bonFabrication.create", bon);
  // The number is given along with the error, so that the caller can find the receipt already
  // written.
  EXPECT_EQ(r["piece"], "BF00001") << r.dump();
  ASSERT_EQ(r["erreurs"].size(), 1u);
  EXPECT_EQ(r["erreurs"][0]["code"], "SAGE_RECALCUL_CMUP");
  const std::string message = r["erreurs"][0]["message"];
  // The text of the failure comes first, and the note that the document is stored closes the
  // message.
  EXPECT_TRUE(message.ends_with("Verrou.) (document enregistré dans SAGE)")) << message;
}

// The quantity of each moved line is read before the receipt exists: a kind that is not a
// number stops the transformation with the order whole; currency and decimal kinds are numbers.
TEST_F(FabricationProgramme, LaQuantiteDUneLigneDeplaceeEstUnNombreOuRienNeChange) {
  // The order is put straight into the company data, so no creation request is needed. Its line
  // has a quantity of 1.0, which differs from every value the cases substitute.
  const json ordre = json::parse(R"({
    "documents": [{"DO_Cle": "230:OF00001", "DO_Type": 230, "DO_Piece": "OF00001",
                   "DE_No": 1, "espece": "DocumentStock"}],
    "lignes": [{"DL_No": 1, "DO_Cle": "230:OF00001", "DO_Type": 230, "DO_Piece": "OF00001",
                "AR_Ref": "PLATEAU", "DL_Qte": 1.0, "DE_No": 1}]})");
  // "4" looks like a number but is of text kind, so it is refused like the boolean; no conversion
  // is tried.
  const struct {
    const char* type;
    json valeur;
    double quantite; // moved; 0: refused
  } cas[] = {
      {"texte", "4", 0}, {"booleen", true, 0}, {"monnaie", 4.25, 4.25}, {"decimal", 3.5, 3.5}};
  int n = 0;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.type);
    json d = donnees;
    // Adds `documents` and `lignes` while keeping the families, articles and depots already there.
    d["gescom"].update(ordre);
    // Replaces what reading `DL_Qte` gives: in the third case the program sees 4.25 of currency
    // kind, not the 1.0 stored on the line.
    d["fautes"] = {{{"espece", "DocumentLigne"},
                    {"membre", "DL_Qte"},
                    {"reponse", {{"type", c.type}, {"valeur", c.valeur}}}}};
    // Each case gets its own company, Q1 to Q4, so an order moved by one case can't affect the
    // next.
    societe_ = "Q" + std::to_string(++n);
    arbre.creerSociete({.nom = societe_, .donnees = d});
    json r = executer("tr", "gescom.fabrication.transformer",
                      {{"transformation", "ofVersBf"}, {"pieceSource", "OF00001"}});
    const json documents = gescom("documents");
    const json lignes = gescom("lignes");
    if (c.quantite == 0) {
      EXPECT_EQ(r["erreurs"][0]["code"], "SAGE_DEPLACEMENT_LIGNES") << r.dump();
      EXPECT_TRUE(contientTexte(r["erreurs"][0]["message"].get<std::string>(),
                                "lecture DL_Qte de la ligne 1: valeur non numérique"))
          << r.dump();
      // A single document, still the order, shows that the quantity was refused before any receipt
      // was created.
      ASSERT_EQ(documents.size(), 1u) << documents.dump();
      EXPECT_EQ(documents[0]["DO_Piece"], "OF00001");
      ASSERT_EQ(lignes.size(), 1u);
      EXPECT_EQ(lignes[0]["DO_Piece"], "OF00001");
      continue;
    }
    EXPECT_EQ(r["identifiant"], "BF00001") << r.dump();
    // Still one line, now under the receipt: it was moved, not duplicated.
    ASSERT_EQ(lignes.size(), 1u) << lignes.dump();
    EXPECT_EQ(lignes[0]["DO_Piece"], "BF00001");
    // The quantity written is the one read, 4.25 or 3.5, and not the 1.0 of the data.
    EXPECT_EQ(lignes[0]["DL_Qte"], c.quantite);
  }
}

} // namespace
} // namespace vandrake::essais
