/*
 * Collects errors in one list, appended in call order; `si` and both `ajouter` return the object
 * so that calls chain.
 */
#include "validate/controles.h"

#include <utility>

namespace vandrake::validate {

// The caller builds the message before the condition is tested, so its arguments must be usable
// either way.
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

Controles& Controles::ajouter(const std::vector<model::Erreur>& erreurs) {
  erreurs_.insert(erreurs_.end(), erreurs.begin(), erreurs.end());
  return *this;
}

bool Controles::existe(const Resultat<bool>& reponse, std::string_view codeSage,
                       std::string_view codeInconnu, std::string message) {
  if (!reponse) {
    ajouter(codeSage, reponse.faute().texte());
    return false;
  }
  // Dereferenced only once a failed lookup has returned above.
  if (!*reponse) {
    ajouter(codeInconnu, std::move(message));
  }
  return *reponse;
}

} // namespace vandrake::validate
