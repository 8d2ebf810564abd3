// Sales and purchase documents, written in one document process with their lines.
#pragma once

#include "model/document.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// CreateProcess_Document(type), the header (reference, third party by the type, dates), one
// AddArticle per line with the properties and free fields it gives, then CanProcess and
// Process. Answers the piece Sage numbered. Nothing is stored before Process.
model::Reponse CreerDocument(const Conn& conn, const model::DocumentRequeteDTO& d);

} // namespace vandrake::sageom::gescom
