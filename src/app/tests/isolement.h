// Runs of the program that find the tree otherwise than it is: a folder read-only or on a full
// small disk (a mount namespace of the run's own, which goes with it: nothing stays mounted if
// a test dies), or the program run as "nobody". Linux only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/tests/arbre.h"

namespace vandrake::essais::isolement {

// Why runs in a mount namespace of their own cannot be made here; none when they can.
std::optional<std::string> espacesIndisponibles(const Arbre& arbre);

// Why the program cannot be run as "nobody" on this tree; none when it can.
std::optional<std::string> nobodyIndisponible(const Arbre& arbre);

// `dossier` (a full path) mounted read-only for the run.
std::vector<std::string> enLectureSeule(const std::string& dossier);

struct Disque {
  bool octets = true;  // no byte left
  bool inodes = false; // no file or folder can be created either
  std::string aPart;   // a sub-folder that keeps room (a tmpfs of its own), empty for none
  int kio = 256;       // the size of the disk
};

// `dossier` on a small tmpfs holding a copy of it, filled before the run; what the run leaves
// there is copied back into `dossier` after it. `cache`, an empty folder outside `dossier`,
// keeps the real one reachable meanwhile.
std::vector<std::string> disquePlein(const std::string& dossier, const std::string& cache,
                                     const Disque& disque);

// The program run as nobody (uid and gid 65534, no other group).
std::vector<std::string> commeNobody();

// Gives `dossier` and everything in it to nobody.
void donnerANobody(const std::string& dossier);

} // namespace vandrake::essais::isolement
