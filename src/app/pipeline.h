// One request file turned into one response: read, resolve, log, connect, dispatch, time,
// archive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/etapes.h"
#include "model/connexion.h"
#include "model/reponse.h"
#include "model/requete.h"
#include "pending/reclamation.h"

namespace vandrake::app {

// Request files beyond this size are refused before they are read. A document of this size
// (1.2 million lines) is checked within about 10 times its size, some 460 MiB in the 32-bit
// program: a quarter of its address space (docs/PERFORMANCE.md).
inline constexpr std::uint64_t tailleMaximaleDemande = 64 * 1024 * 1024;

// A request claimed by another live process: answered, left untouched, not listed by a scan.
inline constexpr std::string_view codeEnCours = "DEMANDE_EN_COURS";

// A request whose earlier run stopped after its first write into Sage may have begun.
inline constexpr std::string_view codeInterrompue = "DEMANDE_INTERROMPUE";
inline constexpr std::string_view texteInterrompue =
    "le traitement précédent de cette demande a été interrompu après le début de l'écriture "
    "dans SAGE : vérifiez dans SAGE avant de la déposer à nouveau";

// What a path that names nothing leaves: a log beside the executable holding the result line
// alone, moved to the failed logs (a path given by the caller), or no trace (a file a scan listed
// and another process took since).
enum class Absence { journalisee, sansTrace };

// An envelope's idempotency key that is not a text of 1 to 200 bytes.
inline constexpr std::string_view codeCleInvalide = "CLE_INVALIDE";

// A key already recorded for a request of other `methode` or `data`.
inline constexpr std::string_view codeCleDejaUtilisee = "CLE_DEJA_UTILISEE";

// Runs the whole pipeline for the file at `chemin`; never fails, only warns. A relative path is
// taken from the working folder; texts that quote the path keep it as given.
model::Reponse traiterFichierPendant(std::string_view chemin,
                                     Absence absence = Absence::journalisee);

// A response and, when the request was written and archived, its claim marker, which keeps the
// response until `livree` is called once it has been written out: a run stopped before that
// leaves the response to be answered again when the same path is sent.
class ReponseALivrer {
public:
  explicit ReponseALivrer(model::Reponse r, std::optional<pending::Reclamation> marque = {})
      : reponse(std::move(r)), marque_(std::move(marque)) {}

  const std::optional<pending::Reclamation>& marque() const { return marque_; }
  // The response is out: the marker goes.
  void livree();

  model::Reponse reponse;

private:
  std::optional<pending::Reclamation> marque_;
};

// The same, for the modes that write each response as soon as it is known.
ReponseALivrer traiterFichierALivrer(std::string_view chemin);

// The checks of the request at `chemin` against the live company, and nothing else: no record
// written, no file moved; the step log goes to logs_verifications/ beside the executable.
// Also the keys of its data that the method does not read, which a processing run ignores.
struct ResultatVerification {
  model::Reponse reponse;
  std::vector<std::string> clesInconnues;
};
ResultatVerification verifierFichier(std::string_view chemin);

// The connection-and-dispatch step of a resolved request; `avantEcriture` as for `aiguiller`.
model::Reponse traiterRequete(const model::Requete& requete, Journal journal,
                              const AvantEcriture& avantEcriture = {});

// Where the step log of a request is created: beside the company file in mode "mae", beside
// the executable otherwise.
std::string logsDirPour(const model::Connexion& connexion);

// `nom` inside the folder of the executable; relative to the working folder when the
// executable's path cannot be determined.
std::string presDuProgramme(std::string_view nom);

} // namespace vandrake::app
