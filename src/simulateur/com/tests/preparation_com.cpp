// Through COM: the classes are those registered in the Wine prefix, and the test thread enters
// its apartment once for the whole program.
#include "automation/automation.h"
#include "automation/com/echec.h"
#include "automation/com/variante.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::simulateur::essai {

void preparerSimulateur() {
  static const Statut initialisation = automation::initialiserCom();
  if (!initialisation) {
    ADD_FAILURE() << "initialisation COM: " << initialisation.faute().texte();
  }
}

std::string texteAutomation(std::int32_t code, std::string_view description) {
  return automation::com::texteEchec(code, automation::com::versLarge(description));
}

} // namespace vandrake::simulateur::essai
