/*
 * Turns one code and message into a failed response, moving both strings into it.
 */
#include "model/reponse.h"

#include <utility>

namespace vandrake::model {

Reponse Echec(std::string code, std::string message) {
  Reponse reponse;
  reponse.erreurs.push_back(Erreur{std::move(code), std::move(message)});
  return reponse;
}

} // namespace vandrake::model
