/*
 * Locates one member of an object by stepping over its keys and values with two pointers, `p` and
 * `fin`, and decodes a string literal when its content is needed. membreBrut chains the skipping
 * helpers: each gives back the position where the next one starts, and `fin` when the text runs
 * out. Keys are compared undecoded first; one that is too long and holds a backslash goes through
 * texteDuLitteral. These helpers check no syntax, hence the need for valid JSON, and the view
 * returned points into the caller's text, which must outlive it.
 */
#include "json/survol.h"

#include "json/stricte.h"

namespace vandrake::json {
namespace {

bool blanc(char c) {
  // One comparison for most bytes, which are above the space.
  return static_cast<unsigned char>(c) <= ' ' && (c == ' ' || c == '\n' || c == '\r' || c == '\t');
}

// The first byte from `p` that is no white space.
const char* sauterBlancs(const char* p, const char* fin) {
  while (p != fin && blanc(*p)) {
    ++p;
  }
  return p;
}

// After the string that opens at `p`.
const char* finTexte(const char* p, const char* fin) {
  for (++p; p != fin; ++p) {
    // Bytes above the backslash (0x5C) can be neither it nor the quote (0x22). The unsigned cast
    // puts UTF-8 bytes, from 0x80 up, on this short path too.
    if (static_cast<unsigned char>(*p) > '\\') {
      continue;
    }
    if (*p == '"') {
      return p + 1;
    }
    // Skips the escaped byte, so that in `"a\"b"` the middle quote does not end the string. A
    // backslash in last place leaves `p` at `fin`; the break keeps the loop from stepping beyond
    // it.
    if (*p == '\\' && ++p == fin) {
      break;
    }
  }
  return fin;
}

// After the value that begins at `p`.
const char* finValeur(const char* p, const char* fin) {
  if (p == fin) {
    return fin;
  }
  if (*p == '"') {
    return finTexte(p, fin);
  }
  // Numbers, true, false and null have no closing mark: what follows them ends them, and is left
  // for the caller, as the comma in `12,`.
  if (*p != '{' && *p != '[') {
    while (p != fin && *p != ',' && *p != '}' && *p != ']' && !blanc(*p)) {
      ++p;
    }
    return p;
  }
  // One counter serves braces and brackets, since valid text pairs them. For `[{"a":"]"}]` it goes
  // 1, 2, 1, 0; the bracket in the string is jumped with it.
  int niveaux = 0;
  while (p != fin) {
    const char c = *p;
    if (c == '"') {
      p = finTexte(p, fin);
      continue;
    }
    ++p;
    if (c == '{' || c == '[') {
      ++niveaux;
    } else if ((c == '}' || c == ']') && --niveaux == 0) {
      return p;
    }
  }
  return fin;
}

// The decoded text of a string literal.
class LectureTexte : public detail::Verification {
public:
  static constexpr bool textesIgnores = false;
  LectureTexte() : Verification(0) {}
  bool string(std::string& texte) {
    texte_ = std::move(texte);
    return true;
  }
  std::string& texte() { return texte_; }

private:
  std::string texte_;
};

// The four hex digits at `p`; -1 when they are not.
long unite(const char* p) {
  long u = 0;
  for (int i = 0; i < 4; ++i) {
    // The caller makes sure that four bytes can be read. "00e9" accumulates 0, 0, 14, 233.
    const char c = p[i];
    const int h = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (h < 0) {
      return -1;
    }
    u = u * 16 + h;
  }
  return u;
}

// A literal without quotes or control characters inside, whose escapes stand for one character
// below U+D800 each: decoded here (the other bytes were checked with the text). None otherwise.
std::optional<std::string> decodeSimple(std::string_view litteral) {
  std::string texte;
  const char* p = litteral.data() + 1;
  const char* const fin = litteral.data() + litteral.size() - 1;
  // A lone quote is both first and last byte: the size test keeps it from passing as a closed
  // literal.
  if (litteral.size() < 2 || *fin != '"') {
    return std::nullopt;
  }
  while (p != fin) {
    const char* debut = p;
    while (p != fin && *p != '\\' && *p != '"' && static_cast<unsigned char>(*p) >= 0x20) {
      ++p;
    }
    texte.append(debut, p);
    if (p == fin) {
      return texte;
    }
    if (*p != '\\' || fin - p < 2) {
      return std::nullopt;
    }
    const char e = p[1];
    static constexpr std::string_view simples = "\"\\/bfnrt";
    static constexpr std::string_view valeurs = "\"\\/\b\f\n\r\t";
    // Both tables share their indices: `n` is at 5 in the first, the line feed at 5 in the second.
    if (const auto i = simples.find(e); i != std::string_view::npos) {
      texte += valeurs[i];
      p += 2;
      continue;
    }
    const long u = e == 'u' && fin - p >= 6 ? unite(p + 2) : -1;
    if (u < 0 || u >= 0xD800) {
      return std::nullopt;
    }
    // UTF-8 in one, two or three bytes: U+00E9 gives C3 A9, U+20AC gives E2 82 AC.
    if (u < 0x80) {
      texte += static_cast<char>(u);
    } else if (u < 0x800) {
      texte += static_cast<char>(0xC0 | (u >> 6));
      texte += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      texte += static_cast<char>(0xE0 | (u >> 12));
      texte += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      texte += static_cast<char>(0x80 | (u & 0x3F));
    }
    p += 6;
  }
  // Reached by an empty literal or one that ends with an escape.
  return texte;
}

} // namespace

bool detail::nommeEchappe(std::string_view litteral, std::string_view cle) {
  return litteral.find('\\') != std::string_view::npos && texteDuLitteral(litteral) == cle;
}

std::optional<std::string_view> membreBrut(std::string_view objet, std::string_view cle) {
  const char* const fin = objet.data() + objet.size();
  const char* p = sauterBlancs(objet.data(), fin);
  if (p == fin || *p != '{') {
    return std::nullopt;
  }
  // Overwritten at each match: `{"a":1,"a":2}` asked for `a` gives `2`.
  std::optional<std::string_view> trouve;
  for (p = sauterBlancs(p + 1, fin); p != fin && *p == '"';) {
    const char* finCle = finTexte(p, fin);
    const std::string_view litteral(p, static_cast<std::size_t>(finCle - p));
    const char* debut = sauterBlancs(sauterBlancs(finCle, fin) + 1, fin); // after ':'
    const char* finMembre = finValeur(debut, fin);
    if (nomme(litteral, cle)) {
      trouve = std::string_view(debut, static_cast<std::size_t>(finMembre - debut));
    }
    p = sauterBlancs(finMembre, fin);
    if (p == fin || *p != ',') {
      break;
    }
    p = sauterBlancs(p + 1, fin);
  }
  return trouve;
}

std::optional<std::string> texteDuLitteral(std::string_view litteral) {
  if (litteral.empty() || litteral.front() != '"') {
    return std::nullopt;
  }
  // None here only means that the short path does not apply; the strict reader below then decides
  // whether the literal is valid.
  if (auto texte = decodeSimple(litteral)) {
    return texte;
  }
  LectureTexte lecture;
  if (detail::LectureStricte(litteral, lecture).lire() != detail::IssueStricte::lue) {
    return std::nullopt;
  }
  return std::move(lecture.texte());
}

} // namespace vandrake::json
