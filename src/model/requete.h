// A request: the envelope read from its file, and the record the pipeline resolves from it.
#pragma once

#include <optional>
#include <string>

#include "json/json.h"
#include "model/connexion.h"

namespace vandrake::model {

// The content of a request file. `data` stays absent when the key is missing; `cle`, the
// idempotency key, when it is missing or null.
struct RequeteFichier {
  std::string methode;
  json::Brut data;
  std::optional<json::Valeur> cle;
};

// The request once its company's connection parameters are known. Never serialised.
struct Requete {
  Connexion connexion;
  std::string methode;
  json::Brut data;
  std::string cle; // empty without a key
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::RequeteFichier> {
  static constexpr auto liste = std::tuple{
      champ("methode", &model::RequeteFichier::methode),
      champ("data", &model::RequeteFichier::data),
      champ("cle", &model::RequeteFichier::cle),
  };
};

} // namespace vandrake::json
