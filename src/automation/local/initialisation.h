// Test hooks of the in-process backend's COM initialisation.
#pragma once

#include "automation/local/objet_local.h"

namespace vandrake::automation {

// The next initialiserCom() is refused with this failure (and leaves the count unchanged).
void refuserProchaineInitialisationCom(Refus refus);

} // namespace vandrake::automation
