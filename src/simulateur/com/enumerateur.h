// IEnumVARIANT over a fixed list of values: what _NewEnum of a collection hands out.
#pragma once

#include <vector>

#include "automation/automation.h"
#include "automation/com/windows_com.h"

namespace vandrake::simulateur::com {

IEnumVARIANT* nouvelEnumerateur(const std::vector<automation::Valeur>& elements);

} // namespace vandrake::simulateur::com
