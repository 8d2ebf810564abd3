#include "app/automatisation.h"

namespace vandrake::app {

// The classes are those registered with the system.
void preparerAutomatisation() {}

} // namespace vandrake::app
