// Supplier accounts: created, or updated when one has the same code.
#pragma once

#include "model/reponse.h"
#include "model/tiers.h"
#include "sageom/conn.h"

namespace vandrake::sageom::compta {

// ok with the code read back and "Fournisseur créé." or "Fournisseur mis à jour."; otherwise
// the failing step's error. The label is written cut to 35 bytes.
model::Reponse CreerFournisseur(const Conn& conn, const model::FournisseurRequeteDTO& d);

} // namespace vandrake::sageom::compta
