// One row of the method table and the handler sequence that every row shares: decode the data
// into the row's record, log the check line, run the checks, log the write line, call the
// operation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/codes.h"
#include "app/etapes.h"
#include "json/forme.h"
#include "json/json.h"
#include "model/reponse.h"
#include "sageom/conn.h"

namespace vandrake::app {

using Erreurs = std::vector<model::Erreur>;

// What only prose can say about a method, for the method reference; the keys, their JSON types
// and the log lines come from the row itself. Rows that share one text (same `objet`) are
// described in one section.
struct Documentation {
  // One row of a key table: keys joined by ", ", and what they mean.
  struct Sens {
    std::string_view cles;
    std::string_view texte;
    std::vector<std::string_view> valeurs = {}; // the only texts the checks accept, if any
  };
  // The table of the elements of a list of records, under its own title.
  struct SousTable {
    std::string_view champ;
    std::string_view titre;
    std::vector<Sens> sens;
  };

  std::string_view objet;     // what the method does, before its keys
  std::vector<Sens> sens;     // every key of `data`
  std::string_view sensComme; // or the meanings of another method's keys
  std::vector<SousTable> sousTables;
  std::string_view regles;      // after the key tables
  std::vector<CasErreur> codes; // the method's own codes, in the order of its steps
  std::string_view suite;       // after the codes: what stays written, the response
  std::string_view exemple;     // a whole request
  std::string_view reponse;     // the response to that request, as the program writes it
};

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
  Documentation doc;
};

// The response of a request whose checks passed and that was not written.
model::Reponse verificationReussie();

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
  if (Statut decodage = data.lier(requete); !decodage) {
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

// Decode, check line and checks only: the handling stops where the write would begin.
template <typename DTO>
model::Reponse verifier(const Methode<DTO>& methode, const sageom::Conn& conn,
                        const json::Brut& data, Journal journal) {
  return traiter(methode, conn, data, journal,
                 [] { return std::optional<model::Reponse>(verificationReussie()); });
}

// A request handled whole; `avantEcriture` runs once the checks have passed, before the first
// write, and may stop it with its response.
using Traitement = std::function<model::Reponse(const sageom::Conn&, const json::Brut&, Journal,
                                                const AvantEcriture&)>;
// A request checked only.
using Verification = std::function<model::Reponse(const sageom::Conn&, const json::Brut&, Journal)>;

// A row with its record type erased, as the table holds it.
struct Entree {
  std::string_view nom;
  Traitement traiter;
  Verification verifier;
  // For the method reference: the shape of `data`, the prose, the log lines of a `data`.
  json::Forme forme;
  Documentation doc;
  std::function<Resultat<std::string>(std::string_view data)> ligneControles;
  std::string_view ligneEcriture;
  // A binding of `data` into the row's record, made while the request file is parsed.
  std::shared_ptr<json::detail::Liaison> (*liaison)();

  template <typename DTO>
  Entree(Methode<DTO> methode)
      : nom(methode.nom), traiter([methode](const sageom::Conn& conn, const json::Brut& data,
                                            Journal journal, const AvantEcriture& avant) {
          return app::traiter(methode, conn, data, journal, avant);
        }),
        verifier([methode](const sageom::Conn& conn, const json::Brut& data, Journal journal) {
          return app::verifier(methode, conn, data, journal);
        }),
        forme(json::formeDe<DTO>()), doc(methode.doc),
        ligneControles(
            [f = methode.ligneControles](std::string_view data) -> Resultat<std::string> {
              DTO requete{};
              if (Statut decodage = json::lire(data, requete); !decodage) {
                return decodage.faute();
              }
              return f(requete);
            }),
        ligneEcriture(methode.ligneEcriture), liaison(&json::lierA<DTO>) {}
};

} // namespace vandrake::app
