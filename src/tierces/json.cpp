// The instantiations tierces/json.h declares, defined once for the whole program.
#define VANDRAKE_JSON_INSTANCES
#include "tierces/json.h"
