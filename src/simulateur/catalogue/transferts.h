// What depot transfers add to the stock document header.
#pragma once

#include "simulateur/definitions.h"

namespace vandrake::simulateur::especes {

// DepotOrigine (kept in DE_No, like DepotStockage) and DepotDestination (in DE_NoDest).
void completerEnteteTransfert(Espece& entete);

} // namespace vandrake::simulateur::especes
