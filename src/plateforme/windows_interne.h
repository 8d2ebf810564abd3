// Helpers shared by the Windows sources of this folder.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "texte/resultat.h"

namespace vandrake::plateforme::windows {

// A kernel handle, closed when its owner goes (INVALID_HANDLE_VALUE released, not closed).
struct FermePoignee {
  void operator()(void* h) const;
};
using Poignee = std::unique_ptr<void, FermePoignee>;

// UTF-8 to UTF-16 for the wide API, and back.
std::wstring large(std::string_view utf8);
std::string etroit(std::wstring_view utf16);

// The system's text for an error code, trimmed; the code in hex when the system has none.
std::string texteErreur(unsigned long code);

// The failure of a file operation: the text of GetLastError() alone.
Faute raisonSysteme();

// The failure of any other call, which its callers do not wrap: "operation chemin: text of
// GetLastError()".
Faute fauteSysteme(std::string_view operation, std::string_view chemin);

} // namespace vandrake::plateforme::windows
