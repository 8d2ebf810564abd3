// The keys of a request's `data` that its method does not read, for the checks-only mode: a
// misspelt key is otherwise ignored without a word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "json/forme.h"

namespace vandrake::app {

// One line per key of `data` (and of the records of its lists) that `forme` does not declare,
// compared without regard to case, with the nearest declared key when one is close:
// « clé inconnue "compteGenral" (compteGeneral ?) », preceded by « lignes, ligne 2 : » inside a
// list. Nothing for `data` that is not a JSON object.
std::vector<std::string> clesInconnues(const json::Forme& forme, std::string_view data);

} // namespace vandrake::app
