/*
 * Decodes UTF-8 one character at a time and builds validation, UTF-16 conversion, counting,
 * cutting and trimming on that single decoder. decoderCaractere moves the position forward on
 * failure too, by one byte, so the loops that walk a text always end and agree on what counts as a
 * character. Output goes through ajouterUtf8, except for stretches already known to be valid,
 * which are copied as they are. No state is kept between calls.
 */
#include "texte/utf8.h"

#include <algorithm>
#include <array>

namespace vandrake::texte {

namespace {

struct Sequence {
  // Total length in bytes, the first one included.
  std::size_t longueur;
  // Keeps the payload bits of the first byte and drops its length marker.
  unsigned char masque;
  unsigned char min2; // bounds of the second byte
  unsigned char max2;
};

// The well-formed sequences by their first byte; longueur 0 for a byte that starts none.
Sequence sequencePour(unsigned char premier) {
  if (premier < 0x80) {
    return {1, 0x7F, 0, 0};
  }
  // C0 and C1 are left out because they could only start overlong forms of ASCII: C0 AF would be a
  // second spelling of "/".
  if (premier >= 0xC2 && premier <= 0xDF) {
    return {2, 0x1F, 0x80, 0xBF};
  }
  if (premier >= 0xE0 && premier <= 0xEF) {
    // After E0, a second byte below A0 would encode a value under U+0800, which two bytes can
    // hold; after ED, one above 9F would give a surrogate.
    return {3, 0x0F, static_cast<unsigned char>(premier == 0xE0 ? 0xA0 : 0x80),
            static_cast<unsigned char>(premier == 0xED ? 0x9F : 0xBF)};
  }
  if (premier >= 0xF0 && premier <= 0xF4) {
    // After F0, a second byte below 90 would be overlong; after F4, one above 8F would exceed
    // U+10FFFF.
    return {4, 0x07, static_cast<unsigned char>(premier == 0xF0 ? 0x90 : 0x80),
            static_cast<unsigned char>(premier == 0xF4 ? 0x8F : 0xBF)};
  }
  return {0, 0, 0, 0};
}

} // namespace

bool decoderCaractere(std::string_view texte, std::size_t& pos, char32_t& c) {
  const auto octet = [&](std::size_t i) { return static_cast<unsigned char>(texte[i]); };
  const Sequence seq = sequencePour(octet(pos));
  // The length is checked before any later byte is read, so a sequence cut by the end of the text
  // does not read past it.
  bool valide = seq.longueur > 0 && pos + seq.longueur <= texte.size();
  if (valide && seq.longueur > 1) {
    valide = octet(pos + 1) >= seq.min2 && octet(pos + 1) <= seq.max2;
    for (std::size_t i = 2; valide && i < seq.longueur; ++i) {
      valide = (octet(pos + i) & 0xC0) == 0x80;
    }
  }
  if (!valide) {
    c = caractereRemplacement;
    ++pos;
    return false;
  }
  // For E2 82 AC: E2 & 0F gives 2, adding the six bits of 82 gives 0x82, and those of AC give
  // 0x20AC, the euro sign.
  c = octet(pos) & seq.masque;
  for (std::size_t i = 1; i < seq.longueur; ++i) {
    c = (c << 6) | (octet(pos + i) & 0x3F);
  }
  pos += seq.longueur;
  return true;
}

void ajouterUtf8(std::string& sortie, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    c = caractereRemplacement;
  }
  const auto ajouter = [&](char32_t octet) { sortie += static_cast<char>(octet); };
  if (c < 0x80) {
    ajouter(c);
  } else if (c < 0x800) {
    ajouter(0xC0 | (c >> 6));
    ajouter(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    ajouter(0xE0 | (c >> 12));
    ajouter(0x80 | ((c >> 6) & 0x3F));
    ajouter(0x80 | (c & 0x3F));
  } else {
    ajouter(0xF0 | (c >> 18));
    ajouter(0x80 | ((c >> 12) & 0x3F));
    ajouter(0x80 | ((c >> 6) & 0x3F));
    ajouter(0x80 | (c & 0x3F));
  }
}

std::string utf8Valide(std::string_view texte) {
  std::string sortie;
  // Enough for valid input; each replaced byte grows from one to three, so the string may still
  // reallocate.
  sortie.reserve(texte.size());
  for (std::size_t pos = 0; pos < texte.size();) {
    // A run of ASCII goes whole.
    const std::size_t fin = static_cast<std::size_t>(
        std::find_if(texte.begin() + static_cast<std::ptrdiff_t>(pos), texte.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
        texte.begin());
    sortie.append(texte.substr(pos, fin - pos));
    if ((pos = fin) == texte.size()) {
      break;
    }
    const std::size_t debut = pos;
    char32_t c;
    if (decoderCaractere(texte, pos, c)) {
      sortie.append(texte.substr(debut, pos - debut));
    } else {
      ajouterUtf8(sortie, c);
    }
  }
  return sortie;
}

std::u16string versUtf16(std::string_view texte) {
  std::u16string sortie;
  // The UTF-16 form never has more units than the text has bytes: one for a byte of ASCII or an
  // invalid byte, two for a four-byte character.
  sortie.reserve(texte.size());
  for (std::size_t pos = 0; pos < texte.size();) {
    char32_t c;
    decoderCaractere(texte, pos, c);
    if (c < 0x10000) {
      sortie += static_cast<char16_t>(c);
    } else {
      // U+1F600 becomes 0xF600; its upper ten bits, 0x3D, give D83D and its lower ten, 0x200, give
      // DE00.
      c -= 0x10000;
      sortie += static_cast<char16_t>(0xD800 | (c >> 10));
      sortie += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
  }
  return sortie;
}

std::string depuisUtf16(std::u16string_view texte) {
  const auto haute = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
  const auto basse = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string sortie;
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const char16_t u = texte[i];
    // A high surrogate pairs only with the low one right after it, and the extra ++i then skips
    // that second unit.
    if (haute(u) && i + 1 < texte.size() && basse(texte[i + 1])) {
      ajouterUtf8(sortie, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (texte[i + 1] - 0xDC00));
      ++i;
    } else {
      ajouterUtf8(sortie, u); // a lone surrogate becomes U+FFFD
    }
  }
  return sortie;
}

std::size_t nombreCaracteres(std::string_view texte) {
  std::size_t nombre = 0;
  for (std::size_t pos = 0; pos < texte.size(); ++nombre) {
    char32_t c;
    decoderCaractere(texte, pos, c);
  }
  return nombre;
}

std::string couperOctets(std::string_view texte, std::size_t maxOctets) {
  std::size_t fin = 0;
  for (std::size_t pos = 0; pos < texte.size();) {
    char32_t c;
    decoderCaractere(texte, pos, c);
    // This character ends past the limit, so fin stays at the end of the previous one. An invalid
    // byte counts as a character of one byte and is kept unchanged.
    if (pos > maxOctets) {
      break;
    }
    fin = pos;
  }
  return std::string(texte.substr(0, fin));
}

bool estEspace(char32_t c) {
  static constexpr std::array<char32_t, 9> autres = {0x0020, 0x0085, 0x00A0, 0x1680, 0x2028,
                                                     0x2029, 0x202F, 0x205F, 0x3000};
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) ||
         std::find(autres.begin(), autres.end(), c) != autres.end();
}

// The result is a view into the caller's bytes and is valid only as long as they are.
std::string_view rogner(std::string_view texte) {
  std::size_t debut = 0;
  while (debut < texte.size()) {
    std::size_t pos = debut;
    char32_t c;
    if (!decoderCaractere(texte, pos, c) || !estEspace(c)) {
      break;
    }
    debut = pos;
  }
  std::size_t fin = texte.size();
  while (fin > debut) {
    // Step back to the start of the last character: at most three continuation bytes.
    std::size_t depart = fin - 1;
    while (depart > debut && fin - depart < 4 &&
           (static_cast<unsigned char>(texte[depart]) & 0xC0) == 0x80) {
      --depart;
    }
    std::size_t pos = depart;
    char32_t c;
    // The character must end exactly at fin. In C2 A0 80 the step back reaches C2, which decodes
    // as a no-break space but ends one byte early, so the stray 80 stops the trimming.
    if (!decoderCaractere(texte, pos, c) || pos != fin || !estEspace(c)) {
      break;
    }
    fin = depart;
  }
  return texte.substr(debut, fin - debut);
}

} // namespace vandrake::texte
