// Watches on the entries of folders, kept for the process: the names others create, remove or
// rename in a watched folder are learned without looking at it. On Linux one inotify instance,
// and only for a folder on a local file system (a network share does not report the changes
// other machines make); none on Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace vandrake::plateforme {

using IdVeille = std::int64_t;

// Given for a watch that lost track: changes dropped, or its folder removed, moved or unmounted.
// `toutes` stands for every watch.
inline constexpr IdVeille toutes = -1;

// A watch on the entries of `dossier`; none when it cannot be kept.
std::optional<IdVeille> veiller(std::string_view dossier);

// The changes reported since the last call, in order: the watch and the name created, removed or
// renamed there; an empty name when the watch lost track.
void releverVeilles(const std::function<void(IdVeille, std::string_view)>& changement);

void oublierVeille(IdVeille veille);

} // namespace vandrake::plateforme
