/*
 * Folds UTF-8 text so that it compares without regard to case, lowering ASCII bytes directly and
 * looking other characters up in a table. egauxSansCasse goes from cheap to costly: identical
 * bytes, then ASCII alone, then folded copies of both texts.
 */
#include "texte/casse.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "texte/utf8.h"

namespace vandrake::texte {

namespace {

struct Repliement {
  char32_t caractere;
  char32_t replie;
};

// Must be sorted by caractere, or the binary search in replierCaractere misses entries.
constexpr Repliement table[] = {
#include "texte/repliement_table.inc"
};

constexpr char minusculeAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool estAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

} // namespace

char32_t replierCaractere(char32_t c) {
  const auto trouve =
      std::lower_bound(std::begin(table), std::end(table), c,
                       [](const Repliement& r, char32_t x) { return r.caractere < x; });
  return trouve != std::end(table) && trouve->caractere == c ? trouve->replie : c;
}

std::string replierCasse(std::string_view utf8) {
  std::string sortie;
  sortie.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (estAscii(utf8[pos])) {
      sortie += minusculeAscii(utf8[pos++]);
      continue;
    }
    // decoderCaractere moves pos itself, so the start is noted first: when decoding fails, the
    // byte found there is the one copied.
    const std::size_t debut = pos;
    char32_t c;
    if (decoderCaractere(utf8, pos, c)) {
      ajouterUtf8(sortie, replierCaractere(c));
    } else {
      sortie += utf8[debut];
    }
  }
  return sortie;
}

bool egauxSansCasse(std::string_view a, std::string_view b) {
  if (a == b) {
    return true;
  }
  // Between two ASCII texts, folding turns A to Z into a to z and nothing else.
  if (std::all_of(a.begin(), a.end(), estAscii) && std::all_of(b.begin(), b.end(), estAscii)) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return minusculeAscii(x) == minusculeAscii(y); });
  }
  return replierCasse(a) == replierCasse(b);
}

} // namespace vandrake::texte
