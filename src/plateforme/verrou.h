// A small file held open under an exclusive lock: a process that dies leaves it unlocked, so
// another process can tell a holder that is alive from one that is gone. Its content stays
// readable by others (`lireFichier`) while it is held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "texte/resultat.h"

namespace vandrake::plateforme {

// What an existing locked file is: missing, held by a live process, or free (now held here).
enum class EtatVerrou { absent, tenu, libre };
struct OuvertureVerrou;

// Its files bear names this program makes (markers, keys): their last name is compared as
// written (as infoNomPropre).
class FichierVerrouille {
public:
  // Creates the file at `chemin` with `contenu`, locked, in one step that another process sees
  // whole: the name appears already locked and filled. None when the name is taken.
  static Resultat<std::optional<FichierVerrouille>> creer(std::string_view chemin,
                                                          std::string_view contenu);

  // Takes the lock of an existing file that no live process holds.
  static Resultat<OuvertureVerrou> reprendre(std::string_view chemin);

  // The content of the file at `chemin`, held or not, taking no lock.
  static Resultat<std::string> lire(std::string_view chemin);

  FichierVerrouille(FichierVerrouille&& autre) noexcept;
  FichierVerrouille& operator=(FichierVerrouille&& autre) noexcept;
  FichierVerrouille(const FichierVerrouille&) = delete;
  FichierVerrouille& operator=(const FichierVerrouille&) = delete;
  // Unlocks and closes; the file stays.
  ~FichierVerrouille();

  // Replaces the whole content, lock kept, and waits until it is on the disk unless `surDisque`
  // is false (the content then outlives the process, not the system).
  Statut remplacer(std::string_view contenu, bool surDisque = true);
  // Removes the file, then unlocks it.
  Statut supprimer();

private:
  static constexpr std::intptr_t invalide = -1;

  FichierVerrouille(std::intptr_t poignee, std::string chemin)
      : poignee_(poignee), chemin_(std::move(chemin)) {}
  void fermer();

  std::intptr_t poignee_ = invalide; // a descriptor or a HANDLE
  std::string chemin_;
};

struct OuvertureVerrou {
  EtatVerrou etat = EtatVerrou::absent;
  std::optional<FichierVerrouille> fichier; // locked, when `libre`
  std::string contenu;                      // when `libre`
};

// A long-lived file shared by the processes of a folder: written in place and read whole by any of
// them at any time, while its bytes from `debutVerrous` on, past any content, serve as locks: each
// is held by one open of the file at a time and freed when that open is closed or its process
// dies.
class FichierPartage {
public:
  static constexpr std::uint64_t debutVerrous = std::uint64_t{1} << 40;

  // The file at `chemin`, created when `creer` is true; none when it is absent and not created.
  static Resultat<std::optional<FichierPartage>> ouvrir(std::string_view chemin, bool creer);

  FichierPartage(FichierPartage&& autre) noexcept;
  FichierPartage& operator=(FichierPartage&& autre) noexcept;
  FichierPartage(const FichierPartage&) = delete;
  FichierPartage& operator=(const FichierPartage&) = delete;
  ~FichierPartage();

  // Takes the lock at `position` without waiting; false when another open holds it.
  Resultat<bool> prendre(std::uint64_t position);
  void rendre(std::uint64_t position);

  // The whole content, in one system read while it is under `tampon` bytes.
  Resultat<std::string> lire(std::size_t tampon = 64 * 1024);
  // `octets` at `position`, in one system write.
  Statut ecrire(std::uint64_t position, std::string_view octets);

private:
  static constexpr std::intptr_t invalide = -1;

  explicit FichierPartage(std::intptr_t poignee) : poignee_(poignee) {}
  void fermer();

  std::intptr_t poignee_ = invalide; // a descriptor or a HANDLE
};

// The identifier of the running process.
std::int64_t identifiantProcessus();

} // namespace vandrake::plateforme
