// Pre-write checks of internal documents.
#pragma once

#include <vector>

#include "model/documentinterne.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// The kind (1 to 6), the customer required and known, at least one line, each line; every
// check runs.
std::vector<model::Erreur> DocumentInterne(const sageom::Conn& conn,
                                           const model::DocumentInterneRequeteDTO& d);

} // namespace vandrake::validate
