// Records of the worker protocol and of the scan of every company.
#pragma once

#include <string>

#include "json/json.h"
#include "model/reponse.h"

namespace vandrake::model {

// One request line of the worker protocol.
struct demandeTravailleur {
  std::string fichier;
};

// One item of the scan output.
struct resultatBalayage {
  std::string fichier;
  Reponse reponse;
};

// The object the worker writes once it is ready.
struct Pret {
  bool pret = true;
  std::string version;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::demandeTravailleur> {
  static constexpr auto liste = std::tuple{champ("fichier", &model::demandeTravailleur::fichier)};
};

template <> struct Champs<model::resultatBalayage> {
  static constexpr auto liste = std::tuple{
      champ("fichier", &model::resultatBalayage::fichier),
      champ("reponse", &model::resultatBalayage::reponse),
  };
};

template <> struct Champs<model::Pret> {
  static constexpr auto liste = std::tuple{
      champ("pret", &model::Pret::pret),
      champ("version", &model::Pret::version),
  };
};

} // namespace vandrake::json
