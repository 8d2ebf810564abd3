// What only the in-process backend can show: a refused COM initialisation.
#include "automation/local/initialisation.h"
#include "sageom/conn.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom {
namespace {

using ConnexionLocale = simulateur::essai::AvecSimulateur;

TEST_F(ConnexionLocale, InitialisationComRefusee) {
  const int depart = automation::initialisationsComEnCours();
  // Armed before Open, so the refusal falls on the initialisation Open asks for. The expected text
  // names no application, unlike the failures of the later steps.
  automation::refuserProchaineInitialisationCom(
      {static_cast<std::int32_t>(0x80010106), "mode d'appartement déjà choisi"});
  model::Connexion connexion{.mode = "mae", .mae = ecrireSociete(), .login = "Admin"};
  Resultat<Conn> conn = Open(connexion);
  ASSERT_FALSE(conn);
  EXPECT_EQ(conn.faute().texte(),
            "initialisation COM: 0x80010106 (mode d'appartement déjà choisi)");
  // Compared with the count at entry, not with zero, so initialisations already current don't
  // matter.
  EXPECT_EQ(automation::initialisationsComEnCours(), depart);
}

} // namespace
} // namespace vandrake::sageom
