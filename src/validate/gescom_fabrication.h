// Pre-write checks of the manufacturing documents and of their transformation.
#pragma once

#include <vector>

#include "model/fabrication.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// The item lines of a manufacturing document, numbered from 1, with the words of document
// lines.
std::vector<model::Erreur>
validerLignesFabrication(const sageom::Conn& conn,
                         const std::vector<model::FabricationLigneDTO>& lignes);

// A preparation or an order: the depot when one is named, then the lines (none is accepted).
std::vector<model::Erreur> PreparationFabrication(const sageom::Conn& conn,
                                                  const model::FabricationEnTeteRequeteDTO& d);
inline std::vector<model::Erreur> OrdreFabrication(const sageom::Conn& conn,
                                                   const model::FabricationEnTeteRequeteDTO& d) {
  return PreparationFabrication(conn, d);
}

// A receipt: the manufactured item and its quantity, then at least one component, each checked
// with the words of components.
std::vector<model::Erreur> BonFabrication(const sageom::Conn& conn,
                                          const model::BonFabricationRequeteDTO& d);

// The transformation's name and source piece; lines are required and checked only when the new
// document takes them from the request ("pfVersOf", "pfVersBf"). The source itself is found by
// the operation.
std::vector<model::Erreur> FabricationTransformer(const sageom::Conn& conn,
                                                  const model::FabricationTransformerRequeteDTO& d);

} // namespace vandrake::validate
