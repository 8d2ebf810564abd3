// Pre-write checks of bills of materials, and the check of the parent item that tariffs share.
#pragma once

#include <string_view>
#include <vector>

#include "model/nomenclature.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// At most one error: the reference empty, its lookup failing, or no such item.
std::vector<model::Erreur> validerArticleParent(const sageom::Conn& conn,
                                                std::string_view reference);

// The parent first, alone: any of its errors, or a failing read of it, is the whole answer.
// Then its AR_Nomencl (0 refused), the list not empty and each component's line check, all
// errors collected.
std::vector<model::Erreur> Nomenclature(const sageom::Conn& conn,
                                        const model::NomenclatureRequeteDTO& d);

} // namespace vandrake::validate
