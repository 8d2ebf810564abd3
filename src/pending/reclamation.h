// The claim on a request being written into Sage: a marker "om/.en-cours/<name>", held locked by
// the process that handles the request and removed once the request is archived. A marker that
// no live process holds tells that a run stopped after Sage may have written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "model/reponse.h"
#include "plateforme/verrou.h"
#include "texte/resultat.h"

namespace vandrake::pending {

// What a marker holds: the run that took it, and the answer once the request is answered, until
// that answer is delivered or the request archived.
struct Marque {
  std::int64_t processus = 0;
  std::string debut;
  std::int64_t jour = 0; // days since 1970-01-01 (UTC) at the start
  std::optional<model::Reponse> reponse;
  std::string empreinte; // of the answered request's `methode` and `data` (EmpreinteDemande)
};

// The marker of the request file `fichier`.
std::string CheminMarque(std::string_view fichier);

// Removes the markers, in the "om" folder `om`, whose request is no longer there and that no
// live process holds: a run stopped between the archive move and the removal of its marker.
// One that holds an answer not delivered stays for a resend of the same path, as long as the
// company keeps its idempotency keys.
void RetirerMarquesOrphelines(std::string_view om);

// A claim as a reader sees it, without touching its lock: the process recorded in its marker and
// whether that process still runs (judged from its identifier and start, against reuse).
struct ReclamationVue {
  std::string nom; // of the request
  std::int64_t processus = 0;
  std::string debut;
  bool vivant = false;
  bool demandePresente = false; // the request is still in "om"
};

// The claims of the "om" folder `om`, in name order. A marker that cannot be read or decoded is
// taken as held by a live process: on Windows its holder's lock refuses the read, and a marker
// is empty there between its creation and its content. One left so by a stop is answered
// DEMANDE_INTERROMPUE by the next run.
std::vector<ReclamationVue> ReclamationsEnCours(std::string_view om);

enum class EtatReclamation { libre, tenue, abandonnee };
struct ExamenReclamation;

class Reclamation {
public:
  // Takes the claim on a request; none when a marker is already there.
  static Resultat<std::optional<Reclamation>> Prendre(std::string_view fichier);

  // The state of the marker of a request.
  static Resultat<ExamenReclamation> Examiner(std::string_view fichier);

  // What the marker held; an unreadable marker gives an empty one.
  const Marque& marque() const { return marque_; }

  // Keeps `reponse`, the answer to the request whose digest is `empreinte`,
  // in the marker, which stays after this object goes; on the disk unless `surDisque` is false.
  Statut Enregistrer(const model::Reponse& reponse, std::string empreinte, bool surDisque = true);

  // Removes the marker.
  Statut Liberer() { return fichier_.supprimer(); }

private:
  Reclamation(plateforme::FichierVerrouille fichier, Marque marque)
      : fichier_(std::move(fichier)), marque_(std::move(marque)) {}

  plateforme::FichierVerrouille fichier_;
  Marque marque_;
};

struct ExamenReclamation {
  EtatReclamation etat = EtatReclamation::libre;
  std::optional<Reclamation> reprise; // the abandoned marker, now held by this process
};

} // namespace vandrake::pending

namespace vandrake::json {

template <> struct Champs<pending::Marque> {
  static constexpr auto liste = std::tuple{
      champ("processus", &pending::Marque::processus),
      champ("debut", &pending::Marque::debut),
      champ("jour", &pending::Marque::jour),
      champ("reponse", &pending::Marque::reponse, omisSiVide),
      champ("empreinte", &pending::Marque::empreinte, omisSiVide),
  };
};

} // namespace vandrake::json
