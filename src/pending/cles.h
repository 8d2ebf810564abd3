// The company's store of idempotency keys: one small file per key, "om/.cles/<digest>.cle",
// named by the SHA-256 digest of the key. It is created locked by the process that begins the
// write of the key's request, and keeps, once answered, the key, its method, the digest of the
// request, the date and the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "model/reponse.h"
#include "plateforme/verrou.h"
#include "texte/resultat.h"

namespace vandrake::pending {

// Keys are kept this many days by default (the "conservationClesJours" of spc.json otherwise).
inline constexpr std::int64_t joursConservationCles = 90;

// Bytes of a key, at least one.
inline constexpr std::size_t tailleMaximaleCle = 200;

// What the store holds for a key.
struct EntreeCle {
  std::string cle;
  std::string methode;
  std::string empreinte; // of the request's `methode` and `data`
  std::string date;      // local time the write began, "2026-12-25 10:30:00"
  std::int64_t jour = 0; // days since 1970-01-01 (UTC), for the purge
  std::int64_t processus = 0;
  std::optional<model::Reponse> reponse; // once answered
};

// Days since 1970-01-01 (UTC).
std::int64_t JourCourant();

// The local time, "2026-12-25 10:30:00", or "2026-12-25 10:30:00.123" with its milliseconds.
std::string DateLocale(bool millisecondes = false);

// The days a key is kept by the company of the request folder `om`.
std::int64_t JoursConservation(std::string_view om);

// The digest that tells two requests of one key apart.
std::string EmpreinteDemande(std::string_view methode, std::string_view data);

// The entry of a request about to be written, dated now.
EntreeCle NouvelleEntree(std::string cle, std::string methode, std::string_view data);

// The file of `cle` in the request folder `om`.
std::string CheminCle(std::string_view om, std::string_view cle);

// Removes, at most once a day per folder, the entries older than the company's retention; the
// stamp "om/.cles/purge" holds the day of the last purge.
void PurgerCles(std::string_view om);

struct ExamenCle;

class ReservationCle {
public:
  // Creates the entry of a key, held locked; none when the key is already in the store.
  static Resultat<std::optional<ReservationCle>> Prendre(std::string_view om,
                                                         const EntreeCle& entree);

  const EntreeCle& entree() const { return entree_; }

  // Records the answer durably; the entry stays when this object goes.
  Statut Enregistrer(const model::Reponse& reponse);

  // Removes the entry: the request wrote nothing, and the key may serve again.
  Statut Liberer() { return fichier_.supprimer(); }

private:
  ReservationCle(plateforme::FichierVerrouille fichier, EntreeCle entree)
      : fichier_(std::move(fichier)), entree_(std::move(entree)) {}
  friend Resultat<ExamenCle> ExaminerCle(std::string_view om, std::string_view cle);

  plateforme::FichierVerrouille fichier_;
  EntreeCle entree_;
};

// A key as the store has it: unknown, being written by a live process, or known (answered, or
// left unanswered by a run that stopped, then held here in `reprise`).
struct ExamenCle {
  enum class Etat { inconnue, tenue, connue } etat = Etat::inconnue;
  EntreeCle entree;
  std::optional<ReservationCle> reprise;
};

// The state of `cle` in the store of `om`.
Resultat<ExamenCle> ExaminerCle(std::string_view om, std::string_view cle);

} // namespace vandrake::pending

namespace vandrake::json {

template <> struct Champs<pending::EntreeCle> {
  static constexpr auto liste = std::tuple{
      champ("cle", &pending::EntreeCle::cle),
      champ("methode", &pending::EntreeCle::methode),
      champ("empreinte", &pending::EntreeCle::empreinte),
      champ("date", &pending::EntreeCle::date),
      champ("jour", &pending::EntreeCle::jour),
      champ("processus", &pending::EntreeCle::processus),
      champ("reponse", &pending::EntreeCle::reponse, omisSiVide),
  };
};

} // namespace vandrake::json
