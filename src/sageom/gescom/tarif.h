// Customer and supplier tariffs: an item's own price for one trading partner, written through
// the item's tariff factory.
#pragma once

#include "model/reponse.h"
#include "model/tarif.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// Always a new tariff: one the item may already have for the partner is not looked for, and
// what Sage makes of a second one shows at Write.
model::Reponse CreerTarifClient(const Conn& conn, const model::TarifClientRequeteDTO& d);
model::Reponse CreerTarifFournisseur(const Conn& conn, const model::TarifFournisseurRequeteDTO& d);

} // namespace vandrake::sageom::gescom
