// Internal documents: a header for a customer written by its factory, then each line on its own.
#pragma once

#include <cstdint>
#include <optional>

#include "model/documentinterne.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// Sage's type code of an internal document kind from 1 to 6 (270, 280, 290, 300, 310, 325);
// nothing for another kind.
std::optional<std::int32_t> typeSageInterne(std::int32_t type);

// CreateType on FactoryDocumentInterne, piece, customer and defaults, Write, CouldModified and
// Read, then one written line per request line; answers the piece. What was written before a
// failure stays.
model::Reponse DocumentInterne(const Conn& conn, const model::DocumentInterneRequeteDTO& d);

} // namespace vandrake::sageom::gescom
