// Payments against invoices on the stand-in: full and partial settlements around the tolerance,
// the choice of instalments and their keys, cut texts, the amounts read back, Sage's refusal of
// the allocation, and every step's failure with what it leaves stored.
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/reglement.h"
#include "sageom/gescom/tests/societe_reglements.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::ReglementRequeteDTO;
using model::Reponse;

// Instalments 1 and 11 are stored with the date "2024-04-30 00:00:00"; the response gives it back
// with an offset and a zone, so the expected text differs from the stored one.
constexpr const char* fin30Avril = "2024-04-30 00:00:00 +0000 UTC";

// Leaves date, libelle and echeanceId at their defaults, so a test sets only what it is about.
// "Chèque" has to match the R_Intitule of a stored payment mode, and 60 the DO_Type of the stored
// invoices.
ReglementRequeteDTO demande(std::string piece, double montant) {
  return {.typeDocumentFacture = 60,
          .pieceFacture = std::move(piece),
          .modeReglement = "Chèque",
          .montant = montant};
}

// The tests compare two views of one request: the Reponse returned by CreerReglement, and the
// tables as they stand afterwards, read through these helpers. Each helper returns a Json by
// value, so a result kept in a variable does not follow later requests.
class Reglements : public essai::AvecSocieteReglements {
protected:
  // DR_No is the only criterion, so instalment numbers must stay unique across all invoices of the
  // company. A number that is not found gives null, on which value() throws instead of returning
  // its default.
  Json echeance(int numero) const { return enregistrement("echeances", "DR_No", numero); }
  // Searches on DO_Piece without the type and returns the first match, which is enough while no
  // two documents share a piece number.
  Json document(const std::string& piece) const {
    return enregistrement("documents", "DO_Piece", piece);
  }
  Json paiements() const { return table("reglements", "gescom"); }
};

// Used as the text of failed assertions on r.ok: a response can be refused without carrying an
// error, and indexing the empty list would then hide the real failure.
std::string premierMessage(const Reponse& r) {
  return r.erreurs.empty() ? std::string() : r.erreurs[0].message;
}

// The invoice owes 100. A gap of 0.004 on either side counts as a full settlement, 0.01 short is a
// partial one, and 0.006 too much is refused. The cases thus bracket the tolerance without fixing
// its exact value.
TEST_F(Reglements, LaToleranceDecideEntreSoldeEtReglementPartiel) {
  const struct {
    double montant;
    bool accepte;
    double impute; // what the one instalment receives
    bool regle;
  } cas[] = {
      {100.004, true, 100, true},
      {99.996, true, 100, true},
      {99.99, true, 99.99, false},
      {100.006, false, 0, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.montant);
    // Each case needs an invoice that still owes 100 and an empty payment table; the settlement of
    // the case before would change both.
    rouvrir();
    Reponse r = CreerReglement(conn(), demande("FA001", c.montant));
    EXPECT_TRUE(seulesApplications());
    if (!c.accepte) {
      ASSERT_EQ(r.erreurs.size(), 1u);
      EXPECT_EQ(r.erreurs[0].code, "SAGE_MONTANT");
      // The amount is shown with two decimals, so the 100.006 requested reads as 100.01 here.
      EXPECT_EQ(r.erreurs[0].message,
                "règlement de 100.01 demandé sur la pièce FA001 qui ne doit que 100.00");
      EXPECT_TRUE(paiements().empty());
      // A refused request has no instalment and no payment to compare, so the checks below would
      // index empty lists.
      continue;
    }
    ASSERT_TRUE(r.ok) << premierMessage(r);
    ASSERT_EQ(r.echeances.size(), 1u);
    EXPECT_EQ(r.echeances[0].date, fin30Avril);
    EXPECT_DOUBLE_EQ(r.echeances[0].montant, c.impute);
    EXPECT_DOUBLE_EQ(echeance(1)["DR_MontantRegle"].get<double>(), c.impute);
    EXPECT_EQ(echeance(1)["DR_Regle"], c.regle);
    EXPECT_DOUBLE_EQ(document("FA001")["DO_MontantRegle"].get<double>(), c.impute);
    ASSERT_EQ(paiements().size(), 1u);
    // The payment keeps the amount requested while the instalment receives what it owed: for
    // 99.996, RG_Montant stays 99.996 and DR_MontantRegle becomes 100.
    EXPECT_DOUBLE_EQ(paiements()[0]["RG_Montant"].get<double>(), c.montant);
  }
}

TEST_F(Reglements, UnSoldeSansEcheanceIdRegleToutesLesEcheances) {
  // A partial allocation would fail: the full settlement never calls it.
  faute({{"espece", "ProcessReglerEcheances"},
         {"membre", "AddDocumentEcheanceMontant"},
         {"echec", "Non."}});
  // 300 is the whole of what FA003 owes, so the missing echeanceId is no obstacle, whereas a
  // partial amount on three instalments would be refused for want of one.
  ReglementRequeteDTO d = demande("FA003", 300);
  d.date = "2024-05-02";
  Reponse r = CreerReglement(conn(), d);
  ASSERT_TRUE(r.ok) << premierMessage(r);
  EXPECT_EQ(r.message, "Règlement de 300.00 € imputé sur 3 échéance(s).");
  EXPECT_EQ(r.piece, "FA003");
  EXPECT_EQ(r.identifiant, "FA003");
  ASSERT_EQ(r.echeances.size(), 3u);
  EXPECT_EQ(r.echeances[0].date, fin30Avril);
  EXPECT_EQ(r.echeances[2].date, "2024-06-30 00:00:00 +0000 UTC");
  for (int numero : {11, 12, 13}) {
    EXPECT_EQ(echeance(numero)["DR_Regle"], true) << numero;
  }
  // at() throws when no payment was written, which fails the test at this point with a clear
  // cause.
  const Json paiement = paiements().at(0);
  EXPECT_EQ(paiement["RG_No"], 1);
  EXPECT_EQ(paiement["CT_NumPayeur"], "C001");
  EXPECT_EQ(paiement["R_Intitule"], "Chèque");
  // The account comes from the customer: 401000 is the CG_NumPrinc of C001.
  EXPECT_EQ(paiement["CG_Num"], "401000");
  // The request gives a day only, and the stored value carries midnight with it.
  EXPECT_EQ(paiement["RG_Date"], "2024-05-02 00:00:00");
  EXPECT_TRUE(seulesApplications());
}

// Naming an instalment changes what the amount is measured against. 100 is a third of what FA003
// owes but all that instalment 12 owes, so 12 is settled and 11 and 13 stay at zero; 40 on
// instalment 13 leaves it partly paid.
TEST_F(Reglements, LeChoixDesEcheances) {
  const struct {
    const char* nom;
    double montant;
    const char* echeanceId;
    std::vector<double> imputes; // DR_MontantRegle of 11, 12, 13 afterwards
    const char* message;
  } cas[] = {
      {"solde désigné : cette échéance seule, ce qu'elle doit",
       100,
       "12",
       {0, 100, 0},
       "Règlement de 100.00 € imputé sur 1 échéance(s)."},
      {"partiel désigné : le montant sur cette échéance",
       40,
       "13",
       {0, 0, 40},
       "Règlement de 40.00 € imputé sur 1 échéance(s)."},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    rouvrir();
    ReglementRequeteDTO d = demande("FA003", c.montant);
    d.echeanceId = c.echeanceId;
    Reponse r = CreerReglement(conn(), d);
    ASSERT_TRUE(r.ok) << premierMessage(r);
    EXPECT_EQ(r.message, c.message);
    for (int i = 0; i < 3; ++i) {
      // The index maps to the keys 11, 12 and 13. The instalments are created without
      // DR_MontantRegle, hence the default of 0 for those the payment did not touch.
      EXPECT_DOUBLE_EQ(echeance(11 + i).value("DR_MontantRegle", 0.0), c.imputes[i]) << i;
    }
    EXPECT_TRUE(seulesApplications());
  }
}

// The cases also show which check wins. An unknown key is reported even when the amount would
// settle the whole piece (300 on "99"), and an amount that fits the piece is still refused when
// the named instalment owes less (300 on "12", which owes 100).
TEST_F(Reglements, UnChoixImpossibleEstRefuseAvantToutEcriture) {
  const struct {
    const char* nom;
    double montant;
    const char* echeanceId;
    const char* code;
    const char* message;
  } cas[] = {
      {"partiel sur trois échéances", 50, "", "SAGE_ECHEANCE_REQUISE",
       "la pièce FA003 porte 3 échéances : précisez echeanceId pour un règlement partiel "
       "(identifiants : [11 12 13])"},
      {"échéance inconnue", 300, "99", "SAGE_ECHEANCE_INCONNUE",
       "échéance \"99\" absente de la pièce FA003 (3 échéance(s) : [11 12 13])"},
      {"clé comparée octet pour octet", 50, " 12", "SAGE_ECHEANCE_INCONNUE",
       "échéance \" 12\" absente de la pièce FA003 (3 échéance(s) : [11 12 13])"},
      {"solde de la pièce sur une échéance qui doit moins", 300, "12", "SAGE_MONTANT",
       "règlement de 300.00 demandé sur l'échéance 12 qui ne doit que 100.00"},
      {"partiel au-delà de ce que doit l'échéance", 150, "12", "SAGE_MONTANT",
       "règlement de 150.00 demandé sur l'échéance 12 qui ne doit que 100.00"},
  };
  // The company is not reopened between cases: no refusal may store anything, so a payment left by
  // one case would also fail the next ones.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    ReglementRequeteDTO d = demande("FA003", c.montant);
    d.echeanceId = c.echeanceId;
    Reponse r = CreerReglement(conn(), d);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    // The key " 12" is quoted with its space, which shows that it is not trimmed before the
    // comparison with 12.
    EXPECT_EQ(r.erreurs[0].message, c.message);
    EXPECT_TRUE(paiements().empty());
    EXPECT_TRUE(seulesApplications());
  }
}

// The properties are tried in the order DR_No, No, DR_Numero, Numero. Zero, an empty text and a
// failed read each pass to the next one, and when none is left the key is empty but the reading of
// the instalments still succeeds.
TEST_F(Reglements, LaCleDUneEcheanceVientDeSaPremiereProprieteRenseignee) {
  Json lue = societe();
  // Every candidate gets a different value (1, 7, 8, "E9"), so the key obtained tells which
  // property it was taken from.
  lue["gescom"]["echeances"][0].update({{"No", 7}, {"DR_Numero", 8}, {"Numero", "E9"}});
  rouvrirSur(lue);
  const Json zero = {{"type", "entier32"}, {"valeur", 0}};
  // Builds a rule on one member of the instalment; effet adds either a forced answer ("reponse")
  // or a failure ("echec").
  auto regle = [](const char* membre, Json effet) {
    Json r = {{"espece", "DocumentEcheance"}, {"membre", membre}};
    r.update(effet);
    return r;
  };
  const struct {
    const char* nom;
    std::vector<Json> regles;
    const char* cle;
  } cas[] = {
      {"DR_No", {}, "1"},
      {"No quand DR_No vaut 0", {regle("DR_No", {{"reponse", zero}})}, "7"},
      {"DR_Numero quand No est illisible",
       {regle("DR_No", {{"reponse", zero}}), regle("No", {{"echec", "x"}})},
       "8"},
      {"Numero quand DR_Numero est vide",
       {regle("DR_No", {{"reponse", zero}}), regle("No", {{"echec", "x"}}),
        regle("DR_Numero", {{"reponse", {{"type", "texte"}, {"valeur", ""}}}})},
       "E9"},
      {"aucune",
       {regle("DR_No", {{"echec", "x"}}), regle("No", {{"echec", "x"}}),
        regle("DR_Numero", {{"echec", "x"}}), regle("Numero", {{"echec", "x"}})},
       ""},
  };
  // The invoice is read once, before any fault is set, and serves every case. The loop therefore
  // must not reopen the company, and only replaces the faults.
  Resultat<Objet> facture = LireDocumentVente(conn(), 60, "FA001");
  ASSERT_TRUE(facture);
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // The rules of the case before would otherwise stay active and mask the property under test.
    controle_.effacerFautes();
    for (const Json& r : c.regles) {
      faute(r);
    }
    // Called directly because the keys are the subject here, without going through a whole
    // settlement.
    Resultat<Echeances> echeances = lireEcheances(*facture);
    ASSERT_TRUE(echeances) << echeances.faute().texte();
    ASSERT_EQ(echeances->cles.size(), 1u);
    EXPECT_EQ(echeances->cles[0], c.cle);
  }
}

// The piece has 20 characters and is stored as its first 17, "FA-2024-000000000"; the label goes
// from 40 to 30. The response must keep the full piece, because the cut form no longer identifies
// the invoice.
TEST_F(Reglements, LesTextesSontCoupesPourSageMaisLaReponseGardeLaPiece) {
  const std::string piece = "FA-2024-000000000001";
  ReglementRequeteDTO d = demande(piece, 50);
  d.libelle = std::string(40, 'L');
  Reponse r = CreerReglement(conn(), d);
  ASSERT_TRUE(r.ok) << premierMessage(r);
  EXPECT_EQ(r.piece, piece);
  EXPECT_EQ(r.identifiant, piece);
  const Json paiement = paiements().at(0);
  EXPECT_EQ(paiement["RG_Piece"], piece.substr(0, 17));
  EXPECT_EQ(paiement["RG_Libelle"], std::string(30, 'L'));
}

// The three requests follow each other on the same company: 100 less 40 leaves 60, so 70 is
// refused and 60 settles the rest. Reopening in between would lose the balance being tested.
TEST_F(Reglements, LeResteDuEstRelu) {
  Reponse r = CreerReglement(conn(), demande("FA001", 40));
  ASSERT_TRUE(r.ok) << premierMessage(r);
  r = CreerReglement(conn(), demande("FA001", 70));
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].message,
            "règlement de 70.00 demandé sur la pièce FA001 qui ne doit que 60.00");
  r = CreerReglement(conn(), demande("FA001", 60));
  ASSERT_TRUE(r.ok) << premierMessage(r);
  EXPECT_EQ(echeance(1)["DR_Regle"], true);
  // The payments of 40 and 60; the refused 70 left none.
  EXPECT_EQ(paiements().size(), 2u);
  EXPECT_TRUE(seulesApplications());
}

// With DO_MontantRegle unreadable the balance is 100 less 0, and the full settlement goes through.
// With DO_NetAPayer unreadable the piece owes nothing, so even 1.00 is too much.
TEST_F(Reglements, UnMontantIlisibleCompteZero) {
  faute({{"espece", "DocumentVente"}, {"membre", "DO_MontantRegle"}, {"echec", "x"}});
  Reponse r = CreerReglement(conn(), demande("FA001", 100));
  EXPECT_TRUE(r.ok) << premierMessage(r);
  controle_.effacerFautes();
  faute({{"espece", "DocumentVente"}, {"membre", "DO_NetAPayer"}, {"echec", "x"}});
  // FA001 has just been settled and would owe nothing anyway; FA003 is untouched, so its 0.00 can
  // only come from the unreadable amount.
  r = CreerReglement(conn(), demande("FA003", 1));
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].message,
            "règlement de 1.00 demandé sur la pièce FA003 qui ne doit que 0.00");
}

// CanProcess comes after the payment is written, so a refusal at that point cannot be reported as
// if nothing had happened: the message names payment 1, and piece and identifiant are filled
// although the request failed.
TEST_F(Reglements, UnRefusDuTraitementLaisseLeReglementEnregistreEtLeNomme) {
  faute({{"espece", "ProcessReglerEcheances"},
         {"membre", "CanProcess"},
         {"erreurs", {{{"code", -5}, {"texte", "Échéance verrouillée."}}}}});
  Reponse r = CreerReglement(conn(), demande("FA001", 100));
  ASSERT_EQ(r.erreurs.size(), 1u);
  // The code is the number given by the refusal, turned into text, not one of the SAGE_ codes.
  EXPECT_EQ(r.erreurs[0].code, "-5");
  EXPECT_EQ(r.erreurs[0].message,
            "Échéance verrouillée. (règlement 1 enregistré dans SAGE, non imputé)");
  EXPECT_EQ(r.piece, "FA001");
  EXPECT_EQ(r.identifiant, "FA001");
  EXPECT_EQ(paiements().size(), 1u);
  // The instalment still has no DR_MontantRegle, since the allocation did not run.
  EXPECT_EQ(echeance(1).value("DR_MontantRegle", 0.0), 0.0);
  EXPECT_TRUE(seulesApplications());
}

// The allocation is already done when its result is read, so a failed read only empties the part
// concerned. Without the list there is no line at all; without Echeance or DR_Date the date is
// empty but the amount stays 100; without RC_Montant the amount is 0 but the date stays.
TEST_F(Reglements, LeResultatIlisibleNEmpechePasLeSucces) {
  const struct {
    const char* membre;
    const char* espece;
    std::size_t lignes;
    const char* date;
    double montant;
  } cas[] = {
      {"ListLignesResult", "ProcessReglerEcheances", 0, "", 0},
      {"Echeance", "LigneReglementEcheance", 1, "", 100},
      {"DR_Date", "DocumentEcheance", 1, "", 100},
      {"RC_Montant", "LigneReglementEcheance", 1, fin30Avril, 0},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.membre);
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "x"}});
    Reponse r = CreerReglement(conn(), demande("FA001", 100));
    ASSERT_TRUE(r.ok) << premierMessage(r);
    ASSERT_EQ(r.echeances.size(), c.lignes);
    // The first case returns no line, and indexing it would be undefined.
    if (c.lignes == 1) {
      EXPECT_EQ(r.echeances[0].date, c.date);
      EXPECT_EQ(r.echeances[0].montant, c.montant);
    }
    EXPECT_TRUE(seulesApplications());
  }
}

// The account is read from CompteGPrinc on the customer and goes to CompteG on the payment. A
// failure on either side leaves CG_Num empty and the settlement succeeds.
TEST_F(Reglements, LeCompteDuTiersEstFacultatif) {
  for (const char* membre : {"CompteGPrinc", "CompteG"}) {
    SCOPED_TRACE(membre);
    rouvrir();
    controle_.effacerFautes();
    // The rule must name the object that owns the member, or it would match nothing and the case
    // would fail on a filled CG_Num.
    faute({{"espece", std::string(membre) == "CompteG" ? "DocumentReglement" : "Client"},
           {"membre", membre},
           {"echec", "x"}});
    Reponse r = CreerReglement(conn(), demande("FA001", 100));
    ASSERT_TRUE(r.ok) << premierMessage(r);
    EXPECT_EQ(paiements().at(0)["CG_Num"], "");
    EXPECT_TRUE(seulesApplications());
  }
}

// TiersPayeur is tried first, then Tiers. With the first failing, the payer is still C001; with
// both unusable the request is refused and the message gives the reason for each.
TEST_F(Reglements, LeTiersPayeurPuisLeTiersDeLaPiece) {
  faute({{"espece", "DocumentVente"}, {"membre", "TiersPayeur"}, {"echec", "Absent."}});
  Reponse r = CreerReglement(conn(), demande("FA001", 100));
  ASSERT_TRUE(r.ok) << premierMessage(r);
  EXPECT_EQ(paiements().at(0)["CT_NumPayeur"], "C001");
  // The rule on TiersPayeur is still active, so this one adds to it and closes the second way too.
  faute({{"espece", "DocumentVente"}, {"membre", "Tiers"}, {"reponse", {{"type", "vide"}}}});
  // FA001 was settled by the first request, so the second one needs an invoice that still owes its
  // amount.
  r = CreerReglement(conn(), demande("FA003", 300));
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_TIERS_FACTURE");
  EXPECT_EQ(r.erreurs[0].message, "aucun tiers lisible sur la pièce FA003 — TiersPayeur : "
                                  "lecture TiersPayeur: " +
                                      essai::refus("Absent.") +
                                      " · Tiers : propriété Tiers lisible mais vide");
  EXPECT_TRUE(seulesApplications());
}

// One member fails per case, and the code and the start of the message tell which step it was.
// WriteDefault is the turning point: up to and including it nothing is stored, while after it the
// payment stays written without being allocated.
TEST_F(Reglements, ChaqueEtapeEchoueeDonneSonCode) {
  const struct {
    const char* code;
    const char* espece;
    const char* membre;
    const char* prefixe; // the start of the message
    bool enregistre;     // the payment stays written
  } cas[] = {
      {"SAGE_FACTURE", "FactoryDocumentVente", "ReadPiece", "ReadPiece(): ", false},
      {"SAGE_TIERS_FACTURE", "DocumentVente", "@tiers", "aucun tiers lisible", false},
      {"SAGE_MODE_REGLEMENT", "FactoryReglement", "ReadIntitule", "ReadIntitule(): ", false},
      {"SAGE_ECHEANCES", "DocumentVente", "FactoryDocumentEcheance",
       "FactoryDocumentEcheance : lecture FactoryDocumentEcheance: ", false},
      {"SAGE_ECHEANCES", "FactoryDocumentEcheance", "List",
       "FactoryDocumentEcheance.List : lecture List: ", false},
      {"SAGE_ECHEANCES", "Collection", "_NewEnum", "parcours des échéances : ", false},
      {"SAGE_FACTORY_REGLEMENT", "ApplicationCial", "FactoryDocumentReglement",
       "lecture FactoryDocumentReglement: ", false},
      {"SAGE_CREATE", "FactoryDocumentReglement", "Create", "Create(): ", false},
      {"SAGE_SET_TIERS", "DocumentReglement", "TiersPayeur", "TiersPayeur = ", false},
      {"SAGE_SET_REGLEMENT", "DocumentReglement", "Reglement", "Reglement = ", false},
      {"SAGE_RG_MONTANT", "DocumentReglement", "RG_Montant", "RG_Montant = 300: ", false},
      {"SAGE_RG_PIECE", "DocumentReglement", "RG_Piece", "RG_Piece = FA003: ", false},
      {"SAGE_RG_DATE", "DocumentReglement", "RG_Date", "RG_Date = 2024-05-02: ", false},
      {"SAGE_RG_LIBELLE", "DocumentReglement", "RG_Libelle", "RG_Libelle = Acompte mai: ", false},
      {"SAGE_WRITE", "DocumentReglement", "WriteDefault", "WriteDefault(): ", false},
      {"SAGE_PROCESS_REGLER", "ApplicationCial", "CreateProcess_ReglerEcheances",
       "CreateProcess_ReglerEcheances(): ", true},
      {"SAGE_PROCESS_REGLER", "ProcessReglerEcheances", "Reglement", "Reglement = ", true},
      {"SAGE_ADD_ECHEANCE", "ProcessReglerEcheances", "AddDocumentEcheance",
       "AddDocumentEcheance(): ", true},
      {"SAGE_PROCESS", "ProcessReglerEcheances", "Process", "Process(): ", true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.code) + " " + c.membre);
    // Also brings the payment number back to 1, which the expected suffix contains.
    rouvrir();
    controle_.effacerFautes();
    // "@tiers" is a marker of this table, not a member: both properties must fail, since one of
    // them alone is replaced by the other.
    if (std::string(c.membre) == "@tiers") {
      faute({{"espece", c.espece}, {"membre", "TiersPayeur"}, {"echec", "Refusé."}});
      faute({{"espece", c.espece}, {"membre", "Tiers"}, {"echec", "Refusé."}});
    } else {
      faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    }
    // The amount, the date and the label appear in the expected prefixes of RG_Montant, RG_Date
    // and RG_Libelle, so they change together with the table.
    ReglementRequeteDTO d = demande("FA003", 300);
    d.date = "2024-05-02";
    d.libelle = "Acompte mai";
    Reponse r = CreerReglement(conn(), d);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    const std::string& message = r.erreurs[0].message;
    EXPECT_TRUE(message.starts_with(c.prefixe)) << message;
    EXPECT_NE(message.find("(Refusé.)"), std::string::npos) << message;
    // Compares two booleans, so the suffix must be present when the payment was stored and absent
    // when it was not.
    EXPECT_EQ(message.ends_with(" (règlement 1 enregistré dans SAGE, non imputé)"), c.enregistre)
        << message;
    // An empty piece means that nothing was written; a filled one on a failed response means that
    // a payment remains.
    EXPECT_EQ(r.piece, c.enregistre ? "FA003" : "");
    EXPECT_EQ(r.identifiant, r.piece);
    EXPECT_EQ(paiements().size(), c.enregistre ? 1u : 0u);
    // Holds for the failure of Process too: no case may leave an amount on the instalment.
    EXPECT_EQ(echeance(11).value("DR_MontantRegle", 0.0), 0.0);
    EXPECT_TRUE(seulesApplications());
  }
}

// The read itself succeeds here, and only the empty DO_Piece shows that no document was loaded.
// The message therefore quotes the piece requested.
TEST_F(Reglements, UnePieceLueSansNumeroNEstPasChargee) {
  faute({{"espece", "DocumentVente"},
         {"membre", "DO_Piece"},
         {"reponse", {{"type", "texte"}, {"valeur", ""}}}});
  Reponse r = CreerReglement(conn(), demande("FA001", 100));
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_FACTURE");
  EXPECT_EQ(r.erreurs[0].message,
            "pièce FA001 lue mais vide (DO_Piece absent) — document non chargé");
  EXPECT_TRUE(seulesApplications());
}

// The invoice still owes 100 but has nothing to allocate to. The code is the one of unreadable
// instalments, so only the message tells the two situations apart.
TEST_F(Reglements, UnePieceSansEcheanceEstRefusee) {
  Json sans = societe();
  sans["gescom"]["echeances"] = Json::array();
  rouvrirSur(sans);
  Reponse r = CreerReglement(conn(), demande("FA001", 100));
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_ECHEANCES");
  EXPECT_EQ(r.erreurs[0].message, "la pièce FA001 ne porte aucune échéance");
  EXPECT_TRUE(seulesApplications());
}

} // namespace
} // namespace vandrake::sageom::gescom
