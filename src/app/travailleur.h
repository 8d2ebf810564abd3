// The worker protocol: one request path per input line, one marked JSON line per response.
#pragma once

#include <functional>
#include <string_view>

#include "app/lignes.h"

namespace vandrake::app {

inline constexpr std::string_view marqueur = "@@VANDRAKE@@ ";

// Writes one whole line at once and flushes it.
using SortieLignes = std::function<void(std::string_view ligne)>;

// Emits the ready object, then serves requests until the input ends; the held connection is
// closed before it returns.
void servirTravailleur(SourceOctets entree, const SortieLignes& sortie);

} // namespace vandrake::app
