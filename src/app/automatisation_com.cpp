#include "app/automatisation.h"
#include "automation/automation.h"

namespace vandrake::app {

// The classes are those registered with the system. The thread joins its apartment once for the
// whole process: each connection's own initialisation is then nested in it, and the COM libraries
// (Sage's, or the stand-in) stay loaded from one request to the next instead of being loaded
// again at every connection. A failure here shows again at the first connection.
void preparerAutomatisation() {
  (void)automation::initialiserCom();
}

} // namespace vandrake::app
