// In process: the stand-in's classes go into the local backend's table.
#include "automation/local/objet_local.h"
#include "simulateur/simulateur.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::simulateur::essai {

void preparerSimulateur() {
  enregistrerClasses();
}

std::string texteAutomation(std::int32_t code, std::string_view description) {
  return automation::texteRefus({code, std::string(description)});
}

} // namespace vandrake::simulateur::essai
