// The text of a COM failure.
#pragma once

#include <string>
#include <string_view>

#include "automation/com/windows_com.h"
#include "texte/resultat.h"

namespace vandrake::automation::com {

// The system's message for the code (its hexadecimal form when the system has none), then the
// component's description in parentheses when there is one.
std::string texteEchec(HRESULT code, std::wstring_view description = {});

inline Faute fauteCom(HRESULT code, std::wstring_view description = {}) {
  return Faute(texteEchec(code, description));
}

} // namespace vandrake::automation::com
