// Stock movements, depot locations and depot transfers written by the program end to end, in one
// scan: their responses, their log lines (the transfer's location note among them) and what
// the company file holds afterwards.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// Expected word for word in the log of a transfer that passes its checks and has a line naming a
// location. A transfer without locations, or one refused by the checks, must not have it.
const char* const note =
    "Note: emplacementOrigine/emplacementDestination renseignés — nécessite l'option « gestion "
    "des emplacements » activée dans la licence Sage de ce poste (non modifiable depuis "
    "l'interface Sage elle-même) ; un échec SAGE_PROCESS_LIGNE ici vient généralement de là "
    "plutôt que d'un problème d'état de stock.";

// Nord starts with 10 chairs, 6 of them in location A1, and Sud with none. The record without
// DP_No is the depot's total and counts the located units too, so taking 4 from A1 lowers both
// records.
const json donnees = json::parse(R"({
  "options": {"gestionEmplacements": true},
  "gescom": {
    "familles": [{"FA_CodeFamille": "MOB", "FA_Intitule": "Mobilier"}],
    "articles": [{"AR_Ref": "CHAISE", "AR_Design": "Chaise", "FA_CodeFamille": "MOB"}],
    "depots": [{"DE_No": 1, "DE_Intitule": "Nord"}, {"DE_No": 2, "DE_Intitule": "Sud"}],
    "emplacements": [{"DP_No": 1, "DE_No": 1, "DP_Code": "A1", "DP_Intitule": "Allée 1"}],
    "stocks": [{"AR_Ref": "CHAISE", "DE_No": 1, "AS_QteSto": 10.0},
               {"AR_Ref": "CHAISE", "DE_No": 1, "DP_No": 1, "AS_QteSto": 6.0}]
  }})");

// Requests are first laid down as files, then run together by one launch without arguments. The
// base names start with a, b, c and so on, in the order in which the tests index the response
// list.
class Stocks : public EssaiProgramme {
protected:
  void SetUp() override { arbre.creerSociete({.nom = "A", .donnees = donnees}); }

  // Only writes the request file; nothing runs until arbre.lancer. The company must exist already,
  // as A does after SetUp.
  void demande(std::string_view base, std::string_view methode, const json& data,
               std::string_view societe = "A") {
    arbre.demande(societe, std::string(base) + ".json",
                  json({{"methode", methode}, {"data", data}}).dump());
  }

  // The method's own log lines of a request: the pipeline's lines and the result left out.
  std::vector<std::string> etapes(std::string_view base, bool ok) const {
    // Drops the first four lines and the last one: a log of 7 lines keeps those at indexes 4 and
    // 5. A log shorter than 5 lines is returned whole, since the two iterators would otherwise
    // cross; the comparison then shows what was logged.
    std::vector<std::string> lignes =
        arbre.journal(ok ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
    return lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
  }

  // To be called after the launch whose effects are checked: it looks the company up again at each
  // call and keeps nothing.
  json gescom(std::string_view societe = "A") const {
    const std::string nom(societe);
    return arbre.societe("dossiers/" + nom + "/om/" + nom + ".mae")["gescom"];
  }
};

// The caller passes just the optional location keys. The object is taken by value, so adding the
// article and the quantity leaves the caller's copy alone; by default the line names no location.
json ligne(std::string_view article, double quantite, json emplacements = json::object()) {
  emplacements["article"] = article;
  emplacements["quantite"] = quantite;
  return emplacements;
}

// The order of the requests matters: the second transfer takes from Sud a chair that is there only
// because the first one brought it.
TEST_F(Stocks, UneDemandeDeChaqueMethode) {
  demande("a-entree", "gescom.mouvementStock.create",
          {{"sens", "entree"}, {"depot", "Nord"}, {"article", "CHAISE"}, {"quantite", 5}});
  demande("b-emplacement", "gescom.emplacementDepot.create", {{"depot", "Sud"}, {"code", "B2"}});
  // The same article on three lines, 1 + 2 + 4 = 7 chairs out of Nord, of which the last 4 come
  // from A1. One line with a location is enough for the note to be logged once.
  demande("c-transfert", "gescom.transfertDepot.create",
          {{"depotOrigine", "Nord"},
           {"depotDestination", "Sud"},
           {"lignes",
            {ligne("CHAISE", 1), ligne("CHAISE", 2),
             ligne("CHAISE", 4, {{"emplacementOrigine", "A1"}})}}});
  demande(
      "d-transfert-sans-emplacement", "gescom.transfertDepot.create",
      {{"depotOrigine", "Sud"}, {"depotDestination", "Nord"}, {"lignes", {ligne("CHAISE", 1)}}});
  // Two faults in one request, and both must be reported. B2 does exist by now, but in Sud; the
  // destination here is Nord, so it is unknown there.
  demande("e-transfert-refuse", "gescom.transfertDepot.create",
          {{"depotOrigine", "Nord"},
           {"depotDestination", "Nord"},
           {"lignes", {ligne("CHAISE", 1, {{"emplacementDestination", "B2"}})}}});

  Execution e = arbre.lancer({});
  json liste = e.reponse();
  ASSERT_EQ(liste.size(), 5u) << e.sortie << e.erreur;
  json entree = liste[0]["reponse"];
  // The duration changes from run to run. Once it is removed the whole object can be compared,
  // which also proves that no other key is present.
  entree.erase("dureeMs");
  EXPECT_EQ(entree, json::parse(R"({"ok":true,"piece":"ME00001"})"));
  EXPECT_EQ(liste[1]["reponse"]["message"], "Emplacement créé.");
  EXPECT_EQ(liste[2]["reponse"]["piece"], "P210-00001") << liste[2].dump();
  EXPECT_EQ(liste[3]["reponse"]["piece"], "P210-00002") << liste[3].dump();
  EXPECT_EQ(liste[4]["reponse"]["erreurs"], json::parse(R"([{"code":"DEPOTS_IDENTIQUES",
    "message":"Le dépôt de destination doit être différent du dépôt d'origine."},
    {"code":"EMPLACEMENT_INCONNU",
     "message":"Ligne 1 : l'emplacement \"B2\" n'existe pas dans le dépôt \"Nord\"."}])"));

  EXPECT_EQ(etapes("a-entree", true),
            (std::vector<std::string>{
                "Contrôles pré-écriture (mouvement stock, sens=entree, dépôt=Nord, article=CHAISE)",
                "Écriture du mouvement de stock dans SAGE"}));
  EXPECT_EQ(
      etapes("b-emplacement", true),
      (std::vector<std::string>{"Contrôles pré-écriture (emplacement dépôt, dépôt=Sud, code=B2)",
                                "Création de l'emplacement dans SAGE"}));
  EXPECT_EQ(
      etapes("c-transfert", true),
      (std::vector<std::string>{"Contrôles pré-écriture (transfert dépôt, Nord → Sud, 3 ligne(s))",
                                note, "Transfert de dépôt dans SAGE"}));
  EXPECT_EQ(
      etapes("d-transfert-sans-emplacement", true),
      (std::vector<std::string>{"Contrôles pré-écriture (transfert dépôt, Sud → Nord, 1 ligne(s))",
                                "Transfert de dépôt dans SAGE"}));
  // A refused request logs its checks and stops there: neither the note nor the write line
  // follows, and the log is found in the error folder.
  EXPECT_EQ(etapes("e-transfert-refuse", false),
            (std::vector<std::string>{
                "Contrôles pré-écriture (transfert dépôt, Nord → Nord, 1 ligne(s))"}));

  // Nord: 10 + 5 − 7 + 1; A1: 6 − 4; Sud: 7 − 1.
  json stocks = gescom()["stocks"];
  // Keyed "1" for a depot's total and "1/1" for depot and location, so the order of the records in
  // the file does not matter.
  std::map<std::string, double> parLieu;
  for (const json& s : stocks) {
    std::string lieu = s["DE_No"].dump();
    if (s.contains("DP_No")) {
      lieu += "/";
      lieu += s["DP_No"].dump();
    }
    parLieu[lieu] = s["AS_QteSto"];
  }
  EXPECT_EQ(parLieu, (std::map<std::string, double>{{"1", 9.0}, {"1/1", 2.0}, {"2", 6.0}}));
  // A1 from the starting data and B2 created by the second request.
  EXPECT_EQ(gescom()["emplacements"].size(), 2u);
}

// The quantity of CHAISE in each depot (and location: "1/1"), as the company holds it.
std::map<std::string, double> stocksParLieu(const json& gescom) {
  // The key leaves out the article, which is enough while CHAISE is the only one. If two records
  // had the same place, the last would win.
  std::map<std::string, double> parLieu;
  for (const json& s : gescom["stocks"]) {
    std::string lieu = s["DE_No"].dump();
    if (s.contains("DP_No")) {
      lieu += "/";
      lieu += s["DP_No"].dump();
    }
    parLieu[lieu] = s["AS_QteSto"];
  }
  return parLieu;
}

// A request refused for what the checks can know writes nothing; one that stops after the
// header is written names its piece and says that the document is in Sage.
TEST_F(Stocks, RienAvantDEcrirePuisLaPieceDeCeQuiEstEcrit) {
  // The first line is valid and the fault is on the second, so this also proves that the lines are
  // all checked before one is written.
  demande(
      "a-emplacement-inconnu", "gescom.transfertDepot.create",
      {{"depotOrigine", "Nord"},
       {"depotDestination", "Sud"},
       {"lignes", {ligne("CHAISE", 1), ligne("CHAISE", 1, {{"emplacementDestination", "ZZ9"}})}}});
  // The checks let this one through. Its first line takes 1 of the 10 chairs, then the second asks
  // for 50 with 9 left and fails during the write.
  demande("b-stock-insuffisant", "gescom.transfertDepot.create",
          {{"depotOrigine", "Nord"},
           {"depotDestination", "Sud"},
           {"lignes", {ligne("CHAISE", 1), ligne("CHAISE", 50)}}});
  json fautes = donnees;
  // The injected fault makes WriteDefault fail on a document line, after the header is written. It
  // goes into a separate company so that the transfers of A are not touched.
  fautes["fautes"] = json::parse(
      R"([{"espece": "DocumentLigne", "membre": "WriteDefault", "echec": "Disque plein."}])");
  arbre.creerSociete({.nom = "B", .donnees = fautes});
  demande("c-ligne-refusee", "gescom.mouvementStock.create",
          {{"sens", "entree"}, {"depot", "Nord"}, {"article", "CHAISE"}, {"quantite", 5}}, "B");

  Execution e = arbre.lancer({});
  json liste = e.reponse();
  ASSERT_EQ(liste.size(), 3u) << e.sortie << e.erreur;
  json inconnu = liste[0]["reponse"];
  EXPECT_EQ(inconnu["erreurs"], json::parse(R"([{"code":"EMPLACEMENT_INCONNU",
    "message":"Ligne 2 : l'emplacement \"ZZ9\" n'existe pas dans le dépôt \"Sud\"."}])"));
  // No piece, since no header was written for this request.
  EXPECT_FALSE(inconnu.contains("piece"));

  json insuffisant = liste[1]["reponse"];
  EXPECT_EQ(insuffisant["piece"], "P210-00001") << insuffisant.dump();
  ASSERT_EQ(insuffisant["erreurs"].size(), 1u);
  EXPECT_EQ(insuffisant["erreurs"][0]["code"], "7");
  EXPECT_TRUE(contientTexte(insuffisant["erreurs"][0]["message"].get<std::string>(),
                            "demandé(s)). (document enregistré dans SAGE)"))
      << insuffisant.dump();

  json refusee = liste[2]["reponse"];
  EXPECT_EQ(refusee["piece"], "ME00001") << refusee.dump();
  ASSERT_EQ(refusee["erreurs"].size(), 1u);
  EXPECT_EQ(refusee["erreurs"][0]["code"], "SAGE_LIGNE");
  EXPECT_TRUE(contientTexte(refusee["erreurs"][0]["message"].get<std::string>(),
                            "Disque plein.) (document enregistré dans SAGE)"))
      << refusee.dump();

  // Only the second transfer's first line moved; its document is the only one.
  EXPECT_EQ(stocksParLieu(gescom()),
            (std::map<std::string, double>{{"1", 9.0}, {"1/1", 6.0}, {"2", 1.0}}));
  // The piece is number 00001 although this was the second transfer requested: the refused one
  // left no document and used no number.
  ASSERT_EQ(gescom()["documents"].size(), 1u);
  EXPECT_EQ(gescom()["documents"][0]["DO_Piece"], "P210-00001");
  // The header of B stays in the company even though its only line was refused, which is why the
  // response must name the piece.
  EXPECT_EQ(gescom("B")["documents"][0]["DO_Piece"], "ME00001");
}

} // namespace
} // namespace vandrake::essais
