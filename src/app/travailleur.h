// The worker protocol: one request path per input line, one marked JSON line per response.
#pragma once

#include <functional>
#include <string_view>

#include "app/lignes.h"
#include "texte/resultat.h"

namespace vandrake::app {

inline constexpr std::string_view marqueur = "@@VANDRAKE@@ ";

// Writes one whole line at once and flushes it, or fails.
using SortieLignes = std::function<Statut(std::string_view ligne)>;

// Emits the ready object, then serves requests until the input ends or an answer cannot be
// written (false then, the cause on standard error); the held connection is closed before it
// returns.
bool servirTravailleur(SourceOctets entree, const SortieLignes& sortie);

// "erreur d'écriture de la réponse: %v\n" on standard error.
void signalerSortieImpossible(const Faute& cause);

} // namespace vandrake::app
