// Down payments attached to a sales document.
#pragma once

#include "model/reglement.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// Creates the down payment through the document's own factory; answers the document's piece.
model::Reponse CreerAcompte(const Conn& conn, const model::AcompteRequeteDTO& d);

} // namespace vandrake::sageom::gescom
