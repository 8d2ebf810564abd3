/*
 * Builds the text of a refusal from a fixed table of messages, so that the wording does not depend
 * on the system.
 */
#include <array>
#include <fmt/format.h>
#include <utility>

#include "automation/local/objet_local.h"

namespace vandrake::automation {
namespace {

// The system's messages for the codes this backend produces.
constexpr std::array<std::pair<std::int32_t, std::string_view>, 6> messages{{
    {codes::exception, "Une exception s'est produite."},
    {codes::nomInconnu, "Nom inconnu."},
    {codes::membreAbsent, "Membre introuvable."},
    {codes::typeIncompatible, "Type incompatible."},
    {codes::nombreArguments, "Nombre de paramètres non valide."},
    {codes::classeNonEnregistree, "Classe non enregistrée"},
}};

// A code outside the table is written in hexadecimal, as with `pasImplemente`: "0x80004001". The
// unsigned cast avoids a minus sign, since these codes are negative as 32-bit integers.
std::string messageSysteme(std::int32_t code) {
  for (const auto& [c, message] : messages) {
    if (c == code) {
      return std::string(message);
    }
  }
  return fmt::format("0x{:08X}", static_cast<std::uint32_t>(code));
}

} // namespace

std::string texteRefus(const Refus& refus) {
  std::string texte = messageSysteme(refus.code);
  // An empty description adds no parentheses; "objet absent" gives "Une exception s'est produite.
  // (objet absent)".
  if (!refus.description.empty()) {
    texte += fmt::format(" ({})", refus.description);
  }
  return texte;
}

} // namespace vandrake::automation
