// Down payments on the stand-in: stored under their document with the label whole, optional
// date and label left alone, and every step's failure leaving nothing stored.
#include "sageom/gescom/acompte.h"
#include "sageom/gescom/tests/societe_reglements.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::AcompteRequeteDTO;
using model::Reponse;

// The smallest request the tests start from: no date and no label, so a test that needs them sets
// them itself and the others show what happens without them.
AcompteRequeteDTO demande() {
  return {.typeDocument = 60, .pieceDocument = "FA001", .modeReglement = "Virement", .montant = 25};
}

// acomptes() reads the table again at each call, so a test sees what is stored at that moment.
class Acomptes : public essai::AvecSocieteReglements {
protected:
  Json acomptes() const { return table("acomptes", "gescom"); }
};

TEST_F(Acomptes, UnAcompteRangeSousSonDocumentAvecSonLibelleEntier) {
  AcompteRequeteDTO d = demande();
  d.date = "2024-03-15";
  // Forty characters compared whole further down: a label cut at any length would fail the test.
  d.libelle = std::string(40, 'A');
  Reponse r = CreerAcompte(conn(), d);
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  // The identifier handed back is the document's piece number, not one of the down payment itself;
  // piece stays empty.
  EXPECT_EQ(r.identifiant, "FA001");
  EXPECT_TRUE(r.piece.empty());
  EXPECT_EQ(r.message, "Acompte ajouté.");
  ASSERT_EQ(acomptes().size(), 1u);
  // A copy, because acomptes() returns a temporary that is gone after this statement.
  const Json a = acomptes()[0];
  EXPECT_EQ(a["DO_Cle"], "60:FA001");
  EXPECT_EQ(a["R_Intitule"], "Virement");
  EXPECT_EQ(a["DR_Montant"], 25.0);
  EXPECT_EQ(a["DR_Date"], "2024-03-15 00:00:00");
  EXPECT_EQ(a["DR_Libelle"], std::string(40, 'A'));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Acomptes, SansDateNiLibelleRienNEstPose) {
  // Both members are rigged to fail when touched, so a successful answer is itself the proof that
  // neither was set.
  faute({{"espece", "DocumentAcompte"}, {"membre", "DR_Date"}, {"echec", "Interdit."}});
  faute({{"espece", "DocumentAcompte"}, {"membre", "DR_Libelle"}, {"echec", "Interdit."}});
  Reponse r = CreerAcompte(conn(), demande());
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(acomptes().size(), 1u);
}

TEST_F(Acomptes, ChaqueEtapeEchoueeDonneSonCode) {
  const struct {
    const char* code;
    const char* espece;
    const char* membre;
  } cas[] = {
      {"SAGE_DOCUMENT", "FactoryDocumentVente", "ReadPiece"},
      {"SAGE_MODE_REGLEMENT", "FactoryReglement", "ReadIntitule"},
      {"SAGE_FACTORY_ACOMPTE", "DocumentVente", "FactoryDocumentAcompte"},
      {"SAGE_CREATE", "FactoryDocumentAcompte", "Create"},
      {"SAGE_SET_REGLEMENT", "DocumentAcompte", "Reglement"},
      {"SAGE_DR_MONTANT", "DocumentAcompte", "DR_Montant"},
      {"SAGE_DR_DATE", "DocumentAcompte", "DR_Date"},
      {"SAGE_DR_LIBELLE", "DocumentAcompte", "DR_Libelle"},
      {"SAGE_WRITE", "DocumentAcompte", "Write"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    // Without this the faults of earlier rows would still be in place, and an earlier step would
    // answer instead of the row's own.
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    // Date and label are filled in because their steps are skipped when absent; the DR_Date and
    // DR_Libelle faults would then never be met.
    AcompteRequeteDTO d = demande();
    d.date = "2024-03-15";
    d.libelle = "Acompte";
    Reponse r = CreerAcompte(conn(), d);
    // ASSERT, not EXPECT: the lines below index erreurs[0], which must exist.
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    // Since no row stores anything, the rows can share one company and the empty table stays a
    // valid check for the next row.
    EXPECT_TRUE(acomptes().empty());
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
