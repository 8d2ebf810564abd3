/*
 * Builds the readable text of a COM failure from the system's message table, or from the bare
 * code.
 */
#include "automation/com/echec.h"

#include <array>
#include <fmt/format.h>

#include "automation/com/variante.h"
#include "texte/utf8.h"

namespace vandrake::automation::com {
namespace {

std::string messageSysteme(HRESULT code) {
  std::array<wchar_t, 512> tampon{};
  // A failed lookup returns length 0, and the empty text makes texteEchec fall back to
  // hexadecimal. Inserts such as %1 stay as written, since no arguments are supplied for them.
  const DWORD longueur = ::FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(code),
      0, tampon.data(), static_cast<DWORD>(tampon.size()), nullptr);
  // System messages end with a line break, which would split the text before the description.
  return std::string(texte::rogner(depuisLarge({tampon.data(), longueur})));
}

} // namespace

std::string texteEchec(HRESULT code, std::wstring_view description) {
  std::string texte = messageSysteme(code);
  if (texte.empty()) {
    texte = fmt::format("0x{:08X}", static_cast<std::uint32_t>(code));
  }
  if (!description.empty()) {
    texte += fmt::format(" ({})", depuisLarge(description));
  }
  return texte;
}

} // namespace vandrake::automation::com
