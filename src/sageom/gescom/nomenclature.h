// Bills of materials: components added to an item's bill of materials.
#pragma once

#include "model/nomenclature.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::sageom::gescom {

// One line per component, each stored by its own Write, after the lines the parent already
// has. A failure at a component leaves the lines before it stored.
model::Reponse AjouterNomenclature(const Conn& conn, const model::NomenclatureRequeteDTO& d);

} // namespace vandrake::sageom::gescom
