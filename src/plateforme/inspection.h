// Read-only looks at what other processes hold or leave: whether a process still runs, a small
// file read without hindering its holder, and the volume of a folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "texte/resultat.h"

namespace vandrake::plateforme {

// Whether the process `processus` runs and started no later than `debutAuPlusTard` (seconds
// since the epoch), so that an identifier reused by a newer process is not taken for it.
bool processusVivant(std::int64_t processus, std::int64_t debutAuPlusTard);

// The content of a small regular file, opened so that its holder may still write, rename or
// remove it meanwhile (on Windows, every sharing granted); a region locked by its holder fails.
Resultat<std::string> lireSansGener(std::string_view chemin);

// The regular files directly in a folder: their number and total size.
struct Volume {
  std::int64_t fichiers = 0;
  std::int64_t octets = 0;
};

// None when the folder does not exist.
Resultat<std::optional<Volume>> mesurerDossier(std::string_view chemin);

} // namespace vandrake::plateforme
