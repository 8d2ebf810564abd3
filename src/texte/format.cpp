/*
 * Writes texts and numbers through std::to_chars, which ignores the locale. guillemets decodes one
 * character at a time and hands it on to be kept or escaped. The floating forms share the
 * treatment of NaN and infinities, and centimes reads its result back from the digits of
 * deuxDecimales, so both round alike.
 */
#include "texte/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "texte/utf8.h"

namespace vandrake::texte {

namespace {

struct Plage {
  char32_t premier;
  char32_t dernier;
};

// Ranges with both ends included, sorted and apart, as the binary search below needs.
constexpr Plage imprimables[] = {
#include "texte/imprimables_table.inc"
};

// Finds the first range that does not end before c; c is printable if that range also starts at or
// before it.
bool estImprimable(char32_t c) {
  const auto trouve = std::lower_bound(std::begin(imprimables), std::end(imprimables), c,
                                       [](const Plage& p, char32_t x) { return p.dernier < x; });
  return trouve != std::end(imprimables) && trouve->premier <= c;
}

void ajouterHexa(std::string& sortie, std::string_view prefixe, char32_t valeur, int chiffres) {
  static constexpr char hexa[] = "0123456789abcdef";
  sortie += prefixe;
  for (int i = chiffres - 1; i >= 0; --i) {
    sortie += hexa[(valeur >> (4 * i)) & 0xF];
  }
}

char echappementCourt(char32_t c) {
  switch (c) {
  case '\a':
    return 'a';
  case '\b':
    return 'b';
  case '\f':
    return 'f';
  case '\n':
    return 'n';
  case '\r':
    return 'r';
  case '\t':
    return 't';
  case '\v':
    return 'v';
  case '"':
    return '"';
  case '\\':
    return '\\';
  default:
    return 0;
  }
}

// The order matters. c is read only when decoding succeeded, since it may hold nothing otherwise,
// and the short escapes come before the printable test because the quote and the backslash are
// printable too.
void ajouterGuillemete(std::string& sortie, std::string_view texte, std::size_t debut,
                       std::size_t fin, char32_t c, bool valide) {
  if (!valide) {
    ajouterHexa(sortie, "\\x", static_cast<unsigned char>(texte[debut]), 2);
  } else if (char court = echappementCourt(c)) {
    sortie += '\\';
    sortie += court;
  } else if (estImprimable(c)) {
    sortie.append(texte.substr(debut, fin - debut));
  } else if (c < 0x20 || c == 0x7F) {
    ajouterHexa(sortie, "\\x", c, 2);
  } else if (c < 0x10000) {
    ajouterHexa(sortie, "\\u", c, 4);
  } else {
    ajouterHexa(sortie, "\\U", c, 8);
  }
}

std::string nonFini(double valeur) {
  if (std::isnan(valeur)) {
    return "NaN";
  }
  return valeur > 0 ? "+Inf" : "-Inf";
}

template <typename... Args> std::string versTexte(Args... args) {
  std::array<char, 400> tampon; // enough for any double in fixed notation
  auto fin = std::to_chars(tampon.data(), tampon.data() + tampon.size(), args...).ptr;
  return std::string(tampon.data(), fin);
}

// The sign counts in the width: -5 on 4 gives -005. A number longer than its width is written
// whole.
void ajouterEntier(std::string& sortie, std::int64_t valeur, std::size_t largeur) {
  std::array<char, 24> tampon;
  char* fin = std::to_chars(tampon.data(), tampon.data() + tampon.size(), valeur).ptr;
  std::string_view chiffres(tampon.data(), static_cast<std::size_t>(fin - tampon.data()));
  if (chiffres.starts_with('-')) {
    sortie += '-';
    chiffres.remove_prefix(1);
    largeur = largeur > 0 ? largeur - 1 : 0;
  }
  sortie.append(largeur > chiffres.size() ? largeur - chiffres.size() : 0, '0');
  sortie.append(chiffres);
}

} // namespace

std::string guillemets(std::string_view texte) {
  std::string sortie = "\"";
  for (std::size_t pos = 0; pos < texte.size();) {
    const std::size_t debut = pos;
    char32_t c;
    const bool valide = decoderCaractere(texte, pos, c);
    ajouterGuillemete(sortie, texte, debut, pos, c, valide);
  }
  sortie += '"';
  return sortie;
}

std::string flottantV(double valeur) {
  if (!std::isfinite(valeur)) {
    return nonFini(valeur);
  }
  // The shortest scientific form is written first, just to read its exponent: 123456.5 gives
  // 1.234565e+05, so 5 and fixed notation; 1000000 gives 1e+06, kept as it is.
  std::string scientifique = versTexte(valeur, std::chars_format::scientific);
  const int exposant = std::atoi(scientifique.c_str() + scientifique.find('e') + 1);
  if (exposant < -4 || exposant >= 6) {
    return scientifique;
  }
  return versTexte(valeur, std::chars_format::fixed);
}

std::string deuxDecimales(double valeur) {
  if (!std::isfinite(valeur)) {
    return nonFini(valeur);
  }
  return versTexte(valeur, std::chars_format::fixed, 2);
}

std::int64_t centimes(double valeur) {
  constexpr double limite = 9e16; // the cents of larger values do not fit the digits read below
  if (!std::isfinite(valeur)) {
    return 0;
  }
  // Below this limit the cents stay under 9e18, within 64 bits.
  if (std::fabs(valeur) >= limite) {
    return valeur < 0 ? std::numeric_limits<std::int64_t>::min()
                      : std::numeric_limits<std::int64_t>::max();
  }
  std::string chiffres = deuxDecimales(valeur);
  // Without its point the text is the number of cents: -0.50 becomes -050, read as -50.
  // Multiplying by 100 instead could round differently.
  chiffres.erase(chiffres.find('.'), 1);
  std::int64_t resultat = 0;
  std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), resultat);
  return resultat;
}

std::string entier(std::int64_t valeur) {
  return versTexte(valeur);
}

// Appends in the order given: 2024 on 4 followed by a dash, then 3 on 2, gives 2024-03.
void ajouterChiffres(std::string& sortie, std::initializer_list<Chiffres> parties) {
  for (const Chiffres& c : parties) {
    ajouterEntier(sortie, c.valeur, c.largeur);
    if (c.apres != '\0') {
      sortie += c.apres;
    }
  }
}

} // namespace vandrake::texte
