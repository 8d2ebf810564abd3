// A company with customers, suppliers and records under them, opened for each test.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "sageom/tests/avec_connexion.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom::compta::essai {

using Json = nlohmann::json;

using sageom::essai::refus;

Json societeTiers();

class AvecSocieteTiers : public sageom::essai::AvecConnexion {
protected:
  nlohmann::json societe() const override { return societeTiers(); }

  // The records of the table whose `champ` is `valeur`.
  Json enregistrements(std::string_view nom, std::string_view champ,
                       std::string_view valeur) const {
    Json trouves = Json::array();
    for (const Json& e : table(nom)) {
      if (e.value(std::string(champ), std::string()) == valeur) {
        trouves.push_back(e);
      }
    }
    return trouves;
  }
};

} // namespace vandrake::sageom::compta::essai
