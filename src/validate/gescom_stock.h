// Pre-write checks of the stock methods: a movement, a transfer between depots, a location.
#pragma once

#include <vector>

#include "model/reponse.h"
#include "model/stock.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// The direction (exactly "entree" or "sortie"), the depot, the item and a strictly positive
// quantity; every check runs. The stock available is left to Sage.
std::vector<model::Erreur> MouvementStock(const sageom::Conn& conn,
                                          const model::MouvementStockRequeteDTO& d);

// Both depots, different byte for byte; at least one line, each with a known item and a
// strictly positive quantity, and each location a line names present in its depot
// (EMPLACEMENT_INCONNU), so that no line is refused for it after earlier lines have moved.
std::vector<model::Erreur> TransfertDepot(const sageom::Conn& conn,
                                          const model::TransfertDepotRequeteDTO& d);

// The depot, and the location's code.
std::vector<model::Erreur> EmplacementDepot(const sageom::Conn& conn,
                                            const model::EmplacementDepotRequeteDTO& d);

} // namespace vandrake::validate
