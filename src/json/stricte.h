// A reader of JSON's strict grammar in one pass over the text, giving a handler the events of
// nlohmann's SAX interface (null, boolean, number_integer or number_float without their value,
// which the handler reads from the literal, string, key, start_/end_ object and array). A
// handler that declares `nombresLus` is given the numbers' values as the library gives them. It
// takes only what that parser takes, with the same texts (but for a number beyond every double,
// which the caller rewrites before); anything else (a fault, or what this reader does not try to
// read) is left to that parser, which words the fault. The handler bounds the nesting, by refusing
// an event. A handler that declares `brut()` is asked before each value whether it takes that value
// whole: the value is then read here by the handler its `verification()` gives (a Verification,
// or one derived from it), and given as its text to `valeurBrute(texte, verification)`. A handler
// that declares `membreLu` is given each member of an object once read: its key's literal and its
// value, as texts.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vandrake::json::detail {

enum class IssueStricte {
  lue,       // the whole text, one value
  arretee,   // the handler refused an event
  illisible, // not read here: to be read by the library's parser
};

// A handler that takes every event: the text is only checked, its numbers read as the library
// reads them, its nesting bounded. Its strings are not decoded (a handler derived from it that
// reads them declares `textesIgnores` false).
class Verification {
public:
  static constexpr bool nombresLus = true;
  static constexpr bool textesIgnores = true;

  explicit Verification(int profondeurMax) : reste_(profondeurMax) {}

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(std::int64_t) { return true; }
  bool number_unsigned(std::uint64_t) { return true; }
  bool number_float(double, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool key(std::string&) { return true; }
  bool start_object(std::size_t) { return --reste_ >= 0; }
  bool end_object() { return ++reste_, true; }
  bool start_array(std::size_t) { return --reste_ >= 0; }
  bool end_array() { return ++reste_, true; }

private:
  int reste_;
};

template <typename Gestionnaire> class LectureStricte {
public:
  LectureStricte(std::string_view texte, Gestionnaire& gestionnaire)
      : t_(texte), g_(gestionnaire) {}

  IssueStricte lire() {
    blancs();
    const IssueStricte issue = valeur();
    if (issue != IssueStricte::lue) {
      return issue;
    }
    blancs();
    return pos_ == t_.size() ? IssueStricte::lue : IssueStricte::illisible;
  }

private:
  template <typename> friend class LectureStricte;

  static IssueStricte selon(bool accepte) {
    return accepte ? IssueStricte::lue : IssueStricte::arretee;
  }

  void blancs() { pos_ = avant(pos_, blanc); }

  // The first position from `i` whose byte is not in the class.
  std::size_t avant(std::size_t i, const std::array<bool, 256>& classe) const {
    const char* p = t_.data() + i;
    const char* const fin = t_.data() + t_.size();
    while (p != fin && classe[static_cast<unsigned char>(*p)]) {
      ++p;
    }
    return static_cast<std::size_t>(p - t_.data());
  }

  bool suivant(char c) {
    blancs();
    if (pos_ < t_.size() && t_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  IssueStricte valeur() {
    if (pos_ == t_.size()) {
      return IssueStricte::illisible;
    }
    if constexpr (requires { g_.brut(); }) {
      if (g_.brut()) {
        return valeurBrute();
      }
    }
    switch (t_[pos_]) {
    case '{':
      return objet();
    case '[':
      return liste();
    case '"':
      if (!texte()) {
        return IssueStricte::illisible;
      }
      return selon(g_.string(tampon_));
    case 't':
      return mot("true") ? selon(g_.boolean(true)) : IssueStricte::illisible;
    case 'f':
      return mot("false") ? selon(g_.boolean(false)) : IssueStricte::illisible;
    case 'n':
      return mot("null") ? selon(g_.null()) : IssueStricte::illisible;
    default:
      return nombre();
    }
  }

  IssueStricte valeurBrute() {
    auto verification = g_.verification();
    LectureStricte<decltype(verification)> lecture(t_, verification);
    lecture.pos_ = pos_;
    const IssueStricte issue = lecture.valeur();
    const std::string_view texte = t_.substr(pos_, lecture.pos_ - pos_);
    pos_ = lecture.pos_;
    return issue == IssueStricte::lue ? selon(g_.valeurBrute(texte, verification)) : issue;
  }

  bool mot(std::string_view m) {
    if (t_.substr(pos_, m.size()) != m) {
      return false;
    }
    pos_ += m.size();
    return true;
  }

  IssueStricte objet() {
    ++pos_;
    if (!g_.start_object(static_cast<std::size_t>(-1))) {
      return IssueStricte::arretee;
    }
    if (suivant('}')) {
      return selon(g_.end_object());
    }
    do {
      blancs();
      const std::size_t debutCle = pos_;
      if (pos_ == t_.size() || t_[pos_] != '"' || !texte()) {
        return IssueStricte::illisible;
      }
      const std::string_view cle = t_.substr(debutCle, pos_ - debutCle);
      if (!g_.key(tampon_)) {
        return IssueStricte::arretee;
      }
      if (!suivant(':')) {
        return IssueStricte::illisible;
      }
      blancs();
      const std::size_t debutValeur = pos_;
      if (const IssueStricte issue = valeur(); issue != IssueStricte::lue) {
        return issue;
      }
      if constexpr (requires { g_.membreLu(cle, cle); }) {
        g_.membreLu(cle, t_.substr(debutValeur, pos_ - debutValeur));
      }
    } while (suivant(','));
    return suivant('}') ? selon(g_.end_object()) : IssueStricte::illisible;
  }

  IssueStricte liste() {
    ++pos_;
    if (!g_.start_array(static_cast<std::size_t>(-1))) {
      return IssueStricte::arretee;
    }
    if (suivant(']')) {
      return selon(g_.end_array());
    }
    do {
      blancs();
      if (const IssueStricte issue = valeur(); issue != IssueStricte::lue) {
        return issue;
      }
    } while (suivant(','));
    return suivant(']') ? selon(g_.end_array()) : IssueStricte::illisible;
  }

  static bool chiffre(char c) { return c >= '0' && c <= '9'; }

  std::size_t chiffres() {
    const std::size_t debut = pos_;
    while (pos_ < t_.size() && chiffre(t_[pos_])) {
      ++pos_;
    }
    return pos_ - debut;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?; the handler reads the literal itself.
  IssueStricte nombre() {
    const std::size_t debut = pos_;
    if (t_[pos_] == '-') {
      ++pos_;
    }
    const std::size_t entiers = chiffres();
    if (entiers == 0 || (entiers > 1 && t_[pos_ - entiers] == '0')) {
      return IssueStricte::illisible;
    }
    bool entier = true;
    if (pos_ < t_.size() && t_[pos_] == '.') {
      ++pos_;
      entier = false;
      if (chiffres() == 0) {
        return IssueStricte::illisible;
      }
    }
    if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
      ++pos_;
      entier = false;
      if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) {
        ++pos_;
      }
      if (chiffres() == 0) {
        return IssueStricte::illisible;
      }
    }
    if constexpr (requires { requires Gestionnaire::nombresLus; }) {
      return valeurNombre(t_.substr(debut, pos_ - debut), entier);
    }
    return selon(entier ? g_.number_integer(0) : g_.number_float(0, tampon_));
  }

  // A whole number as a signed integer when negative, unsigned otherwise, and a double beyond
  // their range or with a fraction or an exponent; one beyond every double (or below the
  // smallest) is left to the library.
  IssueStricte valeurNombre(std::string_view n, bool entier) {
    const char* fin = n.data() + n.size();
    if (entier && n.front() == '-') {
      std::int64_t v = 0;
      if (auto [p, e] = std::from_chars(n.data(), fin, v); e == std::errc() && p == fin) {
        return selon(g_.number_integer(v));
      }
    } else if (entier) {
      std::uint64_t v = 0;
      if (auto [p, e] = std::from_chars(n.data(), fin, v); e == std::errc() && p == fin) {
        return selon(g_.number_unsigned(v));
      }
    }
    double v = 0;
    if (auto [p, e] = std::from_chars(n.data(), fin, v); e != std::errc() || p != fin) {
      return IssueStricte::illisible;
    }
    return selon(g_.number_float(v, tampon_));
  }

  static int hexa(char c) {
    if (chiffre(c)) {
      return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
      return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
      return c - 'A' + 10;
    }
    return -1;
  }

  // The four hex digits after "\u"; -1 when they are not.
  long unite() {
    if (pos_ + 4 > t_.size()) {
      return -1;
    }
    long u = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hexa(t_[pos_ + i]);
      if (h < 0) {
        return -1;
      }
      u = u * 16 + h;
    }
    pos_ += 4;
    return u;
  }

  // A decoded character of the string being read, kept when the handler reads strings.
  void garder(char c) {
    if constexpr (gardeTextes) {
      tampon_ += c;
    }
  }

  void ajouterPoint(std::uint32_t c) {
    if (c < 0x80) {
      garder(static_cast<char>(c));
    } else if (c < 0x800) {
      garder(static_cast<char>(0xC0 | (c >> 6)));
      garder(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      garder(static_cast<char>(0xE0 | (c >> 12)));
      garder(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      garder(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      garder(static_cast<char>(0xF0 | (c >> 18)));
      garder(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      garder(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      garder(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  bool echappement() {
    if (++pos_ == t_.size()) {
      return false;
    }
    const char c = t_[pos_++];
    switch (c) {
    case '"':
    case '\\':
    case '/':
      garder(c);
      return true;
    case 'b':
      garder('\b');
      return true;
    case 'f':
      garder('\f');
      return true;
    case 'n':
      garder('\n');
      return true;
    case 'r':
      garder('\r');
      return true;
    case 't':
      garder('\t');
      return true;
    case 'u':
      break;
    default:
      return false;
    }
    const long u = unite();
    if (u < 0 || (u >= 0xDC00 && u <= 0xDFFF)) {
      return false;
    }
    if (u < 0xD800 || u > 0xDBFF) {
      ajouterPoint(static_cast<std::uint32_t>(u));
      return true;
    }
    if (t_.substr(pos_, 2) != "\\u") {
      return false;
    }
    pos_ += 2;
    const long basse = unite();
    if (basse < 0xDC00 || basse > 0xDFFF) {
      return false;
    }
    ajouterPoint(0x10000 + ((static_cast<std::uint32_t>(u) - 0xD800) << 10) +
                 (static_cast<std::uint32_t>(basse) - 0xDC00));
    return true;
  }

  bool suite(std::size_t i, unsigned char min = 0x80, unsigned char max = 0xBF) const {
    if (pos_ + i >= t_.size()) {
      return false;
    }
    const auto c = static_cast<unsigned char>(t_[pos_ + i]);
    return c >= min && c <= max;
  }

  // The length of the well-formed UTF-8 sequence at `pos_` (RFC 3629); 0 when it is not.
  std::size_t sequence() const {
    const auto c = static_cast<unsigned char>(t_[pos_]);
    if (c >= 0xC2 && c <= 0xDF) {
      return suite(1) ? 2 : 0;
    }
    if (c >= 0xE0 && c <= 0xEF) {
      const bool deuxieme = c == 0xE0   ? suite(1, 0xA0)
                            : c == 0xED ? suite(1, 0x80, 0x9F)
                                        : suite(1);
      return deuxieme && suite(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      const bool deuxieme = c == 0xF0   ? suite(1, 0x90)
                            : c == 0xF4 ? suite(1, 0x80, 0x8F)
                                        : suite(1);
      return deuxieme && suite(2) && suite(3) ? 4 : 0;
    }
    return 0;
  }

  // The string that opens at `pos_`, decoded into `tampon_`; `pos_` after its closing quote.
  bool texte() {
    if constexpr (gardeTextes) {
      tampon_.clear();
    }
    ++pos_;
    while (pos_ < t_.size()) {
      const std::size_t debut = pos_;
      pos_ = avant(pos_, texteSimple);
      if constexpr (gardeTextes) {
        tampon_.append(t_.substr(debut, pos_ - debut));
      }
      if (pos_ == t_.size()) {
        return false;
      }
      const auto c = static_cast<unsigned char>(t_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (!echappement()) {
          return false;
        }
      } else if (c >= 0x80) {
        const std::size_t n = sequence();
        if (n == 0) {
          return false;
        }
        if constexpr (gardeTextes) {
          tampon_.append(t_.substr(pos_, n));
        }
        pos_ += n;
      } else {
        return false; // a control character
      }
    }
    return false;
  }

  static constexpr bool gardeTextes = !requires { requires Gestionnaire::textesIgnores; };

  // White space, and the plain characters of a string (no quote, backslash, control or non-ASCII
  // byte).
  static constexpr auto blanc = [] {
    std::array<bool, 256> table{};
    table[' '] = table['\n'] = table['\r'] = table['\t'] = true;
    return table;
  }();
  static constexpr auto texteSimple = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x80; ++c) {
      table[c] = c != '"' && c != '\\';
    }
    return table;
  }();

  std::string_view t_;
  Gestionnaire& g_;
  std::size_t pos_ = 0;
  std::string tampon_; // the string being read; the handler copies it
};

} // namespace vandrake::json::detail
