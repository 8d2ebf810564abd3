// The response to one request and its items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/json.h"

namespace vandrake::model {

// One coded error: an upper-case code and a French message.
struct Erreur {
  std::string code;
  std::string message;
};

// One written journal entry.
struct EcritureResultat {
  std::int32_t ligne = 0;
  std::string numero;
};

// One settled instalment.
struct EcheanceReglee {
  std::string date;
  double montant = 0;
};

// A default-constructed response already reads as a failure, because ok starts false; success has
// to be set explicitly. Echec relies on this and only adds the error.
struct Reponse {
  bool ok = false;
  std::string piece;
  std::vector<EcritureResultat> ecritures;
  std::vector<EcheanceReglee> echeances;
  std::string identifiant;
  std::vector<Erreur> erreurs;
  std::string message;
  // Still 0 in what Echec returns, so a measured time has to be filled in afterwards.
  std::int64_t dureeMs = 0;
};

// The failure response carrying exactly one error.
Reponse Echec(std::string code, std::string message);

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::Erreur> {
  // Nothing in the struct refers to this tuple, so a member added there needs its own entry here.
  static constexpr auto liste = std::tuple{
      champ("code", &model::Erreur::code),
      champ("message", &model::Erreur::message),
  };
};

template <> struct Champs<model::EcritureResultat> {
  static constexpr auto liste = std::tuple{
      champ("ligne", &model::EcritureResultat::ligne),
      champ("numero", &model::EcritureResultat::numero),
  };
};

template <> struct Champs<model::EcheanceReglee> {
  // Only the date carries omisSiVide; a montant of 0 gets no such treatment.
  static constexpr auto liste = std::tuple{
      champ("date", &model::EcheanceReglee::date, omisSiVide),
      champ("montant", &model::EcheanceReglee::montant),
  };
};

// Placed after the specialisations for its three element types, since a specialisation must be
// declared before anything instantiates it.
template <> struct Champs<model::Reponse> {
  // ok and dureeMs go without omisSiVide, so false and 0 stay plain values. After Echec, erreurs
  // holds one entry while the other marked members are empty.
  static constexpr auto liste = std::tuple{
      champ("ok", &model::Reponse::ok),
      champ("piece", &model::Reponse::piece, omisSiVide),
      champ("ecritures", &model::Reponse::ecritures, omisSiVide),
      champ("echeances", &model::Reponse::echeances, omisSiVide),
      champ("identifiant", &model::Reponse::identifiant, omisSiVide),
      champ("erreurs", &model::Reponse::erreurs, omisSiVide),
      champ("message", &model::Reponse::message, omisSiVide),
      champ("dureeMs", &model::Reponse::dureeMs),
  };
};

} // namespace vandrake::json
