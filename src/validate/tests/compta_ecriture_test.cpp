// Pre-write checks of journal entries and projects, against the stand-in's company.
#include <functional>

#include "sageom/compta/tests/societe_ecritures.h"
#include "validate/compta_affaire.h"
#include "validate/compta_ecriture.h"
#include "validate/tests/attendues.h"

namespace vandrake::validate {
namespace {

using model::AffaireRequeteDTO;
using model::EcritureAnalytiqueDTO;
using model::EcritureLigneDTO;
using model::EcritureRequeteDTO;
using sageom::compta::essai::AvecSocieteEcritures;
using sageom::compta::essai::refus;
using Json = nlohmann::json;

// Builds one journal line for the requests of this file's tables. ecriture then puts such lines
// under a journal code, and Ecriture's answer is compared as a whole with the expected errors,
// order included. The strings are taken by value and moved into the DTO. The fields not named
// here, such as tiers, keep their defaults until a test sets them.
EcritureLigneDTO ligne(std::string compte, std::string sens, double montant,
                       std::vector<EcritureAnalytiqueDTO> analytiques = {}) {
  return {.compteGeneral = std::move(compte),
          .sens = std::move(sens),
          .montant = montant,
          .analytiques = std::move(analytiques)};
}

// Nothing is filled in or refused at this stage: an empty journal or an empty list of lines goes
// through as given, which is what the cases of missing values rely on.
EcritureRequeteDTO ecriture(std::string journal, std::vector<EcritureLigneDTO> lignes) {
  return {.journal = std::move(journal), .lignes = std::move(lignes)};
}

// Debits against credits on VTE, one line each.
EcritureRequeteDTO equilibre(double debit, double credit) {
  // The journal, both accounts and both sides are ones Ecriture accepts, so with positive amounts
  // an imbalance is the one error left to expect.
  return ecriture("VTE", {ligne("411000", "D", debit), ligne("706000", "C", credit)});
}

// An empty attendues means that the entry must pass with no error at all.
struct CasEcriture {
  std::string nom;
  EcritureRequeteDTO requete;
  std::vector<Attendue> attendues;
};

// The failing-lookup cases run on one and the same request, so a case holds just the rule that
// breaks a lookup and the errors that must follow from it.
struct CasFaute {
  std::string nom;
  Json regle;
  std::vector<Attendue> attendues;
};

class ControlesCompta : public AvecSocieteEcritures {
protected:
  // Comparing whole vectors catches an extra error, a missing one or a changed order alike. EXPECT
  // lets the remaining cases run after a failure, and the trace gives the name of the case at
  // fault.
  void verifier(const std::vector<CasEcriture>& cas) {
    for (const CasEcriture& c : cas) {
      SCOPED_TRACE(c.nom);
      EXPECT_EQ(attendues(Ecriture(conn(), c.requete)), c.attendues);
      EXPECT_TRUE(seulesApplications());
    }
  }
};

// The totals come as text with their two decimals, so the cases also fix how the message prints
// them: a side that received nothing must read "0.00", not "0".
Attendue desequilibre(std::string_view debit, std::string_view credit) {
  return {"ECRITURE_DESEQUILIBREE",
          fmt::format("L'écriture n'est pas équilibrée : débit={}, crédit={}.", debit, credit)};
}

// The journal's error comes first, then those of the lines, numbered from 1, then the balance. A
// missing journal does not stop the line checks, and an entry without lines gets LIGNES_VIDES
// alone for its lines. The tolerance lies between half a cent and one cent, whatever the size of
// the amounts. In doubles 10.01 - 10.00 falls just under 0.01 and 100.01 - 100.00 just over, so a
// plain "greater than 0.01" would pass the first and refuse the second; both must be refused.
TEST_F(ControlesCompta, JournalLignesEtEquilibre) {
  // A refused line can still weigh on the balance. The side "d" adds to neither total, which
  // leaves 0.00 against 100.00, while two bad sides leave zero against zero and no imbalance. A
  // debit of -50 is refused as an amount, yet it brings the debits from 100 down to 50, equal to
  // the credit, so no second error appears.
  verifier({
      {"valide", equilibre(100, 100), {}},
      {"journal vide: pas de recherche, les lignes sont contrôlées",
       ecriture("", {ligne("", "D", 10), ligne("999999", "C", 10)}),
       {{"JOURNAL_MANQUANT", "Le code journal est obligatoire."},
        {"COMPTE_MANQUANT", "Ligne 1 : le compte général est obligatoire."},
        {"COMPTE_INCONNU", "Ligne 2 : le compte général \"999999\" n'existe pas dans SAGE."}}},
      {"journal inconnu",
       ecriture("XX", {ligne("411000", "D", 1), ligne("706000", "C", 1)}),
       {{"JOURNAL_INCONNU", "Le journal \"XX\" n'existe pas dans SAGE."}}},
      {"sans ligne: pas de contrôle d'équilibre",
       ecriture("VTE", {}),
       {{"LIGNES_VIDES", "L'écriture doit contenir au moins une ligne."}}},
      {"sans journal ni ligne",
       ecriture("", {}),
       {{"JOURNAL_MANQUANT", "Le code journal est obligatoire."},
        {"LIGNES_VIDES", "L'écriture doit contenir au moins une ligne."}}},
      {"un demi-centime d'écart passe", equilibre(100.00, 100.005), {}},
      {"deux centimes d'écart", equilibre(100.00, 100.02), {desequilibre("100.00", "100.02")}},
      {"un centime d'écart sur 10", equilibre(10.00, 10.01), {desequilibre("10.00", "10.01")}},
      {"un centime d'écart sur 100", equilibre(100.00, 100.01), {desequilibre("100.00", "100.01")}},
      {"mêmes centimes aux erreurs des doubles près", equilibre(0.1 + 0.2, 0.3), {}},
      {"sens en minuscule: compté nulle part",
       ecriture("VTE", {ligne("411000", "d", 100), ligne("706000", "C", 100)}),
       {{"SENS_INVALIDE", "Ligne 1 : le sens doit être \"D\" ou \"C\" (reçu \"d\")."},
        desequilibre("0.00", "100.00")}},
      {"sens en toutes lettres",
       ecriture("VTE", {ligne("411000", "Debit", 5), ligne("706000", "", 5)}),
       {{"SENS_INVALIDE", "Ligne 1 : le sens doit être \"D\" ou \"C\" (reçu \"Debit\")."},
        {"SENS_INVALIDE", "Ligne 2 : le sens doit être \"D\" ou \"C\" (reçu \"\")."}}},
      {"un débit négatif compte dans l'équilibre",
       ecriture("VTE",
                {ligne("411000", "D", 100), ligne("411000", "D", -50), ligne("706000", "C", 50)}),
       {{"MONTANT_INVALIDE", "Ligne 2 : le montant doit être strictement positif."}}},
      {"montant nul",
       ecriture("VTE", {ligne("411000", "D", 0), ligne("706000", "C", 0)}),
       {{"MONTANT_INVALIDE", "Ligne 1 : le montant doit être strictement positif."},
        {"MONTANT_INVALIDE", "Ligne 2 : le montant doit être strictement positif."}}},
  });
}

TEST_F(ControlesCompta, Tiers) {
  EcritureRequeteDTO requete = equilibre(20, 20);
  requete.lignes[0].tiers = "C001";
  requete.lignes[1].tiers = "C999";
  // The case takes a copy of requete, so both partners have to be set before the table is built.
  verifier({{"tiers connu puis inconnu",
             requete,
             {{"TIERS_INCONNU", "Ligne 2 : le tiers \"C999\" n'existe pas dans SAGE."}}}});
}

// An analytical entry is checked for its plan, then its section, then its amount. An unknown plan
// or a missing section ends the checks of that entry: the amount of -1 beside it is not reported.
// A section that is given but absent from the plan does not, so AFF001 under "Régions" with an
// amount of 0 gives two errors.
TEST_F(ControlesCompta, Ventilations) {
  // The breakdown sits on the credit line, hence "Ligne 2" in the messages, and both sides stay at
  // 30 so that the balance adds no error.
  auto avec = [](std::vector<EcritureAnalytiqueDTO> analytiques) {
    return ecriture("VTE",
                    {ligne("411000", "D", 30), ligne("706000", "C", 30, std::move(analytiques))});
  };
  verifier({
      {"plan vide: Affaires",
       avec({{.section = "AFF001", .montant = 10},
             {.plan = "Régions", .section = "NORD", .montant = 20}}),
       {}},
      {"plan inconnu: cette erreur seule, même avec un montant négatif",
       avec({{.plan = "Inconnu", .section = "", .montant = -1}}),
       {{"PLAN_ANALYTIQUE_INCONNU",
         "Ligne 2, analytique 1 : le plan analytique \"Inconnu\" n'existe pas dans SAGE."}}},
      {"section manquante: cette erreur seule",
       avec({{.section = "AFF001", .montant = 30}, {.section = "", .montant = -1}}),
       {{"SECTION_MANQUANTE",
         "Ligne 2, analytique 2 : la section analytique (CA_Num) est obligatoire."}}},
      {"section d'un autre plan, puis le montant",
       avec({{.plan = "Régions", .section = "AFF001", .montant = 0}}),
       {{"SECTION_INCONNUE",
         "Ligne 2, analytique 1 : \"AFF001\" n'existe pas dans le plan \"Régions\"."},
        {"MONTANT_INVALIDE", "Ligne 2, analytique 1 : le montant doit être strictement positif."}}},
  });
}

// A failing lookup gives its step's code with the lookup's text, and the other checks go on.
TEST_F(ControlesCompta, RecherchesEnEchec) {
  // Without a fault this request passes, so the errors below come from the rule alone. It goes
  // through each lookup that the rules break: one journal, two accounts, one partner, one plan and
  // one section. That is why the account rule gives the same error twice, once per line.
  EcritureRequeteDTO requete =
      ecriture("VTE", {ligne("411000", "D", 10),
                       ligne("706000", "C", 10, {{.section = "AFF001", .montant = 10}})});
  requete.lignes[0].tiers = "C001";
  auto regle = [](std::string espece, std::string membre) {
    return Json{{"espece", espece}, {"membre", membre}, {"echec", "base verrouillée"}};
  };
  // The plan is looked up in two steps, ExistIntitule then ReadIntitule, which share one code: the
  // text alone tells them apart. The plan is left empty in the request, so these two cases also
  // show that an empty plan is still looked up. A factory that can't be read reports as "lecture
  // FactoryJournal", without the parentheses of a method call.
  const std::vector<CasFaute> cas = {
      {"journal",
       regle("FactoryJournal", "ExistNumero"),
       {{"SAGE_JOURNAL", "ExistNumero(): " + refus("base verrouillée")}}},
      {"compte",
       regle("FactoryCompteG", "ExistNumero"),
       {{"SAGE_COMPTE", "ExistNumero(): " + refus("base verrouillée")},
        {"SAGE_COMPTE", "ExistNumero(): " + refus("base verrouillée")}}},
      {"tiers",
       regle("FactoryTiers", "ExistNumero"),
       {{"SAGE_TIERS", "ExistNumero(): " + refus("base verrouillée")}}},
      {"existence du plan",
       regle("FactoryAnalytique", "ExistIntitule"),
       {{"SAGE_PLAN_ANALYTIQUE", "ExistIntitule(): " + refus("base verrouillée")}}},
      {"lecture du plan",
       regle("FactoryAnalytique", "ReadIntitule"),
       {{"SAGE_PLAN_ANALYTIQUE", "ReadIntitule(): " + refus("base verrouillée")}}},
      {"section",
       regle("FactoryCompteA", "ExistNumero"),
       {{"SAGE_COMPTEA", "ExistNumero(): " + refus("base verrouillée")}}},
      {"fabrique",
       regle("ApplicationCompta", "FactoryJournal"),
       {{"SAGE_JOURNAL", "lecture FactoryJournal: " + refus("base verrouillée")}}},
  };
  for (const CasFaute& c : cas) {
    SCOPED_TRACE(c.nom);
    // The fault of the previous case is cleared before the new one is set, so that each case
    // answers for its own rule only.
    controle_.effacerFautes();
    faute(c.regle);
    EXPECT_EQ(attendues(Ecriture(conn(), requete)), c.attendues);
    EXPECT_TRUE(seulesApplications());
  }
}

// The plan is checked first and decides for the rest: with "Inconnu", the empty number and title
// are not reported. Once the plan is found, both missing fields are reported together.
TEST_F(ControlesCompta, Affaires) {
  auto affaire = [&](AffaireRequeteDTO d) { return attendues(Affaire(conn(), d)); };
  EXPECT_EQ(affaire({.numero = "AFF010", .intitule = "Chantier Sud"}), std::vector<Attendue>{});
  EXPECT_EQ(affaire({.plan = "Régions", .numero = "SUD", .intitule = "Sud"}),
            std::vector<Attendue>{});
  EXPECT_EQ(affaire({.plan = "Inconnu"}),
            (std::vector<Attendue>{{"PLAN_ANALYTIQUE_INCONNU",
                                    "Le plan analytique \"Inconnu\" n'existe pas dans SAGE."}}));
  EXPECT_EQ(affaire({}), (std::vector<Attendue>{
                             {"NUMERO_MANQUANT", "Le numéro d'affaire (CA_Num) est obligatoire."},
                             {"INTITULE_MANQUANT", "L'intitulé de l'affaire est obligatoire."}}));
  // The same empty request gave two errors just above and now gives one, since a failed plan
  // lookup ends the checks as an unknown plan does. Nothing clears the fault in this test, so a
  // case that needs a working lookup has to come before this line.
  faute({{"espece", "FactoryAnalytique"}, {"membre", "ExistIntitule"}, {"echec", "hors ligne"}});
  EXPECT_EQ(affaire({}), (std::vector<Attendue>{
                             {"SAGE_PLAN_ANALYTIQUE", "ExistIntitule(): " + refus("hors ligne")}}));
  EXPECT_TRUE(seulesApplications());
}

// A free field's value must be a JSON string. A number, an object or null makes the whole read
// fail instead of being converted or skipped.
TEST(Decodage, LesChampsLibresSontDesTextes) {
  EcritureRequeteDTO d;
  ASSERT_TRUE(json::lire(R"({"journal":"VTE","lignes":[{"compteGeneral":"706000","sens":"C",)"
                         R"("montant":1,"infoLibres":{"Note":"a"},)"
                         R"("analytiques":[{"section":"AFF001","montant":1,"quantite":2}]}]})",
                         d));
  // ASSERT stops the test here if the count is wrong, because the next lines index the first
  // element.
  ASSERT_EQ(d.lignes.size(), 1u);
  EXPECT_EQ(d.lignes[0].infoLibres.at("Note"), "a");
  EXPECT_EQ(d.lignes[0].analytiques[0].quantite, 2);
  EXPECT_FALSE(json::lire(R"({"lignes":[{"infoLibres":{"Note":5}}]})", d));
  EXPECT_FALSE(json::lire(R"({"lignes":[{"infoLibres":{"Note":{"a":1}}}]})", d));
  EXPECT_FALSE(json::lire(R"({"lignes":[{"infoLibres":{"Note":null}}]})", d));
}

} // namespace
} // namespace vandrake::validate
