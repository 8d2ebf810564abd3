// A project, then a journal entry allocated to it, each written by the program end to end: the
// response, the step log and what the company file holds afterwards.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// The company has no project and no entry at first. Of its two general accounts only 706000 is
// analytic, and the journal VTE accepts analytic entries, with its next piece number at 1.
class Comptabilite : public EssaiProgramme {
protected:
  void SetUp() override {
    arbre.creerSociete({.nom = "A", .donnees = json::parse(R"({"compta":{
           "comptesG":[{"CG_Num":"411000"},{"CG_Num":"706000","CG_Analytique":true}],
           "journaux":[{"JO_Num":"VTE","JO_NumPiece":1,"JO_SaisAnal":true}],
           "plansAnalytiques":[{"N_Analytique":1,"A_Intitule":"Affaires"}]}})")});
  }

  // Keeps the whole run and not just its response, since etapes() needs the exit status. The name
  // given here carries its .json extension, while etapes() takes it without.
  json executer(std::string_view fichier, const json& demande) {
    derniere_ = arbre.lancer({arbre.demande("A", fichier, demande.dump())});
    return derniere_.reponse();
  }

  // The lines of the request's log between the connection and the result.
  std::vector<std::string> etapes(std::string_view base) const {
    // The folder follows the status of the last run, so this must be called before another request
    // is executed: after a success, the log of an earlier failure would be looked for in the wrong
    // place.
    std::vector<std::string> lignes = arbre.journal(
        derniere_.statut == 0 ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
    // Four lines are dropped at the head and one at the tail. With fewer than 5 lines that range
    // would be reversed, so the log is returned as it is.
    return lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
  }

  json compta() const { return arbre.societe("dossiers/A/om/A.mae")["compta"]; }

  Execution derniere_;
};

TEST_F(Comptabilite, UneAffairePuisUneEcritureVentileeSurElle) {
  // The project must come first, because the entry below names AFF1 as its section and SetUp lays
  // none.
  json r = executer("affaire.json", {{"methode", "compta.affaire.create"},
                                     {"data", {{"numero", "AFF1"}, {"intitule", "Mairie"}}}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["identifiant"], "AFF1");
  EXPECT_EQ(r["message"], "Affaire créée.");
  EXPECT_EQ(etapes("affaire"),
            (std::vector<std::string>{"Contrôles pré-écriture (affaire, numéro=AFF1)",
                                      "Création de l'affaire dans SAGE"}));

  // The entry balances, 50 in debit against 50 in credit, and the line on the analytic account
  // allocates its full 50 to AFF1.
  const json lignes = json::parse(R"([
    {"compteGeneral":"411000","sens":"D","montant":50},
    {"compteGeneral":"706000","sens":"C","montant":50,
     "analytiques":[{"section":"AFF1","montant":50}]}])");
  r = executer("ecriture.json", {{"methode", "compta.ecriture.create"},
                                 {"data", {{"journal", "VTE"}, {"lignes", lignes}}}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["piece"], "000001");
  EXPECT_EQ(r["ecritures"], json::parse(R"([{"ligne":1,"numero":"1"},{"ligne":2,"numero":"2"}])"));
  EXPECT_EQ(etapes("ecriture"),
            (std::vector<std::string>{
                "Contrôles pré-écriture (écriture comptable, journal=VTE, 2 ligne(s))",
                "Création de l'écriture dans SAGE"}));
  // Two lines were sent but only the second has an allocation, hence a single analytic row, tied
  // by EC_No to entry 2.
  json stockee = compta();
  EXPECT_EQ(stockee["ecritures"].size(), 2u);
  ASSERT_EQ(stockee["ecrituresA"].size(), 1u);
  EXPECT_EQ(stockee["ecrituresA"][0]["CA_Num"], "AFF1");
  EXPECT_EQ(stockee["ecrituresA"][0]["EC_No"], 2);
}

TEST_F(Comptabilite, LesControlesDeLEcritureArretentAvantLEcriture) {
  // Two faults in one request, an unknown journal and no lines: both must be reported, which shows
  // that the first does not end the checks.
  json r = executer("ecriture.json", {{"methode", "compta.ecriture.create"},
                                      {"data", {{"journal", "XX"}, {"lignes", json::array()}}}});
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(
      r["erreurs"],
      json::parse(
          R"([{"code":"JOURNAL_INCONNU","message":"Le journal \"XX\" n'existe pas dans SAGE."},
                            {"code":"LIGNES_VIDES","message":"L'écriture doit contenir au moins une ligne."}])"));
  EXPECT_EQ(etapes("ecriture"),
            (std::vector<std::string>{
                "Contrôles pré-écriture (écriture comptable, journal=XX, 0 ligne(s))"}));
  // The table must be absent altogether, not merely empty: SetUp lays none, and only a write would
  // add it.
  EXPECT_FALSE(compta().contains("ecritures"));
}

} // namespace
} // namespace vandrake::essais
