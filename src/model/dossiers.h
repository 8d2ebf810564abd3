// Records read from a company folder: the server description and the stored credentials.
#pragma once

#include <string>

#include "json/json.h"

namespace vandrake::model {

// The content of "spc.json".
struct metaSPC {
  std::string companyName;
  std::string serveurSQL;
  std::string baseSQL;
};

// The decrypted content of "secrets.dat".
struct SocieteCredentials {
  std::string login;
  std::string motDePasse;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::metaSPC> {
  static constexpr auto liste = std::tuple{
      champ("companyName", &model::metaSPC::companyName),
      champ("serveurSQL", &model::metaSPC::serveurSQL),
      champ("baseSQL", &model::metaSPC::baseSQL),
  };
};

template <> struct Champs<model::SocieteCredentials> {
  static constexpr auto liste = std::tuple{
      champ("login", &model::SocieteCredentials::login),
      champ("motDePasse", &model::SocieteCredentials::motDePasse),
  };
};

} // namespace vandrake::json
