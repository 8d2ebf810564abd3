// Pre-write checks of a journal entry: journal, lines, accounts, allocations and balance.
#pragma once

#include <vector>

#include "model/ecriture.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// Every error found, in the order of the checks; none stops a later one.
std::vector<model::Erreur> Ecriture(const sageom::Conn& conn, const model::EcritureRequeteDTO& d);

} // namespace vandrake::validate
