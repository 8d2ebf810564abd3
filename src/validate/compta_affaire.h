// Pre-write checks of a project (a section of an analytic plan).
#pragma once

#include <vector>

#include "model/affaire.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// An unknown plan, or a failing lookup of it, is the only error; otherwise the missing fields.
std::vector<model::Erreur> Affaire(const sageom::Conn& conn, const model::AffaireRequeteDTO& d);

} // namespace vandrake::validate
