// The helpers and the connection through real COM, on what only this path can get wrong.
#include <gtest/gtest.h>

#include "automation/com/windows_com.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom {
namespace {

using simulateur::essai::texteAutomation;

std::int32_t code(HRESULT hr) {
  return static_cast<std::int32_t>(hr);
}

class SageomCom : public simulateur::essai::AvecSimulateur {
protected:
  void SetUp() override {
    AvecSimulateur::SetUp();
    // Created once the base is set up. A failure stops here and leaves essaiCom_ empty.
    Resultat<Objet> essaiCom = automation::creer("Vandrake.Simulateur.EssaiCom");
    ASSERT_TRUE(essaiCom) << essaiCom.faute().texte();
    essaiCom_ = *std::move(essaiCom);
  }
  void TearDown() override {
    // A withdrawal belongs to the server and not to this object, so it would last into later tests
    // of the same process. It is undone while essaiCom_ still exists, and the outcome is ignored.
    CallMethodVoid(essaiCom_, "RetablirClasses").ok();
    essai_.reinitialiser();
    essaiCom_.reinitialiser();
    AvecSimulateur::TearDown();
  }

  Objet essai_ = controle_.creerObjet("Essai");
  Objet essaiCom_;
};

TEST_F(SageomCom, LecturesTypeesParLeServeur) {
  ASSERT_TRUE(essai_.ecrire("Entier16", {}, Valeur::entier(12, automation::TypeValeur::Entier16)));
  EXPECT_EQ(*GetPropInt(essai_, "Entier16"), 12);
  ASSERT_TRUE(PutProp(essai_, "Entier32", std::int32_t{12}));
  EXPECT_EQ(*GetPropInt(essai_, "Entier32"), 12);
  // A date without a time reads back as midnight in the helper's text form.
  ASSERT_TRUE(PutProp(essai_, "Date", Arg::brut(Valeur::date({2024, 3, 31}))));
  EXPECT_EQ(*GetPropString(essai_, "Date"), "2024-03-31 00:00:00 +0000 UTC");
}

TEST_F(SageomCom, UnIndice64BitsArriveEn64Bits) {
  // A failed call returns its error text, which then shows up in the failed comparison.
  auto typeVu = [&](Arg indice) {
    Resultat<Valeur> vu = CallMethod(essai_, "TypeDe", {std::move(indice)});
    return vu ? VariantToString(*vu) : vu.faute().texte();
  };
  // The same number both times: the width must follow the C++ type of the argument, not the size
  // of the value.
  EXPECT_EQ(typeVu(std::int64_t{1}), "entier64");
  EXPECT_EQ(typeVu(std::int32_t{1}), "entier32");
}

TEST_F(SageomCom, UnTexteAccentueAllerRetour) {
  const std::string texte = "Société Générale — « Noël » ½ ✓";
  ASSERT_TRUE(PutProp(essai_, "Texte", texte));
  EXPECT_EQ(*GetPropString(essai_, "Texte"), texte);
}

TEST_F(SageomCom, UneProprieteObjetParReference) {
  // The server refuses this property by value, so the helper passes only if the retry by reference
  // works beneath it.
  Statut ecrit = PutProp(essaiCom_, "Cible", essai_);
  ASSERT_TRUE(ecrit) << ecrit.faute().texte();
  Resultat<Objet> cible = GetPropDispatchStrict(essaiCom_, "Cible");
  ASSERT_TRUE(cible) << cible.faute().texte();
  EXPECT_TRUE(GetPropString(*cible, "Texte"));
}

TEST_F(SageomCom, UneExceptionDuServeurDansLeTexteDuHelper) {
  controle_.ajouterFaute({{"espece", "Essai"}, {"membre", "Echo"}, {"echec", "Écho refusé"}});
  Statut echo = CallMethodVoid(essai_, "Echo", {"x"});
  ASSERT_FALSE(echo);
  // The helper puts the member's name in front and leaves the automation text as it is.
  EXPECT_EQ(echo.faute().texte(),
            "Echo(): " + texteAutomation(code(DISP_E_EXCEPTION), "Écho refusé"));
}

TEST_F(SageomCom, ProgIdAbsentPuisSecours) {
  EXPECT_TRUE(createSageObject("Vandrake.Absent.1", "Objets100c.BSCPTAApplication100c"));
  Resultat<Objet> aucun = createSageObject("Vandrake.Absent.1", "Vandrake.Absent.2");
  ASSERT_FALSE(aucun);
  // Both names fail with the same code, so this does not tell which of the two failures is
  // reported.
  EXPECT_EQ(aucun.faute().texte(), texteAutomation(code(CO_E_CLASSSTRING)));
}

TEST_F(SageomCom, OpenSansClasseCompta) {
  model::Connexion connexion;
  connexion.mode = "mae";
  connexion.mae = ecrireSociete(simulateur::essai::societeMinimale(), "société é.json");
  connexion.login = std::string(simulateur::essai::utilisateur);
  connexion.motDePasse = std::string(simulateur::essai::motDePasse);

  // Without the stream class, Open must still succeed through the application class.
  ASSERT_TRUE(CallMethodVoid(essaiCom_, "RetirerClasse", {"Objets100c.Cpta.Stream.1"}));
  {
    Resultat<Conn> secours = Open(connexion);
    ASSERT_TRUE(secours) << secours.faute().texte();
    secours->Close();
  }
  // Withdrawals add up: the stream class is still missing, so neither way is left.
  ASSERT_TRUE(CallMethodVoid(essaiCom_, "RetirerClasse", {"Objets100c.BSCPTAApplication100c"}));
  const int com = automation::initialisationsComEnCours();
  Resultat<Conn> conn = Open(connexion);
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.faute().texte(),
            "création de l'objet Compta: " + texteAutomation(code(REGDB_E_CLASSNOTREG)));
  // A failed Open must give back any COM initialisation it made, so the count returns to its
  // earlier value.
  EXPECT_EQ(automation::initialisationsComEnCours(), com);
}

} // namespace
} // namespace vandrake::sageom
