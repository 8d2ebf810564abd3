#include "validate/controles.h"

#include <utility>

namespace vandrake::validate {

Controles& Controles::si(bool condition, std::string_view code, std::string message) {
  if (condition) {
    ajouter(code, std::move(message));
  }
  return *this;
}

Controles& Controles::ajouter(std::string_view code, std::string message) {
  erreurs_.push_back(model::Erreur{std::string(code), std::move(message)});
  return *this;
}

} // namespace vandrake::validate
