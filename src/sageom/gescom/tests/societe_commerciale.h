// A company with the commercial reference records (families, units, items, depots with their
// locations, a stock document), opened for each test.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sageom/tests/avec_connexion.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom::gescom::essai {

using Json = nlohmann::json;
using sageom::essai::refus;

Json societeCommerciale();

class AvecSocieteCommerciale : public sageom::essai::AvecConnexion {
protected:
  nlohmann::json societe() const override { return societeCommerciale(); }

  // The record of a commercial table whose `champ` is `valeur`; null when there is none.
  Json enregistrement(std::string_view nom, std::string_view champ, const Json& valeur) const {
    for (const Json& e : table(nom, "gescom")) {
      if (e.contains(std::string(champ)) && e[std::string(champ)] == valeur) {
        return e;
      }
    }
    return nullptr;
  }
};

} // namespace vandrake::sageom::gescom::essai
