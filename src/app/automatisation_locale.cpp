#include "app/automatisation.h"
#include "simulateur/simulateur.h"

namespace vandrake::app {

// Without Sage on this system, the stand-in's classes answer under Sage's ProgIDs.
void preparerAutomatisation() {
  simulateur::enregistrerClasses();
}

} // namespace vandrake::app
