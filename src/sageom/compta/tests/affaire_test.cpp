// Projects against the stand-in: creation, update, and every write step's failure with what it
// leaves stored.
#include "sageom/compta/affaire.h"
#include "sageom/compta/tests/societe_ecritures.h"

namespace vandrake::sageom::compta {
namespace {

using essai::AvecSocieteEcritures;
using essai::refus;
using Json = nlohmann::json;
using model::AffaireRequeteDTO;

class Affaires : public AvecSocieteEcritures {
protected:
  // The stored section of that plan number and section number, or null.
  Json section(int plan, std::string_view numero) const {
    // Both columns must match, because the same section number may exist in several plans.
    for (const Json& s : table("sectionsAnalytiques")) {
      if (s.value("N_Analytique", 0) == plan && s.value("CA_Num", "") == numero) {
        return s;
      }
    }
    // The null pointer becomes a JSON null, which callers test with is_null(). Reading a field of
    // it gives null again, so a missing row fails a comparison instead of crashing the test.
    return nullptr;
  }
};

// No plan is given: the section is expected in plan 1. Both dates are filled so that the step
// table below reaches their setters.
const AffaireRequeteDTO nouvelle{.numero = "AFF010",
                                 .intitule = "Chantier Sud",
                                 .dateDebut = "2026-01-05",
                                 .dateFin = "2026-06-30"};

TEST_F(Affaires, CreeeDansAffairesPuisMiseAJour) {
  model::Reponse r = CreerAffaire(conn(), nouvelle);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "AFF010");
  EXPECT_EQ(r.message, "Affaire créée.");
  EXPECT_TRUE(r.erreurs.empty());
  Json cree = section(1, "AFF010");
  ASSERT_FALSE(cree.is_null());
  EXPECT_EQ(cree["CA_Intitule"], "Chantier Sud");
  EXPECT_EQ(cree["CA_DateDebutAffaire"], "2026-01-05 00:00:00");
  EXPECT_EQ(cree["CA_DateFinAffaire"], "2026-06-30 00:00:00");
  // SetDefault ran after the label was set: it files the section under it.
  EXPECT_EQ(cree["CA_Classement"], "Chantier Sud");

  // AFF001 is already stored in plan 1, so the same call takes the update path.
  r = CreerAffaire(conn(), {.numero = "AFF001", .intitule = "Chantier Nord-Est"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "AFF001");
  EXPECT_EQ(r.message, "Affaire mise à jour.");
  Json majour = section(1, "AFF001");
  EXPECT_EQ(majour["CA_Intitule"], "Chantier Nord-Est");
  // No SetDefault on an existing section: its filing label stays.
  EXPECT_EQ(majour["CA_Classement"], "Chantier Nord");
  // Three sections at the start plus AFF010 make 4; the update adds none.
  EXPECT_EQ(table("sectionsAnalytiques").size(), 4u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Affaires, UnSetDefaultRefuseNArretePasLaCreation) {
  // SetDefault is the one step whose refusal is tolerated: the write still follows and the
  // response carries success. That is why it has no row in the table of failing steps.
  faute({{"espece", "CompteA"}, {"membre", "SetDefault"}, {"echec", "refusé"}});
  model::Reponse r = CreerAffaire(conn(), nouvelle);
  EXPECT_TRUE(r.ok) << (r.erreurs.empty() ? "" : r.erreurs[0].message);
  EXPECT_EQ(r.message, "Affaire créée.");
  EXPECT_FALSE(section(1, "AFF010").is_null());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Affaires, LeMemeNumeroDansUnAutrePlanEstUneAutreSection) {
  // Existence is looked up within the plan, so AFF001 is new in plan 2 even though plan 1 has it.
  model::Reponse r =
      CreerAffaire(conn(), {.plan = "Régions", .numero = "AFF001", .intitule = "Région 1"});
  EXPECT_EQ(r.message, "Affaire créée.");
  EXPECT_EQ(section(2, "AFF001")["CA_Intitule"], "Région 1");
  EXPECT_EQ(section(1, "AFF001")["CA_Intitule"], "Chantier Nord");
  EXPECT_TRUE(seulesApplications());
}

// Every write step, made to fail: its code, its message, and nothing stored before the write.
TEST_F(Affaires, ChaqueEtapeEnEchec) {
  struct Cas {
    std::string code;
    std::string espece;
    std::string membre;
    std::string debut; // the message is this, then (after an object's text) the cause
    bool existante = false;
    int apres = 0;
  };
  // Only the SAGE_LIRE_COMPTEA row needs an existing section, since ReadNumero is reached once
  // ExistNumero has found the number. A value of 1 in the last field lets the first access pass
  // and fails the next one.
  const std::vector<Cas> cas = {
      {"SAGE_PLAN_ANALYTIQUE", "FactoryAnalytique", "ReadIntitule", "ReadIntitule(): "},
      {"SAGE_COMPTEA", "FactoryCompteA", "ExistNumero", "ExistNumero(): "},
      // The existence lookup reads the factory first.
      {"SAGE_FACTORY_COMPTEA", "ApplicationCompta", "FactoryCompteA",
       "lecture FactoryCompteA: ", false, 1},
      {"SAGE_CREATE", "FactoryCompteA", "Create", "Create(): "},
      {"SAGE_LIRE_COMPTEA", "FactoryCompteA", "ReadNumero", "ReadNumero(): ", true},
      {"SAGE_SET_ANALYTIQUE", "CompteA", "Analytique", "Analytique = "},
      {"SAGE_CA_NUM", "CompteA", "CA_Num", "CA_Num = AFF010: "},
      {"SAGE_CA_INTITULE", "CompteA", "CA_Intitule", "CA_Intitule = Chantier Sud: "},
      {"SAGE_CA_DATEDEBUT", "CompteA", "CA_DateDebutAffaire", "CA_DateDebutAffaire = 2026-01-05: "},
      {"SAGE_CA_DATEFIN", "CompteA", "CA_DateFinAffaire", "CA_DateFinAffaire = 2026-06-30: "},
      {"SAGE_WRITE", "CompteA", "Write", "Write(): "},
      // The write of CA_Num goes through; its reading back does not.
      {"SAGE_CA_NUM_RELECTURE", "CompteA", "CA_Num", "lecture CA_Num: ", false, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code);
    // Each case starts from the initial data; otherwise a section written by one case would shift
    // the counts of the next.
    rouvrir();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "refusé"}});
    AffaireRequeteDTO d = nouvelle;
    if (c.existante) {
      d.numero = "AFF001";
    }
    model::Reponse r = CreerAffaire(conn(), d);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    const std::string mention =
        c.code == "SAGE_CA_NUM_RELECTURE" ? " (affaire enregistrée dans SAGE)" : "";
    EXPECT_TRUE(r.erreurs[0].message.ends_with(": " + refus("refusé") + mention))
        << r.erreurs[0].message;
    EXPECT_TRUE(r.identifiant.empty());
    const bool ecrite = c.code == "SAGE_CA_NUM_RELECTURE";
    // Only the failed reading back comes after Write, so it alone leaves AFF010 stored. The update
    // case asks for AFF001, so AFF010 stays absent there too.
    EXPECT_EQ(section(1, "AFF010").is_null(), !ecrite);
    EXPECT_EQ(table("sectionsAnalytiques").size(), ecrite ? 4u : 3u);
    controle_.effacerFautes();
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Affaires, UneDateRefuseeParSage) {
  AffaireRequeteDTO d = nouvelle;
  // The date is handed over as written, not converted or checked first; the refusal comes from
  // setting the field, before Write, so no section is stored.
  d.dateFin = "30/06/2026";
  model::Reponse r = CreerAffaire(conn(), d);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_CA_DATEFIN");
  EXPECT_TRUE(r.erreurs[0].message.starts_with("CA_DateFinAffaire = 30/06/2026: "));
  EXPECT_TRUE(section(1, "AFF010").is_null());
  EXPECT_TRUE(seulesApplications());
}

} // namespace
} // namespace vandrake::sageom::compta
