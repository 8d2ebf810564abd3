// What a company's queue keeps for the person on call, in "om/.etat/": the failures of archived
// requests (a bounded journal, one line per request, "echecs.jsonl" then "echecs-1.jsonl") and
// one record per interrupted request ("<name>.interrompue"), which a person marks as checked.
// Nothing of it is written for a request that succeeds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "model/reponse.h"
#include "texte/resultat.h"

namespace vandrake::pending {

// The folder of the records of the "om" folder `om`.
std::string DossierEtat(std::string_view om);

// The journal of failures passes to its previous generation beyond this size.
inline constexpr std::int64_t tailleJournalEchecs = 256 * 1024;

// One failed request, as archived.
struct EchecNote {
  std::int64_t instant = 0; // seconds since the epoch
  std::string date;         // local time
  std::string nom;
  std::string code;
  std::string message; // cut at 500 bytes
};

// An interrupted request: what was known of its earlier run, and the mark of a person.
struct Interruption {
  std::string nom;
  std::string date; // local time of the answer
  std::int64_t instant = 0;
  std::string methode;
  std::string piece;
  std::string identifiant;
  std::int64_t processus = 0; // of the earlier run, when its marker told it
  std::string debut;
  std::string vu; // local time a person marked it checked
};

// What the pipeline knows of a failed request besides its answer.
struct ContexteEchec {
  bool interrompue = false; // answered as a run stopped after its write began
  std::string methode;
  std::int64_t processus = 0;
  std::string debut;
};

// Seconds since the epoch.
std::int64_t InstantCourant();

// Notes the failure of the request `fichier`, archived in error from its "om" folder; an
// interrupted one gets its record too. Nothing for a request outside a folder named "om".
// Failures are warned on standard error, never answered.
void NoterEchec(std::string_view fichier, const model::Reponse& reponse,
                const ContexteEchec& contexte);

// The failures noted since `depuis` (seconds since the epoch), oldest first; `complet` false
// when the journal no longer reaches back that far.
struct EchecsRecents {
  std::vector<EchecNote> echecs;
  bool complet = true;
};
EchecsRecents LireEchecs(std::string_view om, std::int64_t depuis);

// The interrupted requests recorded, checked or not, in name order.
std::vector<Interruption> LireInterruptions(std::string_view om);

// A claim as the person on call sees it: the process recorded and whether it still runs (judged
// from its identifier and start, against reuse).
struct ReclamationVue {
  std::string nom; // of the request
  std::int64_t processus = 0;
  std::string debut;
  bool vivant = false;
  bool demandePresente = false; // the request is still in "om"
};

// The claims of the "om" folder `om`, in name order, read without touching any lock. A marker
// that cannot be read or decoded is taken as held by a live process: on Windows a marker is empty
// between its creation and its content. One left so by a stop is answered DEMANDE_INTERROMPUE by
// the next run.
std::vector<ReclamationVue> ReclamationsVues(std::string_view om);

// Marks the interrupted request `nom` as checked; a failure when it has no record or is already
// marked.
Statut MarquerVu(std::string_view om, std::string_view nom);

} // namespace vandrake::pending

namespace vandrake::json {

template <> struct Champs<pending::EchecNote> {
  static constexpr auto liste = std::tuple{
      champ("instant", &pending::EchecNote::instant), champ("date", &pending::EchecNote::date),
      champ("nom", &pending::EchecNote::nom),         champ("code", &pending::EchecNote::code),
      champ("message", &pending::EchecNote::message),
  };
};

template <> struct Champs<pending::Interruption> {
  static constexpr auto liste = std::tuple{
      champ("nom", &pending::Interruption::nom),
      champ("date", &pending::Interruption::date),
      champ("instant", &pending::Interruption::instant),
      champ("methode", &pending::Interruption::methode, omisSiVide),
      champ("piece", &pending::Interruption::piece, omisSiVide),
      champ("identifiant", &pending::Interruption::identifiant, omisSiVide),
      champ("processus", &pending::Interruption::processus),
      champ("debut", &pending::Interruption::debut, omisSiVide),
      champ("vu", &pending::Interruption::vu, omisSiVide),
  };
};

} // namespace vandrake::json
