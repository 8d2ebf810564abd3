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

constexpr Repliement table[] = {
#include "texte/repliement_table.inc"
};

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
  return a == b || replierCasse(a) == replierCasse(b);
}

} // namespace vandrake::texte
