// The Sage connection of a request: opened for it alone, or, in the worker mode, kept from one
// request to the next while they come for the same company and succeed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/etapes.h"
#include "model/connexion.h"
#include "model/reponse.h"
#include "sageom/conn.h"
#include "texte/resultat.h"

namespace vandrake::app {

// A connection lent to one request; it stays owned by the state below.
struct ConnexionPretee {
  sageom::Conn* conn = nullptr;
  bool reutilisee = false;
};

// One per process (`connPersistante`), used by the main thread only.
class ConnexionPersistante {
public:
  // Worker mode: connections outlive their request. Set once, when the worker starts.
  void activer() { actif_ = true; }
  bool actif() const { return actif_; }

  Resultat<ConnexionPretee> obtenir(const model::Connexion& connexion, Journal journal);
  void liberer(const model::Reponse& reponse, Journal journal);
  // Closes and forgets the held connection, if any.
  void fermer();

  // An opening that takes longer (ms) is logged with its wait.
  static constexpr std::int64_t attenteSignalee = 1000;

private:
  Resultat<ConnexionPretee> ouvrir(const model::Connexion& connexion, Journal journal);

  bool actif_ = false;
  std::optional<sageom::Conn> conn_;
  model::Connexion parametres_; // those of `conn_`, kept in memory only
};

ConnexionPersistante& connPersistante();

inline Resultat<ConnexionPretee> obtenirConnexion(const model::Connexion& connexion,
                                                  Journal journal) {
  return connPersistante().obtenir(connexion, journal);
}
inline void libererConnexion(const model::Reponse& reponse, Journal journal) {
  connPersistante().liberer(reponse, journal);
}
inline void fermerConnPersistante() {
  connPersistante().fermer();
}

} // namespace vandrake::app
