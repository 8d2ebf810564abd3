// A company with journals, general accounts, a customer, analytic plans and sections, and one
// entry already written, opened for each test.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sageom/tests/avec_connexion.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom::compta::essai {

using Json = nlohmann::json;

using sageom::essai::refus;

// VTE numbers its pieces and keeps allocations; OD does not number them; ACH numbers them but
// drops allocations. 706000 and 607000 take allocations, 411000 does not.
Json societeEcritures();

class AvecSocieteEcritures : public sageom::essai::AvecConnexion {
protected:
  nlohmann::json societe() const override { return societeEcritures(); }
};

} // namespace vandrake::sageom::compta::essai
