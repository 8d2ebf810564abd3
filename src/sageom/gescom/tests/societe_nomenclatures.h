// The commercial company with what bills of materials and tariffs need: an item marked with a
// bill of materials (KIT01) and two components (VIS, PLANCHE) beside ART01, which is not
// marked; the customer C001 and a supplier F001.
#pragma once

#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {

Json societeNomenclatures();

class AvecSocieteNomenclatures : public AvecSocieteCommerciale {
protected:
  nlohmann::json societe() const override { return societeNomenclatures(); }
};

} // namespace vandrake::sageom::gescom::essai
