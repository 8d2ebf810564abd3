// What a file journal needs: the identity of a file's version, an append-only file synced to
// disk, and an exclusive lock shared with other processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "texte/resultat.h"

namespace vandrake::plateforme {

// Changes whenever the file is written, replaced or removed (times in ns since the epoch).
struct Empreinte {
  bool existe = false;
  std::uint64_t taille = 0;
  std::uint64_t modification = 0;
  std::uint64_t identite = 0; // inode, or the file index on Windows (unread for a folder there)

  friend bool operator==(const Empreinte&, const Empreinte&) = default;
};

Resultat<Empreinte> empreinteFichier(std::string_view chemin);

// The same read from the name alone, without opening the file (on Windows an attribute query,
// which Wine answers without a round trip to its server); there the identity is unknown (0).
Resultat<Empreinte> empreinteParNom(std::string_view chemin);

// Whether two versions may be the same file: their identities differ only when both are known.
inline bool memeFichier(const Empreinte& a, const Empreinte& b) {
  return a.identite == b.identite || a.identite == 0 || b.identite == 0;
}

// Whether `lue` may be the version `connue`, the identity compared only when both are known.
inline bool memeVersion(const Empreinte& connue, const Empreinte& lue) {
  return connue.existe == lue.existe && connue.taille == lue.taille &&
         connue.modification == lue.modification && memeFichier(connue, lue);
}

// The current time on the clock of file times, in ns since the epoch.
std::uint64_t maintenantFichiers();

// File times move by coarse ticks: a file changed again within one tick, to the same size, keeps
// its stamp. A version whose time is this much older than the moment it was read is told apart
// from any later one.
inline constexpr std::uint64_t margeHorodatage = 100'000'000; // ns

inline bool empreinteDistincte(const Empreinte& lue, std::uint64_t luA) {
  return lue.modification + margeHorodatage < luA;
}

// A file open for appending, created when absent; each `ajouter` is one system write at its end.
class FichierAjout {
public:
  static Resultat<FichierAjout> ouvrir(std::string_view chemin);
  // The same without creating it: none when it does not exist.
  static Resultat<std::optional<FichierAjout>> ouvrirExistant(std::string_view chemin);

  FichierAjout(FichierAjout&& autre) noexcept;
  FichierAjout& operator=(FichierAjout&& autre) noexcept;
  FichierAjout(const FichierAjout&) = delete;
  FichierAjout& operator=(const FichierAjout&) = delete;
  ~FichierAjout();

  Statut ajouter(std::string_view octets);
  // The version of the open file, as empreinteFichier gives it for its path.
  Resultat<Empreinte> empreinte() const;
  // What empreinteFichier gives for `chemin`, which may name this file: on Windows, a name whose
  // attributes (times and size) are this file's is taken to be it, with no second opening.
  Resultat<Empreinte> empreinteSousLeNom(std::string_view chemin) const;
  // Cuts the file to `taille` bytes (a torn last line).
  Statut tronquer(std::uint64_t taille);
  // Returns once what was written is on the disk.
  Statut synchroniser();

private:
  static constexpr std::intptr_t invalide = -1;
  explicit FichierAjout(std::intptr_t poignee) : poignee_(poignee) {}
  std::intptr_t poignee_ = invalide;
};

// An exclusive lock on a file (created when absent), shared with other processes. The file stays
// open for the object's life, locked and released as often as needed; going releases the lock.
class Verrou {
public:
  // The file open, not yet locked.
  static Resultat<Verrou> ouvrir(std::string_view chemin);
  // Opened and locked: none when another holder still has it after `attenteMs` (see attendre).
  static Resultat<std::optional<Verrou>> prendre(std::string_view chemin, std::int64_t attenteMs);

  Verrou(Verrou&& autre) noexcept;
  Verrou& operator=(Verrou&& autre) noexcept = delete;
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;
  ~Verrou();

  // Locks it, waiting for another holder to release it `attenteMs` at most (0: a single try);
  // false when it is still held then.
  Resultat<bool> attendre(std::int64_t attenteMs);
  // Releases the lock taken here; the file stays open.
  Statut relacher();

private:
  static constexpr std::intptr_t invalide = -1;
  explicit Verrou(std::intptr_t poignee) : poignee_(poignee) {}
  // Whether the lock is now held here; false while another holder has it.
  Resultat<bool> essayer();
  std::intptr_t poignee_ = invalide;
};

// Removes a file that other processes may hold open as a FichierAjout; one already absent is fine.
// On Windows, where a file removed while open keeps its name until its last holder closes it, it
// is first renamed to `ecart`, a free name beside it: its own name is free at once.
Statut retirerFichierTenu(std::string_view chemin, std::string_view ecart);

// The bytes of a regular file from offset `debut` to its end.
Resultat<std::string> lireDepuis(std::string_view chemin, std::uint64_t debut);

namespace detail {
// Closes a descriptor or a HANDLE (which releases a lock it holds).
void fermerPoignee(std::intptr_t poignee);
} // namespace detail

} // namespace vandrake::plateforme
