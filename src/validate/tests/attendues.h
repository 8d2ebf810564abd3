// The errors a check answers, compared and printed as a whole in test failures.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "model/reponse.h"

namespace vandrake::validate {

struct Attendue {
  std::string code;
  std::string message;
  friend bool operator==(const Attendue&, const Attendue&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Attendue& a) {
    return os << a.code << ": " << a.message;
  }
};

inline std::vector<Attendue> attendues(const std::vector<model::Erreur>& erreurs) {
  std::vector<Attendue> liste;
  for (const model::Erreur& e : erreurs) {
    liste.push_back({e.code, e.message});
  }
  return liste;
}

} // namespace vandrake::validate
