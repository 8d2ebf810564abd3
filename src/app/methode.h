// One row of the method table and the handler sequence that every row shares: decode the data
// into the row's record, log the check line, run the checks, log the write line, call the
// operation.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/etapes.h"
#include "json/json.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::app {

using Erreurs = std::vector<model::Erreur>;

// A method of the table, over its request record `DTO`.
template <typename DTO> struct Methode {
  std::string_view nom;
  // The check line, filled with the record's fields.
  std::string (*ligneControles)(const DTO&);
  // The pre-write checks: every error found, in order; empty when the record may be written.
  // Checks may normalise the record (a text cut to what Sage stores); the operation gets it so.
  std::function<Erreurs(const sageom::Conn&, DTO&)> controles;
  std::string_view ligneEcriture;
  // The write itself; its response is the request's.
  model::Reponse (*operation)(const sageom::Conn&, const DTO&);
  // A note logged before the write line; no note when it answers an empty text.
  std::string (*note)(const DTO&) = nullptr;
};

// The response of pre-write checks that found errors.
inline model::Reponse echecControles(Erreurs erreurs) {
  model::Reponse reponse;
  reponse.erreurs = std::move(erreurs);
  return reponse;
}

template <typename DTO>
model::Reponse traiter(const Methode<DTO>& methode, const sageom::Conn& conn,
                       const json::Brut& data, Journal journal,
                       const AvantEcriture& avantEcriture) {
  DTO requete{};
  if (Statut decodage = json::lire(data.texte(), requete); !decodage) {
    return model::Echec("DATA_INVALIDE", decodage.faute().texte());
  }
  logEtape(journal, methode.ligneControles(requete));
  if (Erreurs erreurs = methode.controles(conn, requete); !erreurs.empty()) {
    return echecControles(std::move(erreurs));
  }
  if (avantEcriture) {
    if (std::optional<model::Reponse> arret = avantEcriture()) {
      return *std::move(arret);
    }
  }
  if (methode.note != nullptr) {
    if (std::string note = methode.note(requete); !note.empty()) {
      logEtape(journal, note);
    }
  }
  logEtape(journal, methode.ligneEcriture);
  return methode.operation(conn, requete);
}

// A row with its record type erased, as the table holds it.
struct Entree {
  std::string_view nom;
  std::function<model::Reponse(const sageom::Conn&, const json::Brut&, Journal,
                               const AvantEcriture&)>
      traiter;

  template <typename DTO>
  Entree(Methode<DTO> methode)
      : nom(methode.nom), traiter([methode](const sageom::Conn& conn, const json::Brut& data,
                                            Journal journal, const AvantEcriture& avant) {
          return app::traiter(methode, conn, data, journal, avant);
        }) {}
};

} // namespace vandrake::app
