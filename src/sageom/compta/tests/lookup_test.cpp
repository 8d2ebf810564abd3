// Accounting lookups against the stand-in: what each named lookup asks, how answers of the wrong
// kind are read, and that no factory outlives its lookup.
#include <functional>

#include "sageom/compta/lookup.h"
#include "sageom/compta/tests/societe_ecritures.h"

namespace vandrake::sageom::compta {
namespace {

using essai::AvecSocieteEcritures;
using essai::refus;
using Json = nlohmann::json;

// Runs the named lookups against a simulated company and compares three outcomes: a record found,
// a record absent, and a call that fails or answers with the wrong kind. `lu` flattens an object
// lookup and a property read into one string, so success and failure are both checked by a plain
// string comparison. `plan` supplies the plan object that the section lookups take as an argument.
// Faults armed with `faute` act on the calls that follow them, and `seulesApplications()` is
// checked once the lookups have returned.
class Recherches : public AvecSocieteEcritures {
protected:
  // The text of a property of what an object lookup gave, or its failure.
  std::string lu(const Resultat<Objet>& objet, std::string_view propriete) {
    if (!objet) {
      return "échec: " + objet.faute().texte();
    }
    // Reached only when the lookup succeeded, since `*objet` needs a value. A failed property read
    // carries the same "échec: " prefix as a failed lookup.
    Resultat<std::string> texte = GetPropString(*objet, propriete);
    return texte ? *texte : "échec: " + texte.faute().texte();
  }

  Objet plan(std::string_view intitule) {
    Resultat<Objet> p = LireAnalytique(conn(), intitule);
    // EXPECT_ rather than ASSERT_, because a fatal gtest assertion cannot be used in a function
    // that returns a value. On failure the caller gets an empty Objet and the test goes on,
    // already marked as failed.
    EXPECT_TRUE(p) << p.faute().texte();
    return p ? *p : Objet();
  }
};

TEST_F(Recherches, ExistenceParNumeroEtParIntitule) {
  struct Cas {
    std::string nom;
    std::function<Resultat<bool>()> existe;
    bool attendu;
  };
  // The lambdas delay each lookup until the loop runs it, so a failure is reported under that
  // case's trace. Section AFF001 is stored under plan 1, Affaires, so the same number asked in
  // Régions gives false.
  const std::vector<Cas> cas = {
      {"journal", [&] { return ExisteJournal(conn(), "VTE"); }, true},
      {"journal absent", [&] { return ExisteJournal(conn(), "XX"); }, false},
      {"compte général", [&] { return ExisteCompteG(conn(), "706000"); }, true},
      {"tiers client", [&] { return ExisteTiers(conn(), "C001"); }, true},
      {"tiers fournisseur", [&] { return ExisteTiers(conn(), "F001"); }, true},
      {"client", [&] { return ExisteClient(conn(), "C001"); }, true},
      {"un fournisseur n'est pas un client", [&] { return ExisteClient(conn(), "F001"); }, false},
      {"fournisseur", [&] { return ExisteFournisseur(conn(), "F001"); }, true},
      {"clé vide transmise telle quelle", [&] { return ExisteFournisseur(conn(), ""); }, false},
      {"plan", [&] { return ExisteAnalytique(conn(), "Régions"); }, true},
      {"plan absent", [&] { return ExisteAnalytique(conn(), "Affaire"); }, false},
      {"règlement", [&] { return ExisteReglement(conn(), "Chèque"); }, true},
      {"section du plan", [&] { return ExisteCompteA(conn(), plan("Affaires"), "AFF001"); }, true},
      {"section d'un autre plan", [&] { return ExisteCompteA(conn(), plan("Régions"), "AFF001"); },
       false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Resultat<bool> existe = c.existe();
    // An absent record is a successful answer of false. ASSERT_ stops on a failure because the
    // next line dereferences the result.
    ASSERT_TRUE(existe) << existe.faute().texte();
    EXPECT_EQ(*existe, c.attendu);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Recherches, LecturesNommees) {
  EXPECT_EQ(lu(LireJournal(conn(), "OD"), "JO_Num"), "OD");
  EXPECT_EQ(lu(LireCompteG(conn(), "607000"), "CG_Intitule"), "Achats");
  EXPECT_EQ(lu(LireTiers(conn(), "F001"), "CT_Intitule"), "Martin SARL");
  EXPECT_EQ(lu(LireClient(conn(), "C001"), "CT_Intitule"), "Durand SA");
  EXPECT_EQ(lu(LireFournisseur(conn(), "F001"), "CT_Num"), "F001");
  EXPECT_EQ(lu(LireAnalytique(conn(), "Régions"), "N_Analytique"), "2");
  EXPECT_EQ(lu(LireCompteA(conn(), plan("Affaires"), "AFF001"), "CA_Intitule"), "Chantier Nord");
  EXPECT_EQ(lu(LireReglement(conn(), "Chèque"), "R_Code"), "CHQ");
  EXPECT_EQ(lu(LireEcriture(conn(), 41), "EC_Piece"), "000007");
  // An absent record is the read method's own failure.
  EXPECT_EQ(lu(LireJournal(conn(), "XX"), "JO_Num"),
            "échec: ReadNumero(): " + refus("L'enregistrement XX n'existe pas."));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Recherches, ResoudreTiers) {
  EXPECT_EQ(lu(resoudreTiers(conn(), "C001", "F001"), "CT_Num"), "C001");
  EXPECT_EQ(lu(resoudreTiers(conn(), "", "F001"), "CT_Num"), "F001");
  // Neither given: the supplier factory is asked for the empty key.
  faute({{"espece", "FactoryFournisseur"}, {"membre", "ReadNumero"}, {"echec", "fournisseur"}});
  EXPECT_EQ(lu(resoudreTiers(conn(), "", ""), "CT_Num"),
            "échec: ReadNumero(): " + refus("fournisseur"));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Recherches, ReponsesDUnAutreGenre) {
  // An existence answered by a number counts as absent, not as a failure.
  faute({{"espece", "FactoryJournal"},
         {"membre", "ExistNumero"},
         {"reponse", {{"type", "entier32"}, {"valeur", 1}}}});
  // VTE exists in the company, so the false comes from the kind of the answer, not from a missing
  // journal.
  Resultat<bool> existe = ExisteJournal(conn(), "VTE");
  ASSERT_TRUE(existe);
  EXPECT_FALSE(*existe);
  // A read answered by nothing is a failure of the lookup.
  faute({{"espece", "FactoryAnalytique"},
         {"membre", "ReadIntitule"},
         {"reponse", {{"type", "vide"}}}});
  EXPECT_EQ(lu(LireAnalytique(conn(), "Affaires"), "A_Intitule"),
            "échec: ReadIntitule(): aucun objet renvoyé");
  faute({{"espece", "ApplicationCompta"}, {"membre", "FactoryEcriture"}, {"echec", "fermée"}});
  // Entry 41 is stored, but the fault hits the step that obtains the factory, so the message names
  // that step instead of a read method.
  EXPECT_EQ(lu(LireEcriture(conn(), 41), "EC_No"),
            "échec: lecture FactoryEcriture: " + refus("fermée"));
  EXPECT_TRUE(seulesApplications());
}

} // namespace
} // namespace vandrake::sageom::compta
