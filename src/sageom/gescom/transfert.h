// Depot transfers: one transfer document between two depots, its lines placed one by one by
// their own transfer process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/reponse.h"
#include "model/stock.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"

namespace vandrake::sageom::gescom {

// Document type of a depot transfer.
inline constexpr std::int32_t typeTransfertDepot = 210;
// DO_Ref is written cut to this many bytes.
inline constexpr std::size_t tailleReferenceTransfert = 17;

// The document process of type 210: reference, origin and destination depots, a piece, the
// header written; then each line, the first failing line ending the transfer after the earlier
// ones were placed; then the document processed. Answers the piece.
model::Reponse TransfertDepot(const Conn& conn, const model::TransfertDepotRequeteDTO& d);

// One line (`position` from 0) placed on the written header by its own transfer process: item
// and quantity, the locations given, then processed at once. Nothing when it went through,
// else the response to answer (a refused process: Sage's list as it is).
std::optional<model::Reponse> transfererLigne(const Conn& conn, const Objet& entete,
                                              const Objet& depotOrigine,
                                              const Objet& depotDestination,
                                              const model::TransfertDepotLigneDTO& ligne,
                                              std::size_t position);

} // namespace vandrake::sageom::gescom
