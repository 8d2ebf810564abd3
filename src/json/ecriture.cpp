/*
 * Appends compact JSON to a string supplied by the caller, from parsed values, texts or doubles.
 * The tree is walked recursively, and its texts and keys pass through the same escaping routine
 * that record writing uses. Doubles take a separate path, the only one here that can fail, and it
 * does so before appending anything.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "json/json.h"
#include "texte/format.h"
#include "texte/utf8.h"

namespace vandrake::json {

namespace {

void ajouterEchappe(std::string& sortie, char32_t c) {
  static constexpr char hexa[] = "0123456789abcdef";
  sortie += "\\u";
  for (int i = 3; i >= 0; --i) {
    sortie += hexa[(c >> (4 * i)) & 0xF];
  }
}

void ajouterAscii(std::string& sortie, char c) {
  switch (c) {
  case '"':
    sortie += "\\\"";
    return;
  case '\\':
    sortie += "\\\\";
    return;
  case '\n':
    sortie += "\\n";
    return;
  case '\r':
    sortie += "\\r";
    return;
  case '\t':
    sortie += "\\t";
    return;
  case '<':
  case '>':
  case '&':
    ajouterEchappe(sortie, static_cast<char32_t>(c));
    return;
  default:
    break;
  }
  if (static_cast<unsigned char>(c) < 0x20) {
    ajouterEchappe(sortie, static_cast<char32_t>(c));
  } else {
    sortie += c;
  }
}

void ecrireDansValeur(std::string& sortie, const Valeur& v) {
  switch (v.sorte) {
  case Valeur::Sorte::nul:
    sortie += "null";
    return;
  case Valeur::Sorte::booleen:
    sortie += v.booleen ? "true" : "false";
    return;
  case Valeur::Sorte::nombre:
    // The literal is copied as it was read, so no digit is lost through a double.
    sortie += v.texte;
    return;
  case Valeur::Sorte::texte:
    detail::ecrireTexte(sortie, v.texte);
    return;
  case Valeur::Sorte::liste:
    sortie += '[';
    for (std::size_t i = 0; i < v.elements.size(); ++i) {
      sortie += i > 0 ? "," : "";
      ecrireDansValeur(sortie, v.elements[i]);
    }
    sortie += ']';
    return;
  case Valeur::Sorte::objet:
    sortie += '{';
    // Members keep their stored order, and repeated keys are all written.
    for (std::size_t i = 0; i < v.membres.size(); ++i) {
      sortie += i > 0 ? "," : "";
      detail::ecrireTexte(sortie, v.membres[i].cle);
      sortie += ':';
      ecrireDansValeur(sortie, v.membres[i].valeur);
    }
    sortie += '}';
    return;
  }
}

} // namespace

std::string ecrireValeur(const Valeur& valeur) {
  std::string sortie;
  ecrireDansValeur(sortie, valeur);
  return sortie;
}

namespace detail {

void ecrireTexte(std::string& sortie, std::string_view texte) {
  // The bytes written as they are: ASCII but for controls, quotes, backslashes and <>&.
  static constexpr auto simples = [] {
    std::array<bool, 256> table{};
    for (unsigned c = 0x20; c < 0x80; ++c) {
      table[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
    }
    return table;
  }();
  sortie += '"';
  for (std::size_t pos = 0; pos < texte.size();) {
    // A run of ASCII written as it is goes whole.
    std::size_t fin = pos;
    while (fin < texte.size() && simples[static_cast<unsigned char>(texte[fin])]) {
      ++fin;
    }
    sortie.append(texte.substr(pos, fin - pos));
    // Stops before the decoder would be called on an empty remainder.
    if ((pos = fin) == texte.size()) {
      break;
    }
    const std::size_t debut = pos;
    char32_t c;
    // Decoding moves pos past the character, while debut keeps its start so that its original
    // bytes can be copied.
    const bool valide = texte::decoderCaractere(texte, pos, c);
    if (c < 0x80) {
      ajouterAscii(sortie, static_cast<char>(c));
    } else if (!valide || c == 0x2028 || c == 0x2029) {
      // Malformed input is escaped from the value the decoder left in c; U+2028 and U+2029 are
      // valid but escaped too.
      ajouterEchappe(sortie, c);
    } else {
      sortie.append(texte.substr(debut, pos - debut));
    }
  }
  sortie += '"';
}

Statut ecrireFlottant(std::string& sortie, double valeur) {
  if (!std::isfinite(valeur)) {
    return faute("json: valeur non finie {}", texte::flottantV(valeur));
  }
  const double grandeur = std::fabs(valeur);
  // Zero is excluded or it would fall below 1e-6 and take an exponent. 1e20 is written in full,
  // 1e21 becomes "1e+21".
  const bool exposant = grandeur != 0 && (grandeur < 1e-6 || grandeur >= 1e21);
  std::array<char, 400> tampon; // enough for any double in fixed notation
  const auto format = exposant ? std::chars_format::scientific : std::chars_format::fixed;
  // Without a precision, to_chars gives the shortest digits that read back as the same double.
  std::string_view chiffres(
      tampon.data(),
      std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur, format).ptr -
          tampon.data());
  // "1e-07" is written "1e-7".
  const std::size_t n = chiffres.size();
  // For "1e-07", n is 5 and the three characters from index 1 are "e-0": "1e-" is kept, then '7'
  // added. "1e-10" does not match and stays whole.
  if (exposant && n >= 4 && chiffres.substr(n - 4, 3) == "e-0") {
    sortie.append(chiffres.substr(0, n - 2));
    sortie += chiffres.back();
  } else {
    sortie.append(chiffres);
  }
  return {};
}

} // namespace detail

} // namespace vandrake::json
