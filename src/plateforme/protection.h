// The system's data-protection service: bytes sealed for the current user. On Windows it is DPAPI;
// elsewhere authenticated encryption under a per-user key kept in
// ${XDG_CONFIG_HOME:-$HOME/.config}/vandrake/cle-secrets, created on first use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "texte/resultat.h"

namespace vandrake::plateforme {

Resultat<std::string> proteger(std::string_view clair);

// Fails when the bytes were not sealed by `proteger` for this user, or were altered.
Resultat<std::string> deproteger(std::string_view protege);

// Whether `chemin` is the user's key file itself (under any name or link); never on Windows,
// where DPAPI keeps no key in a file.
bool estCleDeProtection(std::string_view chemin);

// The size of the key file where there is one: a file of any other size is not it, and neither
// file needs looking at.
inline constexpr std::uint64_t tailleCleDeProtection = 32;

} // namespace vandrake::plateforme
