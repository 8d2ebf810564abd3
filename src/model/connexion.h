// How to reach one Sage company and log in.
#pragma once

#include <string>

#include "json/json.h"

namespace vandrake::model {

// Never written to a file, a log or any output. A held connection is compared to the next one by
// its fields.
struct Connexion {
  std::string mode; // "mae" or "server"
  std::string mae;
  std::string serveur;
  std::string baseCompta;
  std::string baseGescom;
  std::string companyName;
  std::string login;
  std::string motDePasse;

  friend bool operator==(const Connexion&, const Connexion&) = default;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::Connexion> {
  static constexpr auto liste = std::tuple{
      champ("mode", &model::Connexion::mode),
      champ("mae", &model::Connexion::mae, omisSiVide),
      champ("serveur", &model::Connexion::serveur, omisSiVide),
      champ("baseCompta", &model::Connexion::baseCompta, omisSiVide),
      champ("baseGescom", &model::Connexion::baseGescom, omisSiVide),
      champ("companyName", &model::Connexion::companyName, omisSiVide),
      champ("login", &model::Connexion::login),
      champ("motDePasse", &model::Connexion::motDePasse),
  };
};

} // namespace vandrake::json
