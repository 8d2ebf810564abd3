/*
 * Lends a Sage connection to a request and decides afterwards whether it stays open. In the active
 * mode a held connection is reused when the parameters are equal and a probe succeeds; otherwise a
 * new one is opened. Releasing closes it unless the mode is active and the answer succeeded. The
 * lent pointer aims into conn_, so it must not be used once fermer has run.
 */
#include "app/connexion_persistante.h"

#include <utility>

#include "plateforme/systeme.h"

namespace vandrake::app {

Resultat<ConnexionPretee> ConnexionPersistante::obtenir(const model::Connexion& connexion,
                                                        Journal journal) {
  if (!actif_) {
    return ouvrir(connexion, journal);
  }
  if (conn_ && connexion == parametres_) {
    Statut sonde = conn_->Sonde();
    if (sonde) {
      return ConnexionPretee{&*conn_, true};
    }
    logEtape(journal, "Connexion Sage conservée inutilisable ({}) : réouverture",
             sonde.faute().texte());
  }
  // Reached when nothing is held, the parameters differ or the probe failed; the old connection is
  // closed before another is opened.
  fermer();
  return ouvrir(connexion, journal);
}

// An opening that waited (a company locked by another process, a slow server) says so in the
// log, whether it then succeeded or not.
Resultat<ConnexionPretee> ConnexionPersistante::ouvrir(const model::Connexion& connexion,
                                                       Journal journal) {
  const std::int64_t debut = plateforme::instantMonotone();
  Resultat<sageom::Conn> ouverte = sageom::Open(connexion);
  // The division truncates to whole milliseconds and the test is strict, so a computed wait of
  // 1000 is not logged.
  if (const std::int64_t attenteMs = (plateforme::instantMonotone() - debut) / 1'000'000;
      attenteMs > attenteSignalee) {
    logEtape(journal, "Ouverture Sage après {} ms d'attente", attenteMs);
  }
  if (!ouverte) {
    return ouverte.faute();
  }
  conn_.emplace(std::move(*ouverte));
  // Recorded only after a successful opening, so the parameters describe the connection held in
  // conn_.
  parametres_ = connexion;
  return ConnexionPretee{&*conn_, false};
}

void ConnexionPersistante::liberer(const model::Reponse& reponse, Journal journal) {
  if (!actif_) {
    fermer();
    return;
  }
  if (!reponse.ok) {
    logEtape(journal, "Réponse en échec : connexion Sage refermée par précaution");
    fermer();
  }
}

void ConnexionPersistante::fermer() {
  if (conn_) {
    conn_->Close();
    conn_.reset();
  }
  parametres_ = model::Connexion{};
}

ConnexionPersistante& connPersistante() {
  static ConnexionPersistante etat;
  return etat;
}

} // namespace vandrake::app
