// Fault rules: make member M of kind K fail, answer a value of another kind, or refuse to
// process with given errors; optionally after n calls and for m calls.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "automation/local/objet_local.h"

namespace vandrake::simulateur {

struct ErreurSage {
  std::int32_t code = 0;
  std::string texte;
};

// Member name standing for the creation of an object of the kind (creer, Create, Read…).
inline constexpr std::string_view membreCreation = "@creation";
// Member name of the enumeration of a collection (local elements() and COM's enumerator).
inline constexpr std::string_view membreEnumeration = "_NewEnum";

struct Regle {
  std::string espece;
  std::string membre;
  int apres = 0;   // calls let through before the rule applies
  int pendant = 0; // calls the rule applies to; 0 for all of them
  int vus = 0;     // calls matched so far

  enum class Effet { Echec, Reponse, Refus } effet = Effet::Echec;
  automation::Refus echec;         // Effet::Echec
  automation::Valeur reponse;      // Effet::Reponse
  std::vector<ErreurSage> erreurs; // Effet::Refus: CanProcess false, Errors these items
};

// A rule from its JSON form (see README.md); the failure text when it is malformed.
std::variant<Regle, std::string> lireRegle(const nlohmann::json& json);

// The rules added by tests, for every company.
std::vector<Regle>& reglesDeTest();

// The kind of the test control, which is not part of Sage.
inline constexpr std::string_view especeControle = "Controle";

// Calls seen per kind and member while counting is on (see compterAppels), the test control
// left out: what a request touches, so that a test can make each of those calls fail in turn.
using AppelsComptes = std::map<std::string, std::map<std::string, int>>;
// Clears the counts and starts counting.
void compterAppels();
// The counts since compterAppels(); counting stops.
AppelsComptes appelsComptes();

// The rule that applies to this call, counting the call against every matching rule.
const Regle* appliquer(std::vector<Regle>* reglesSociete, std::string_view espece,
                       std::string_view membre);

} // namespace vandrake::simulateur
