// Customer accounts: created, or updated when one has the same code.
#pragma once

#include "model/reponse.h"
#include "model/tiers.h"
#include "sageom/conn.h"

namespace vandrake::sageom::compta {

// ok with the code read back and "Client créé." or "Client mis à jour."; with siAbsent, an
// existing customer is left untouched ("Client déjà existant, inchangé."). Otherwise the
// failing step's error.
model::Reponse CreerClient(const Conn& conn, const model::ClientRequeteDTO& d);

} // namespace vandrake::sageom::compta
