// Pre-write checks of items.
#pragma once

#include <vector>

#include "model/article.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// Reference, label and family required, the family and the unit (when given) known to Sage;
// every check runs. An existing reference is allowed: the item is then updated.
std::vector<model::Erreur> Article(const sageom::Conn& conn, const model::ArticleRequeteDTO& d);

} // namespace vandrake::validate
