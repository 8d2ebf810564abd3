// How to reach one Sage company and log in.
#pragma once

#include <string>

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
