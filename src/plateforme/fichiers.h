// Files and folders named by UTF-8 paths. A failure's text is the system's reason alone ("No such
// file or directory"): the caller names the operation and the path around it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "texte/resultat.h"

namespace vandrake::plateforme {

struct Entree {
  std::string nom;
  bool estDossier = false;

  friend bool operator==(const Entree&, const Entree&) = default;
};

// What a listing tells of an entry, without a look at it by its path.
enum class Genre {
  dossier,
  ordinaire, // a regular file, no link
  autre,     // a link, a device, a pipe, or not told: its path tells what it is
};

// Takes one entry of a folder.
using VisiteEntree = std::function<void(std::string_view nom, Genre genre)>;

namespace detail {
// Gives each entry to `visiter` as it is read; false when the folder does not exist and
// `absentAdmis` is set.
Resultat<bool> parcourir(std::string_view chemin, bool absentAdmis, const VisiteEntree& visiter);
} // namespace detail

// Each entry of a folder ("." and ".." left out) given to `visiter` as it is read, in no set
// order: nothing of the folder is held, whatever its size. On a failure, the entries given
// before it stay given.
Statut parcourirDossier(std::string_view chemin, const VisiteEntree& visiter);

// The entries of a folder ("." and ".." left out), in ascending byte order of their names.
Resultat<std::vector<Entree>> listerDossier(std::string_view chemin);

// Same, but a folder that does not exist gives no list instead of a failure.
Resultat<std::optional<std::vector<Entree>>> listerDossierSiPresent(std::string_view chemin);

// What a path names, links followed.
struct InfoFichier {
  bool existe = false;
  bool ordinaire = false; // a regular file: no folder, device, pipe or socket
  std::uint64_t taille = 0;
};

// A path that does not exist gives `existe` false; a failure only when it cannot be examined.
Resultat<InfoFichier> infoFichier(std::string_view chemin);

// The same for a path whose last name this program makes itself (a claim's marker): that name is
// compared as written, which changes nothing on Windows (names never differ by case alone there)
// and spares Wine a read of the whole folder when it is absent.
Resultat<InfoFichier> infoNomPropre(std::string_view chemin);

// The whole content of a regular file; anything else (a pipe, a device) is refused before any
// read.
Resultat<std::string> lireFichier(std::string_view chemin);

inline constexpr std::string_view pasOrdinaire = "pas un fichier ordinaire";

// Creates the folder and any missing parent; an existing folder is fine.
Statut creerDossiers(std::string_view chemin);

// Moves a file, replacing the target if it exists (on Windows across volumes too).
Statut deplacerFichier(std::string_view source, std::string_view cible);

// Moves a file to a name that is free; fails, moving nothing, when something of that name is
// there or the target's folder is missing (and where the system cannot refuse to replace). The
// target's last name is compared as written (as infoNomPropre).
Statut deplacerSiLibre(std::string_view source, std::string_view cible);

// A file read once and then moved: `ouvrir` opens it once, `lire` reads it whole from that
// handle, and the move goes through the same handle on Windows (by its path on POSIX, where a
// rename has no handle form); closed when the object goes. One made by `designer` is never opened
// and is moved by its path.
class FichierADeplacer {
public:
  // Opens a file for reading it and moving it. On Windows, while it is held, others may read,
  // write, rename or delete it but not replace it, and an opening that does not share deletion
  // is refused; a file held elsewhere without sharing its deletion is opened for reading only
  // and moved by its path.
  static Resultat<FichierADeplacer> ouvrir(std::string_view chemin);
  static FichierADeplacer designer(std::string_view chemin);

  FichierADeplacer(FichierADeplacer&& autre) noexcept;
  FichierADeplacer& operator=(FichierADeplacer&& autre) noexcept;
  FichierADeplacer(const FichierADeplacer&) = delete;
  FichierADeplacer& operator=(const FichierADeplacer&) = delete;
  ~FichierADeplacer();

  const std::string& chemin() const { return chemin_; }

  // The whole content, from the start of the file, as lireFichier reads it; anything but a
  // regular file (a pipe, a device) is refused before any read.
  Resultat<std::string> lire();

  // As deplacerSiLibre and deplacerFichier. Through the handle (Windows) the file moved is the
  // one opened, even when another took its name meanwhile; by its path (POSIX, and Wine, which
  // renames a handle's file by the path it was opened by) it is the file of that name.
  Statut deplacerSiLibre(std::string_view cible);
  Statut deplacerFichier(std::string_view cible);

private:
  static constexpr std::intptr_t invalide = -1;

  FichierADeplacer(std::string chemin, std::intptr_t poignee, bool parSaPoignee)
      : chemin_(std::move(chemin)), poignee_(poignee), parSaPoignee_(parSaPoignee) {}
  void fermer();

  std::string chemin_;
  std::intptr_t poignee_ = invalide; // a descriptor or a HANDLE
  bool parSaPoignee_ = false;        // moved through the handle, which may delete it
};

// Removes a file; one already absent is fine.
Statut supprimerFichier(std::string_view chemin);

// A file open for writing, closed when the object goes. Each `ecrire` is one system write of the
// bytes as they are: nothing is buffered and line feeds are never translated.
class FichierEcriture {
public:
  // Creates the file for reading and writing, emptying a file of that name.
  static Resultat<FichierEcriture> creer(std::string_view chemin);

  // As creer, readable and writable by its owner only (0600 on POSIX, an existing file's mode
  // included); on Windows the folder's access rules apply.
  static Resultat<FichierEcriture> creerPrive(std::string_view chemin);

  // Creates a new file; none when a file of that name is already there, which stays untouched.
  // Its last name is one this program makes, compared as written (as infoNomPropre).
  static Resultat<std::optional<FichierEcriture>> creerSiAbsent(std::string_view chemin);

  FichierEcriture(FichierEcriture&& autre) noexcept;
  FichierEcriture& operator=(FichierEcriture&& autre) noexcept;
  FichierEcriture(const FichierEcriture&) = delete;
  FichierEcriture& operator=(const FichierEcriture&) = delete;
  ~FichierEcriture();

  Statut ecrire(std::string_view octets);
  void fermer();
  bool ouvert() const { return poignee_ != invalide; }

private:
  static constexpr std::intptr_t invalide = -1;

  explicit FichierEcriture(std::intptr_t poignee) : poignee_(poignee) {}

  std::intptr_t poignee_ = invalide; // a descriptor or a HANDLE
};

// Writes a whole file at once, creating or emptying it.
Statut ecrireFichier(std::string_view chemin, std::string_view octets);
// The same, the file readable and writable by its owner only (FichierEcriture::creerPrive).
Statut ecrireFichierPrive(std::string_view chemin, std::string_view octets);

} // namespace vandrake::plateforme
