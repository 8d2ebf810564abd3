// The stand-in through real COM: conversions both ways, objects passed back to their server,
// failures, enumeration, put-by-reference, class creation and apartment initialisation.
#include <gtest/gtest.h>
#include <thread>

#include "automation/automation.h"
#include "automation/com/ressources.h"
#include "automation/com/windows_com.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::simulateur::essai {
namespace {

using automation::DateHeure;
using automation::Objet;
using automation::TypeValeur;
using automation::Valeur;
using Json = nlohmann::json;

// Mixes characters of one to four UTF-8 bytes. The last one lies outside the basic plane and takes
// a surrogate pair in UTF-16, so a conversion made unit by unit would break it.
constexpr std::string_view accentue = "Évêché à Noël: ½ €, ✓ 𝄞";

// A failure is recorded without stopping the test, and an empty object comes back. Tests that
// depend on the object assert it themselves.
Objet creer(std::string_view progId) {
  Resultat<Objet> objet = automation::creer(progId);
  EXPECT_TRUE(objet) << progId << ": " << objet.faute().texte();
  return objet ? *std::move(objet) : Objet();
}

// Each test gets an "Essai" object (a property of every type, Echo, TypeDe) and an "EssaiCom"
// (the server's own test class).
class Com : public AvecSimulateur {
protected:
  // Both objects are released before the base tears down. Left to the destructor, they would
  // outlive that step, since members are destroyed only after TearDown.
  void TearDown() override {
    essai_.reinitialiser();
    essaiCom_.reinitialiser();
    AvecSimulateur::TearDown();
  }

  // The base class is constructed first, so controle_ can already be used in this initialiser.
  Objet essai_ = controle_.creerObjet("Essai");
  Objet essaiCom_ = creer("Vandrake.Simulateur.EssaiCom");
};

// The type is compared first, so 1 as Entier16 differs from 1 as Entier32. The default branch
// compares no content: it suits empty and null, and two objects would also come out equal.
bool memeValeur(const Valeur& a, const Valeur& b) {
  if (a.type() != b.type()) {
    return false;
  }
  if (a.estEntierSigne()) {
    return a.entier() == b.entier();
  }
  if (a.estNonSigne()) {
    return a.nonSigne() == b.nonSigne();
  }
  if (a.estFlottant() || a.estMonnaieOuDecimal()) {
    return a.flottant() == b.flottant();
  }
  switch (a.type()) {
  case TypeValeur::Booleen:
    return a.booleen() == b.booleen();
  case TypeValeur::Date:
    return a.date() == b.date();
  case TypeValeur::Texte:
    return a.texte() == b.texte();
  default:
    return true;
  }
}

TEST_F(Com, ChaqueTypeArriveEtRevientTelQuel) {
  // The values sit where a conversion would show its errors: 4,000,000,000 exceeds a signed 32-bit
  // integer, the 64-bit unsigned one exceeds the signed range, and the last text has a null
  // inside. The 1899 date precedes the zero of automation dates (30 December 1899): 06:00 on the
  // 29th is -1.25, where the fraction still counts forward from midnight.
  const std::pair<const char*, Valeur> cas[] = {
      {"vide", Valeur::vide()},
      {"null", Valeur::null()},
      {"booleen", Valeur::booleen(true)},
      {"entier8", Valeur::entier(-8, TypeValeur::Entier8)},
      {"entier16", Valeur::entier(-16, TypeValeur::Entier16)},
      {"entier32", Valeur::entier(-32)},
      {"entier64", Valeur::entier64(-0x1234'5678'9ABC)},
      {"entiermachine", Valeur::entier(7, TypeValeur::EntierMachine)},
      {"nonsigne8", Valeur::nonSigne(200, TypeValeur::NonSigne8)},
      {"nonsigne16", Valeur::nonSigne(60'000, TypeValeur::NonSigne16)},
      {"nonsigne32", Valeur::nonSigne(4'000'000'000u)},
      {"nonsigne64", Valeur::nonSigne(0xFEDC'BA98'7654'3210u, TypeValeur::NonSigne64)},
      {"nonsignemachine", Valeur::nonSigne(9, TypeValeur::NonSigneMachine)},
      {"flottant32", Valeur::flottant(1.5, TypeValeur::Flottant32)},
      {"flottant64", Valeur::flottant(-2.25e-7)},
      {"monnaie", Valeur::flottant(-12.3456, TypeValeur::Monnaie)},
      {"decimal", Valeur::flottant(2.5, TypeValeur::Decimal)},
      {"date", Valeur::date({2024, 3, 31, 23, 59, 58, 250})},
      {"date", Valeur::date({1899, 12, 29, 6, 0, 0, 0})},
      {"texte", Valeur::texte(std::string(accentue))},
      {"texte", Valeur::texte(std::string("a\0b", 3))},
  };
  for (const auto& [type, valeur] : cas) {
    SCOPED_TRACE(type);
    // TypeDe tells which type reached the server, Echo what came back. Echo alone would miss a
    // type changed on the way in and changed back on the way out.
    Resultat<Valeur> vu = essai_.appeler("TypeDe", std::vector{valeur});
    ASSERT_TRUE(vu) << vu.faute().texte();
    EXPECT_EQ(vu->texte(), type);
    Resultat<Valeur> echo = essai_.appeler("Echo", std::vector{valeur});
    ASSERT_TRUE(echo) << echo.faute().texte();
    EXPECT_TRUE(memeValeur(*echo, valeur)) << "type reçu " << static_cast<int>(echo->type());
  }
}

TEST_F(Com, LesNomsSeLisentSansEgardALaCasse) {
  // Written in capitals and read in lower case: both must resolve to the same member and keep the
  // 16-bit type.
  ASSERT_TRUE(essai_.ecrire("ENTIER16", {}, Valeur::entier(12, TypeValeur::Entier16)));
  Resultat<Valeur> lu = essai_.lire("entier16");
  ASSERT_TRUE(lu) << lu.faute().texte();
  EXPECT_EQ(lu->type(), TypeValeur::Entier16);
  EXPECT_EQ(lu->entier(), 12);
}

TEST_F(Com, UnObjetRenduASonServeurRetrouveSonObjet) {
  Objet autre = controle_.creerObjet("Essai");
  ASSERT_TRUE(autre.ecrire("Texte", {}, Valeur::texte("l'autre")));
  // The object goes back to the server that made it, which must find its own object behind the
  // interface. The text tells it apart from essai_, which was never given one.
  ASSERT_TRUE(essai_.ecrire("Objet", {}, Valeur::objet(autre)));
  Resultat<Valeur> lu = essai_.lire("Objet");
  ASSERT_TRUE(lu && lu->estObjet());
  EXPECT_EQ(lu->objet().lire("Texte")->texte(), "l'autre");
}

TEST_F(Com, UnNomInconnuEchoueALaRechercheSansDescription) {
  Resultat<Valeur> lu = essai_.lire("Inexistant");
  ASSERT_FALSE(lu);
  // The helper gets no description here: an unknown name fails at the lookup, before any call that
  // could fill in exception details.
  EXPECT_EQ(lu.faute().texte(), texteAutomation(codes::nomInconnu));
}

TEST_F(Com, UneExceptionPorteLaDescriptionEntreParentheses) {
  // The rule makes Echo fail inside the server, so the text has to cross COM as the description of
  // an exception.
  controle_.ajouterFaute({{"espece", "Essai"}, {"membre", "Echo"}, {"echec", "Écho « refusé »"}});
  Resultat<Valeur> echo = essai_.appeler("Echo", std::vector{Valeur::entier(1)});
  ASSERT_FALSE(echo);
  EXPECT_EQ(echo.faute().texte(), texteAutomation(codes::exception, "Écho « refusé »"));
  // Spells out the expected ending, because the comparison above builds its text with a helper and
  // would not notice a change of format there.
  EXPECT_TRUE(echo.faute().texte().ends_with(" (Écho « refusé »)")) << echo.faute().texte();
}

TEST_F(Com, NewEnumEnumereLaCollection) {
  // The rule gives CanProcess two errors. CanProcess has to be read first, since Errors only shows
  // what that reading left on the object.
  controle_.ajouterFaute(
      {{"espece", "Essai"},
       {"membre", "CanProcess"},
       {"erreurs", {{{"code", -5}, {"texte", "première"}}, {{"code", 7}, {"texte", "seconde"}}}}});
  ASSERT_FALSE(essai_.lire("CanProcess")->booleen());
  Resultat<Valeur> erreurs = essai_.lire("Errors");
  ASSERT_TRUE(erreurs && erreurs->estObjet());
  Resultat<std::vector<Valeur>> elements = erreurs->objet().enumerer();
  ASSERT_TRUE(elements) << elements.faute().texte();
  std::vector<std::string> textes;
  for (const Valeur& e : *elements) {
    ASSERT_TRUE(e.estObjet());
    textes.push_back(e.objet().lire("Text")->texte());
  }
  // Both the content and the order of the enumeration matter.
  EXPECT_EQ(textes, (std::vector<std::string>{"première", "seconde"}));
}

TEST_F(Com, UnTexteAccentueTraverseDansLesDeuxSens) {
  // To the server: the stand-in writes the company file, under an accented path, itself.
  const std::string chemin = dossier_.chemin("société à Noël.json");
  Json societe = societeMinimale();
  societe["nom"] = accentue;
  controle_.ecrireSociete(chemin, societe);
  // Reading the name back through the same path shows that neither the path nor the content lost
  // its accents.
  EXPECT_EQ(controle_.etatSociete(chemin).value("nom", ""), accentue);
  // From the server: a text of its own.
  Resultat<Valeur> refus = creer("Vandrake.Simulateur.Controle")
                               .appeler("CreerObjet", std::vector{Valeur::texte("Nulle")});
  ASSERT_FALSE(refus);
  EXPECT_TRUE(refus.faute().texte().ends_with(" (Espèce inconnue.)")) << refus.faute().texte();
}

TEST_F(Com, UnObjetRefuseParValeurSEcritParReference) {
  ASSERT_TRUE(essaiCom_);
  // One write here is two calls: the put by value, which the server refuses and counts, then the
  // put by reference, which succeeds.
  Statut ecrit = essaiCom_.ecrire("Cible", {}, Valeur::objet(essai_));
  ASSERT_TRUE(ecrit) << ecrit.faute().texte();
  // Exactly one refusal shows that the value form was tried, and tried once.
  EXPECT_EQ(essaiCom_.lire("EcrituresRefusees")->entier(), 1);
  Resultat<Valeur> cible = essaiCom_.lire("Cible");
  ASSERT_TRUE(cible && cible->estObjet());
  EXPECT_TRUE(cible->objet().lire("Texte"));
  // Only an object is retried by reference.
  Statut entier = essaiCom_.ecrire("Cible", {}, Valeur::entier(3));
  ASSERT_FALSE(entier);
  // The code is that of the refused put. A retry by reference would have answered
  // DISP_E_TYPEMISMATCH for an integer instead.
  EXPECT_EQ(entier.faute().texte(),
            texteAutomation(static_cast<std::int32_t>(DISP_E_MEMBERNOTFOUND)));
  EXPECT_EQ(essaiCom_.lire("EcrituresRefusees")->entier(), 2);
  // An empty object is still of object type, so it too goes through by reference and leaves Cible
  // empty.
  ASSERT_TRUE(essaiCom_.ecrire("Cible", {}, Valeur::objet(Objet())));
}

TEST_F(Com, CreationParProgIdOuIdentifiantDeClasse) {
  ASSERT_TRUE(essaiCom_);
  // The two failures differ: an unknown ProgID has no class identifier to look up, while a
  // well-formed identifier gets as far as the search for its class.
  EXPECT_EQ(automation::creer("Vandrake.Simulateur.Inexistante").faute().texte(),
            texteAutomation(static_cast<std::int32_t>(CO_E_CLASSSTRING)));
  EXPECT_EQ(automation::creer("{00000000-0000-0000-0000-0000000000AB}").faute().texte(),
            texteAutomation(static_cast<std::int32_t>(REGDB_E_CLASSNOTREG)));
  EXPECT_TRUE(automation::creer("{6F1C2A40-3B5D-4E8A-9C71-0A2B3C4D5E01}"));

  // Only the named class is withdrawn: the application class is still created, and the stream
  // class comes back after RetablirClasses.
  ASSERT_TRUE(
      essaiCom_.appeler("RetirerClasse", std::vector{Valeur::texte("Objets100c.Cpta.Stream.1")}));
  EXPECT_FALSE(automation::creer("Objets100c.Cpta.Stream.1"));
  EXPECT_TRUE(automation::creer("Objets100c.BSCPTAApplication100c"));
  ASSERT_TRUE(essaiCom_.appeler("RetablirClasses"));
  EXPECT_TRUE(automation::creer("Objets100c.Cpta.Stream.1"));
}

// An object counts in its server while it lives; so does the class object that a thread keeps for
// its creations, until the thread's COM initialisation ends.
TEST(ComServeur, ResteChargeTantQueSesObjetsOuSaClasseGardeeVivent) {
  // This test has no fixture, so it enters COM itself.
  preparerSimulateur();
  CLSID clsid{};
  ASSERT_EQ(::CLSIDFromProgID(L"Vandrake.Simulateur.EssaiCom", &clsid), S_OK);
  automation::com::Interface<IUnknown> objet;
  // Created directly rather than by automation::creer, which would leave the thread holding the
  // class object and keep the module busy after the release below.
  ASSERT_EQ(
      ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, objet.recevoirVide()),
      S_OK);
  HMODULE module = ::GetModuleHandleW(L"vandrake_simulateur_com.dll");
  ASSERT_NE(module, nullptr);
  using Peut = HRESULT(STDAPICALLTYPE*)();
  auto peutDecharger = reinterpret_cast<Peut>(::GetProcAddress(module, "DllCanUnloadNow"));
  ASSERT_NE(peutDecharger, nullptr);
  EXPECT_NE(::GetProcAddress(module, "DllGetClassObject"), nullptr);
  EXPECT_EQ(peutDecharger(), S_FALSE);
  objet = automation::com::Interface<IUnknown>();
  // The counter covers the whole module, so this holds only if nothing else in the process still
  // keeps one of its objects.
  EXPECT_EQ(peutDecharger(), S_OK);

  // Both start as a failure code, so a thread that stops at its assertion cannot pass the checks
  // after the join.
  HRESULT avecClasseGardee = E_FAIL;
  HRESULT apresInitialisation = E_FAIL;
  // A thread of its own, so that its COM initialisation can be ended without touching that of the
  // test thread.
  std::thread([&] {
    ASSERT_TRUE(automation::initialiserCom());
    creer("Vandrake.Simulateur.EssaiCom").reinitialiser();
    EXPECT_TRUE(automation::creer("Vandrake.Simulateur.EssaiCom"));
    // Both objects are already released at this point; the class object kept by the thread is what
    // still holds the module.
    avecClasseGardee = peutDecharger();
    automation::terminerCom();
    apresInitialisation = peutDecharger();
  }).join();
  EXPECT_EQ(avecClasseGardee, S_FALSE);
  EXPECT_EQ(apresInitialisation, S_OK);
}

TEST(ComInitialisation, UnThreadDansUnAutreModeEstRefuse) {
  std::string texte;
  int avant = -1;
  int apres = -1;
  std::thread([&] {
    // The thread enters the multithreaded apartment first, so the different mode asked for by
    // initialiserCom is refused.
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    avant = automation::initialisationsComEnCours();
    Statut statut = automation::initialiserCom();
    // A refused initialisation must not be counted, or a later terminerCom would close one that
    // was never opened.
    apres = automation::initialisationsComEnCours();
    texte = statut ? "réussie" : statut.faute().texte();
    ::CoUninitialize();
  }).join();
  EXPECT_EQ(texte, texteAutomation(static_cast<std::int32_t>(RPC_E_CHANGED_MODE)));
  EXPECT_EQ(avant, apres);
}

TEST(ComInitialisation, ChaqueReussiteSeCompteEtSeTermine) {
  // A new thread has not entered COM, so its count starts at zero and it can leave its apartment
  // entirely.
  std::thread([] {
    EXPECT_EQ(automation::initialisationsComEnCours(), 0);
    ASSERT_TRUE(automation::initialiserCom());
    ASSERT_TRUE(automation::initialiserCom()); // already in the apartment: S_FALSE
    EXPECT_EQ(automation::initialisationsComEnCours(), 2);
    // COM wants one end for each success, S_FALSE included: two successes, two ends.
    automation::terminerCom();
    automation::terminerCom();
    EXPECT_EQ(automation::initialisationsComEnCours(), 0);
    // The apartment is really left: another mode is now accepted.
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ::CoUninitialize();
  }).join();
}

} // namespace
} // namespace vandrake::simulateur::essai
