// Pre-write checks of customer and supplier tariffs.
#pragma once

#include <vector>

#include "model/reponse.h"
#include "model/tarif.h"
#include "sageom/conn.h"

namespace vandrake::validate {

// The item first, alone (validerArticleParent); then the partner's account and the price,
// both checked whatever the other finds.
std::vector<model::Erreur> TarifClient(const sageom::Conn& conn,
                                       const model::TarifClientRequeteDTO& d);
std::vector<model::Erreur> TarifFournisseur(const sageom::Conn& conn,
                                            const model::TarifFournisseurRequeteDTO& d);

} // namespace vandrake::validate
