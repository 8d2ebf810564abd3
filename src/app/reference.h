// The method reference and the JSON Schemas of `data`, made from the method table: keys, JSON
// types and log lines from the rows and their records, the rest from each row's prose.
#pragma once

#include <string>
#include <string_view>

#include "texte/resultat.h"

namespace vandrake::app {

// The whole of docs/METHODES.md; fails when a row's prose and its record disagree (a key
// without meaning, a meaning without key, an example that does not decode).
Resultat<std::string> referenceMethodes();

// The catalogue of error codes (docs/codes.json): the common codes, the worker's and every
// method's, each row with when it is answered and whether Sage may hold part of the work.
std::string catalogueCodes();

// The JSON Schema (draft 2020-12) of the `data` of the method named `nom`, indented.
Resultat<std::string> schemaMethode(std::string_view nom);

} // namespace vandrake::app
