// The automation classes the program talks to: the stand-in's, registered in the process, on
// Linux; the system's COM servers on Windows.
#pragma once

namespace vandrake::app {

void preparerAutomatisation();

} // namespace vandrake::app
