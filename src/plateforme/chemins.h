// Paths as UTF-8 text. These helpers look at the text alone and never consult the file system.
#pragma once

#include <string>
#include <string_view>

namespace vandrake::plateforme {

// The folder part of a path: everything before its last element, "." for a bare name.
// The folder of "." is "." as well, so a bare name's parent is the working folder too.
std::string dossierDe(std::string_view chemin);

// The last element of a path, trailing separators ignored.
std::string nomDe(std::string_view chemin);

// `dossier` and `nom` joined by the platform's separator.
std::string joindre(std::string_view dossier, std::string_view nom);

// Whether a path starts from a root ("/x"; on Windows "C:\\x" or "\\\\serveur\\x") rather than
// from the working folder.
bool estAbsolu(std::string_view chemin);

// The path with "." elements and repeated separators removed and each ".." taken out with the
// element before it ("a/./b" and "a/x/../b" give "a/b"); a ".." at the root stays at the root,
// and the leading ".." of a relative path are kept.
std::string nettoyer(std::string_view chemin);

// The part of a name from its last dot (".json"), empty when it has none.
std::string_view extensionDe(std::string_view nom);

// The name without its extension.
std::string_view sansExtension(std::string_view nom);

} // namespace vandrake::plateforme
