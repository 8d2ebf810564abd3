// Transformation of a stored sales document into the next documents of the sales chain.
#pragma once

#include <optional>
#include <string_view>

#include "model/document.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// The process that Transformation.Vente creates for a transformation name ("commander" gives
// "CreateProcess_Commander"…); nothing for another name, letter case counting.
std::optional<std::string_view> processDeTransformation(std::string_view transformation);

// The source read by its type and piece, added to the transformation process, processed; answers
// the first document produced as identifier and all of them in the message.
model::Reponse TransformerDocument(const Conn& conn, const model::DocumentTransformRequeteDTO& d);

} // namespace vandrake::sageom::gescom
