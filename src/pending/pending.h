// Company folders: the pending request files, the connection of the folder that holds a request,
// and the archive folders of handled files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/connexion.h"
#include "model/dossiers.h"
#include "plateforme/fichiers.h"
#include "plateforme/journal.h"
#include "texte/resultat.h"

namespace vandrake::pending {

// How a scan gives what it finds: each pending request file, and each entry named like a request
// that is no regular file (a folder, a pipe, a device), which is left where it is.
using VisiteDemande = std::function<Statut(const std::string& chemin)>;
using VisiteIgnoree = std::function<void(const std::string& chemin)>;

// Names of an "om" folder read at once by a scan: a folder of any size is never held whole.
inline constexpr std::size_t lotBalayage = 4096;

// Every pending request file under `racine`, given to `demande` in order: companies in name
// order, and within a company the ".json" files of its "om" folder in name order. A folder is
// read by lots of at most `lot` names, each the first names after the last one given and not
// after the greatest one found at the first reading; the entries of a lot that are no regular
// file go to `ignoree` before its requests. A file that appears during the scan is given when
// its name falls in that range and after the last name given, and waits for the next scan
// otherwise. A missing root gives nothing. Fails when the root cannot be read, before anything
// is given, or with the first failure of `demande`, after which nothing more is given.
Statut Balayer(std::string_view racine, const VisiteDemande& demande, const VisiteIgnoree& ignoree,
               std::size_t lot = lotBalayage);

// Whether an entry of an "om" folder is named like a request: ".json", and no reserved name.
bool EstNomDeDemande(std::string_view nom);

struct DossierSage {
  std::string mode; // always "mae"
  std::string chemin;
};

// The company file of a request folder: the first ".mae" in name order, else the last ".gcm".
Resultat<DossierSage> TrouverDossier(std::string_view dossierRequetes);

// The same, found once and kept for the folder while no company file appears or goes there (as
// a watch of the folder reports it, or else while its time stamp and size stay those seen at
// that search, the moves this process makes out of the folder keeping it: ApresDeplacement). The
// absence of "spc.json" is kept the same way by ResoudreConnexion.
Resultat<DossierSage> DossierRetenu(std::string_view dossierRequetes);

// While one lives, the watches of folders (request folders, folders of markers) are read once at
// most, at the first look: what one request finds in them is what was reported as it began.
// Without one, each look reads them.
class UneReleveParDemande {
public:
  UneReleveParDemande();
  ~UneReleveParDemande();
  UneReleveParDemande(const UneReleveParDemande&) = delete;
  UneReleveParDemande& operator=(const UneReleveParDemande&) = delete;
};

// Before a move of this process out of (or within) `dossier`: the folder's stamp, when what was
// found there is kept by the stamp (none when the folder is watched or nothing is kept for it).
std::optional<plateforme::Empreinte> AvantDeplacement(std::string_view dossier);

// After that move: what was found there stays valid when the folder was as last seen just before
// the move (`avant`).
void ApresDeplacement(std::string_view dossier, const plateforme::Empreinte& avant);

struct LectureMetaSPC {
  model::metaSPC meta;
  bool utilisable = false; // read, decoded and all three fields filled
  bool absent = false;     // no such file
};

// The "spc.json" of a request folder; never a failure.
LectureMetaSPC lireMetaSPC(std::string_view dossierRequetes);

// The complete connection for the requests of a folder: credentials from "chat/secrets.dat" in
// its parent, then the server described by a usable "spc.json", or else the company file.
Resultat<model::Connexion> ResoudreConnexion(std::string_view dossierRequetes);

// Whether a path names a file of the company rather than a request: a company file (".mae",
// ".gcm"), a reserved name of the "om" folder ("spc.json"…), a file of a "chat" folder, a
// claim marker (".en-cours"), an entry of the store of idempotency keys (".cles"), a record of
// the queue's state (".etat") or the key of the data protection, whatever its name; `taille` is
// the file's size as just examined.
bool EstProtege(std::string_view fichier, std::uint64_t taille);

// Moves a request file into "archives" beside it; one that was read through `demande` is moved
// through it, and closed once moved or not.
Statut Archiver(plateforme::FichierADeplacer demande);
Statut Archiver(std::string_view fichier);

// Moves a request file into "archives_erreurs" beside it, as deplacerVers.
Statut ArchiverEnErreur(plateforme::FichierADeplacer demande);
Statut ArchiverEnErreur(std::string_view fichier);

// Moves a log from …/logs/x.log to …/logs_erreurs/x.log.
Statut DeplacerLogEnErreur(std::string_view log);

// Moves a regular file into `dossier` under the same name, creating the folder. A file of that
// name already there is first moved aside to the next free numbered name ("x-2.json",
// "x-3.json"…), so that the plain name is always the latest. A missing source creates nothing.
Statut deplacerVers(std::string_view fichier, std::string_view dossier);

} // namespace vandrake::pending
