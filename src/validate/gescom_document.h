// Pre-write checks of sales and purchase documents and of their transformation.
#pragma once

#include <vector>

#include "model/document.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// Cuts the reference to what DO_Ref stores (17 bytes, whole characters) in the record itself,
// then every check in order: the date, at least one line, the third party (a supplier for a
// purchase type, otherwise a customer), each line.
std::vector<model::Erreur> Document(const sageom::Conn& conn, model::DocumentRequeteDTO& d);

// The transformation name (one of four, letter case counting) and the source piece; Sage is not
// consulted.
std::vector<model::Erreur> DocumentTransform(const model::DocumentTransformRequeteDTO& d);

} // namespace vandrake::validate
