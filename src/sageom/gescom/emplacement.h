// Depot locations, created once per code within their depot.
#pragma once

#include <string_view>

#include "model/reponse.h"
#include "model/stock.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// The label of a location created without one.
inline constexpr std::string_view intituleEmplacementParDefaut = "Emplacement à définir";

// Creates the location in the depot, or leaves the one with the same code as it is (its label
// included). Answers the code.
model::Reponse CreerEmplacementDepot(const Conn& conn, const model::EmplacementDepotRequeteDTO& d);

} // namespace vandrake::sageom::gescom
