// Payments and down payments written by the program end to end: the response, the log lines and
// what the company file holds, and checks that fail writing nothing.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// FA003 owes 300 in two instalments; FA004 owes 200 of 300, its first instalment settled.
const json donnees = json::parse(R"({
  "compta": {
    "comptesG": [{"CG_Num": "411000", "CG_Intitule": "Clients"}],
    "clients": [{"CT_Num": "C001", "CT_Intitule": "Durand", "CG_NumPrinc": "411000"}],
    "reglements": [{"R_Code": "CHQ", "R_Intitule": "Chèque"}]
  },
  "gescom": {
    "documents": [
      {"DO_Cle": "60:FA003", "DO_Type": 60, "DO_Piece": "FA003", "CT_Num": "C001",
       "DO_NetAPayer": 300.0, "espece": "DocumentVente"},
      {"DO_Cle": "60:FA004", "DO_Type": 60, "DO_Piece": "FA004", "CT_Num": "C001",
       "DO_NetAPayer": 300.0, "DO_MontantRegle": 100.0, "espece": "DocumentVente"}
    ],
    "echeances": [
      {"DO_Cle": "60:FA003", "DR_No": 11, "DR_Date": "2024-04-30 00:00:00", "DR_Montant": 100.0},
      {"DO_Cle": "60:FA003", "DR_No": 12, "DR_Date": "2024-05-31 00:00:00", "DR_Montant": 200.0},
      {"DO_Cle": "60:FA004", "DR_No": 21, "DR_Date": "2024-04-30 00:00:00", "DR_Montant": 100.0,
       "DR_MontantRegle": 100.0, "DR_Regle": true},
      {"DO_Cle": "60:FA004", "DR_No": 22, "DR_Date": "2024-05-31 00:00:00", "DR_Montant": 100.0},
      {"DO_Cle": "60:FA004", "DR_No": 23, "DR_Date": "2024-06-30 00:00:00", "DR_Montant": 100.0}
    ]
  }})");

// Builds the data of a payment request. Type 60 and the mode "Chèque" match the invoices and the
// one payment mode of the fixture, so a test varies only the invoice, the amount and the
// instalment.
json reglement(std::string_view piece, double montant, std::string_view echeance = {}) {
  json d = {{"typeDocumentFacture", 60},
            {"pieceFacture", piece},
            {"modeReglement", "Chèque"},
            {"montant", montant}};
  // Without an instalment the key is left out altogether rather than sent empty, and the payment
  // is then for the invoice as a whole, as in the FA004 test that settles two instalments at once.
  if (!echeance.empty()) {
    d["echeanceId"] = echeance;
  }
  return d;
}

// Each test gets its own fixture object, and SetUp writes company A from the shared data before
// the body runs, so the counts of payments below start from zero.
class Encaissements : public EssaiSociete {
protected:
  void SetUp() override { arbre.creerSociete({.nom = "A", .donnees = donnees}); }
};

TEST_F(Encaissements, UnReglementImputePuisUnAcompte) {
  // Instalment 12 owes exactly 200, so this payment settles it and leaves the 100 of instalment 11
  // open.
  json r = executer("reglement", "gescom.reglement.create", reglement("FA003", 200, "12"));
  // The duration changes from run to run, so it is copied from the response into the expected
  // text. Everything else is compared whole: an added or missing key fails, and so does an absent
  // duration, since the expected side would then hold 0.
  EXPECT_EQ(r, json::parse(R"({"ok":true,"piece":"FA003",
    "echeances":[{"date":"2024-05-31 00:00:00 +0000 UTC","montant":200}],
    "identifiant":"FA003","message":"Règlement de 200.00 € imputé sur 1 échéance(s).",
    "dureeMs":)" + std::to_string(r.value("dureeMs", 0)) +
                           "}"));
  // Compared as a whole list, so an extra, missing or reordered step fails too.
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles (règlement, facture=FA003, montant=200.00)",
                                      "Création du règlement dans SAGE"}));
  EXPECT_EQ(gescom("reglements").size(), 1u);
  // Index 1 is instalment 12, the second entry of the fixture's list.
  EXPECT_EQ(gescom("echeances")[1]["DR_Regle"], true);

  // The down payment goes to the same invoice. The steps checked after it are its own alone, those
  // of the payment before being gone from the list.
  r = executer("acompte", "gescom.acompte.create",
               {{"typeDocument", 60},
                {"pieceDocument", "FA003"},
                {"modeReglement", "Chèque"},
                {"montant", 12.5},
                {"libelle", "Acompte de commande"}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["identifiant"], "FA003");
  EXPECT_EQ(r["message"], "Acompte ajouté.");
  EXPECT_EQ(etapes_, (std::vector<std::string>{"Contrôles (acompte, document=FA003, montant=12.50)",
                                               "Création de l'acompte dans SAGE"}));
  // Stops the test when nothing was written, since the next line reads element 0.
  ASSERT_EQ(gescom("acomptes").size(), 1u);
  EXPECT_EQ(gescom("acomptes")[0]["DR_Libelle"], "Acompte de commande");
}

TEST_F(Encaissements, DesControlesEnEchecNEcriventRien) {
  // Only the mode is given, and the company does not have it. The three errors come back together
  // and in this order: a failed check does not stop the ones after it.
  json r = executer("acompte-vide", "gescom.acompte.create", {{"modeReglement", "Espèces"}});
  EXPECT_EQ(r["erreurs"], json::parse(R"([
    {"code":"PIECE_MANQUANTE","message":"Le numéro de pièce du document est obligatoire."},
    {"code":"MODE_REGLEMENT_INCONNU","message":"Le mode de règlement \"Espèces\" n'existe pas dans SAGE."},
    {"code":"MONTANT_INVALIDE","message":"Le montant doit être strictement positif."}])"));
  // The missing number is logged as empty and the missing amount as 0.00. No creation step
  // follows, which shows that the request stopped at its checks.
  EXPECT_EQ(etapes_, (std::vector<std::string>{"Contrôles (acompte, document=, montant=0.00)"}));
  r = executer("reglement-vide", "gescom.reglement.create", json::object());
  EXPECT_EQ(r["erreurs"].size(), 3u) << r.dump();
  EXPECT_EQ(r["erreurs"][0]["message"], "Le numéro de pièce de la facture est obligatoire.");
  EXPECT_TRUE(gescom("acomptes").empty());
  EXPECT_TRUE(gescom("reglements").empty());
}

TEST_F(Encaissements, LeResteDUneFactureEnPartieRegleeSeSoldeEnUneDemande) {
  // FA004 has 300 - 100 = 200 left, held by instalments 22 and 23 at 100 each. Instalment 21,
  // already settled, must take no share, so the response lists two.
  json r = executer("reste", "gescom.reglement.create", reglement("FA004", 200));
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["message"], "Règlement de 200.00 € imputé sur 2 échéance(s).");
  EXPECT_EQ(r["echeances"], json::parse(R"([
    {"date":"2024-05-31 00:00:00 +0000 UTC","montant":100},
    {"date":"2024-06-30 00:00:00 +0000 UTC","montant":100}])"));
  ASSERT_EQ(gescom("reglements").size(), 1u);
  // The list also holds the instalments of FA003, which stay open, hence the filter on the
  // document's key.
  for (const json& e : gescom("echeances")) {
    if (e["DO_Cle"] == "60:FA004") {
      EXPECT_EQ(e["DR_Regle"], true) << e.dump();
    }
  }
}

// Beyond what the chosen instalments owe, nothing is written: a resend after correcting it
// would otherwise leave a second payment.
TEST_F(Encaissements, PlusQueCeQueDoiventLesEcheancesVisees) {
  // The amounts cover three ways to ask too much: 300 is all that FA003 owes but three times
  // instalment 11, 150 is between the two, and instalment 21 has 100 - 100 = 0 left.
  const struct {
    const char* base;
    json data;
    const char* message;
  } cas[] = {
      {"solde-sur-une", reglement("FA003", 300, "11"),
       "règlement de 300.00 demandé sur l'échéance 11 qui ne doit que 100.00"},
      {"partiel-trop-grand", reglement("FA003", 150, "11"),
       "règlement de 150.00 demandé sur l'échéance 11 qui ne doit que 100.00"},
      {"echeance-reglee", reglement("FA004", 50, "21"),
       "règlement de 50.00 demandé sur l'échéance 21 qui ne doit que 0.00"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.base);
    json r = executer(c.base, "gescom.reglement.create", c.data);
    // The nested braces make an array of one object, so exactly one error is expected, with its
    // full text.
    EXPECT_EQ(r["erreurs"], json({{{"code", "SAGE_MONTANT"}, {"message", c.message}}})) << r.dump();
    EXPECT_FALSE(r.contains("piece"));
  }
  EXPECT_TRUE(gescom("reglements").empty());
}

TEST_F(Encaissements, UnReglementEcritPuisNonImputeNommeLaFacture) {
  // A copy, because the shared data is constant and the fault must not reach the other tests.
  json d = donnees;
  d["fautes"] = json::parse(
      R"([{"espece": "ProcessReglerEcheances", "membre": "Process", "echec": "Verrou."}])");
  // SetUp has already created A without the fault, so the test moves to a second company before
  // sending its request.
  societe_ = "B";
  arbre.creerSociete({.nom = societe_, .donnees = d});
  // 300 is the sum of both instalments, 100 + 200. The payment itself is written, then the process
  // that applies it to the instalments fails.
  json r = executer("non-impute", "gescom.reglement.create", reglement("FA003", 300));
  EXPECT_EQ(r["ok"], false);
  // The invoice is named although the request failed, unlike the refusals above that wrote
  // nothing: here a payment exists and someone has to find it.
  EXPECT_EQ(r["piece"], "FA003") << r.dump();
  EXPECT_EQ(r["identifiant"], "FA003");
  ASSERT_EQ(r["erreurs"].size(), 1u);
  EXPECT_EQ(r["erreurs"][0]["code"], "SAGE_PROCESS");
  const std::string message = r["erreurs"][0]["message"];
  // Only the ending is checked, the start being the text of the failure. The number is 1 because
  // the company had no payment before.
  EXPECT_TRUE(message.ends_with(" (règlement 1 enregistré dans SAGE, non imputé)")) << message;
  EXPECT_EQ(gescom("reglements").size(), 1u);
}

} // namespace
} // namespace vandrake::essais
