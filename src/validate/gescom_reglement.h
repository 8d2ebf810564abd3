// Pre-write checks of payments against invoices and of down payments.
#pragma once

#include <vector>

#include "model/reglement.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// Piece, payment mode (known to Sage) and a positive amount; every check runs. The document
// itself is read by the operation.
std::vector<model::Erreur> Reglement(const sageom::Conn& conn, const model::ReglementRequeteDTO& d);
// The same checks for a down payment.
std::vector<model::Erreur> Acompte(const sageom::Conn& conn, const model::AcompteRequeteDTO& d);

} // namespace vandrake::validate
