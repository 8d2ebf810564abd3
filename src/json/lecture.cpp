#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>

#include "json/json.h"
#include "texte/casse.h"
#include "texte/utf8.h"

namespace vandrake::json {

namespace {

using nlohmann::json;

// Builds a Valeur from the parser's events, keeping every member of an object. The nesting is
// bounded so that the recursive walks over the value stay within the stack.
class Constructeur {
public:
  static constexpr std::size_t profondeurMax = 1000;

  bool null() { return feuille(Valeur{}); }
  bool boolean(bool b) { return feuille(Valeur{.sorte = Valeur::Sorte::booleen, .booleen = b}); }
  // The numbers' literals, in document order, as the text gave them.
  explicit Constructeur(std::vector<std::string> litteraux) : litteraux_(std::move(litteraux)) {}

  bool number_integer(json::number_integer_t) { return nombre(); }
  bool number_unsigned(json::number_unsigned_t) { return nombre(); }
  bool number_float(json::number_float_t, const json::string_t&) { return nombre(); }
  bool string(json::string_t& texte) {
    return feuille(Valeur{.sorte = Valeur::Sorte::texte, .texte = std::move(texte)});
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return ouvrir(Valeur::Sorte::objet); }
  bool key(json::string_t& cle) {
    cle_ = std::move(cle);
    return true;
  }
  bool end_object() { return fermer(); }
  bool start_array(std::size_t) { return ouvrir(Valeur::Sorte::liste); }
  bool end_array() { return fermer(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    erreur_ = faute("json: syntaxe invalide à l'octet {}: {}", position, cause(e.what()));
    return false;
  }

  Valeur& racine() { return racine_; }
  const std::optional<Faute>& erreur() const { return erreur_; }

private:
  // The parser's own text without its "[json.exception…] " and "parse error at line…, column…: "
  // heads, nor the bytes it last read ("; last read: '…'"): no byte of a text that is not JSON
  // is repeated, only the token it expected.
  static std::string cause(std::string_view quoi) {
    if (quoi.starts_with("[json.exception.")) {
      quoi.remove_prefix(std::min(quoi.size(), quoi.find("] ") + 2));
    }
    if (quoi.starts_with("parse error")) {
      const std::size_t separateur = quoi.find(": ", quoi.find("column "));
      quoi.remove_prefix(separateur == quoi.npos ? 0 : separateur + 2);
    }
    const std::size_t lus = quoi.find("; last read: ");
    if (lus == quoi.npos) {
      return std::string(quoi);
    }
    std::string texte(quoi.substr(0, lus));
    if (const std::size_t attendu = quoi.rfind("; expected ");
        attendu != quoi.npos && attendu > lus && jetonConnu(quoi.substr(attendu + 11))) {
      texte += quoi.substr(attendu);
    }
    return texte;
  }

  // The names the parser gives the tokens it expects.
  static bool jetonConnu(std::string_view nom) {
    constexpr std::array<std::string_view, 10> noms = {
        "string literal", "number literal",        "'['", "'{'", "']'", "'}'", "':'", "','",
        "end of input",   "'[', '{', or a literal"};
    return std::ranges::find(noms, nom) != noms.end();
  }

  bool nombre() {
    if (suivant_ == litteraux_.size()) {
      return false;
    }
    return feuille(
        Valeur{.sorte = Valeur::Sorte::nombre, .texte = std::move(litteraux_[suivant_++])});
  }

  bool feuille(Valeur v) {
    placer(std::move(v));
    return true;
  }

  Valeur* placer(Valeur v) {
    if (pile_.empty()) {
      racine_ = std::move(v);
      return &racine_;
    }
    Valeur& parent = *pile_.back();
    if (parent.sorte == Valeur::Sorte::liste) {
      return &parent.elements.emplace_back(std::move(v));
    }
    return &parent.membres.emplace_back(Membre{std::move(cle_), std::move(v)}).valeur;
  }

  bool ouvrir(Valeur::Sorte sorte) {
    if (pile_.size() == profondeurMax) {
      erreur_ = faute("json: imbrication de plus de {} niveaux", profondeurMax);
      return false;
    }
    pile_.push_back(placer(Valeur{.sorte = sorte}));
    return true;
  }

  bool fermer() {
    pile_.pop_back();
    return true;
  }

  std::vector<std::string> litteraux_;
  std::size_t suivant_ = 0;
  Valeur racine_;
  std::vector<Valeur*> pile_;
  std::string cle_;
  std::optional<Faute> erreur_;
};

bool chiffre(char c) {
  return c >= '0' && c <= '9';
}

bool hexadecimal(char c) {
  return chiffre(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A number in JSON's own form: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool nombreJson(std::string_view n) {
  std::size_t i = n.starts_with('-') ? 1 : 0;
  auto chiffres = [&] {
    const std::size_t debut = i;
    while (i < n.size() && chiffre(n[i])) {
      ++i;
    }
    return i - debut;
  };
  const std::size_t entiers = chiffres();
  if (entiers == 0 || (entiers > 1 && n[i - entiers] == '0')) {
    return false;
  }
  if (i < n.size() && n[i] == '.' && (++i, chiffres() == 0)) {
    return false;
  }
  if (i < n.size() && (n[i] == 'e' || n[i] == 'E')) {
    ++i;
    if (i < n.size() && (n[i] == '+' || n[i] == '-')) {
      ++i;
    }
    if (chiffres() == 0) {
      return false;
    }
  }
  return i == n.size();
}

// Reads the \u escape at `pos` (just after its "u"); -1 when four hex digits do not follow.
long uniteUtf16(std::string_view texte, std::size_t pos) {
  if (pos + 4 > texte.size() ||
      !std::all_of(texte.begin() + pos, texte.begin() + pos + 4, hexadecimal)) {
    return -1;
  }
  long unite = 0;
  std::from_chars(texte.data() + pos, texte.data() + pos + 4, unite, 16);
  return unite;
}

// Scans the string that opens at `pos` and leaves `pos` on its closing quote (or the end). An
// escaped surrogate without its other half is rewritten \ufffd, of the same length.
void parcourirTexte(std::string& texte, std::size_t& pos) {
  for (++pos; pos < texte.size() && texte[pos] != '"'; ++pos) {
    if (texte[pos] != '\\' || ++pos == texte.size() || texte[pos] != 'u') {
      continue;
    }
    const long unite = uniteUtf16(texte, pos + 1);
    const bool haute = unite >= 0xD800 && unite <= 0xDBFF;
    const bool basse = unite >= 0xDC00 && unite <= 0xDFFF;
    const bool paire = haute && texte.compare(pos + 5, 2, "\\u") == 0 &&
                       uniteUtf16(texte, pos + 7) >= 0xDC00 && uniteUtf16(texte, pos + 7) <= 0xDFFF;
    if ((haute || basse) && !paire) {
      texte.replace(pos + 1, 4, "fffd");
    }
    pos += paire ? 10 : 4;
  }
}

} // namespace

namespace detail {

bool debordeVersLInfini(std::string_view n) {
  const std::size_t e = n.find_first_of("eE");
  const std::string_view mantisse = n.substr(0, e);
  long long exposant = 0;
  if (e != std::string_view::npos) {
    std::string_view x = n.substr(e + 1);
    const bool negatif = x.starts_with('-');
    x.remove_prefix(x.starts_with('-') || x.starts_with('+') ? 1 : 0);
    for (char c : x) {
      exposant = std::min(exposant * 10 + (c - '0'), 1'000'000'000LL);
    }
    exposant = negatif ? -exposant : exposant;
  }
  // The decimal order of the first significant digit.
  const std::size_t point = std::min(mantisse.find('.'), mantisse.size());
  const std::size_t premier = mantisse.find_first_of("123456789");
  if (premier == std::string_view::npos) {
    return false;
  }
  const long long ordre = premier < point ? static_cast<long long>(point - premier) - 1
                                          : -static_cast<long long>(premier - point);
  return ordre + exposant > 0;
}

} // namespace detail

namespace {

struct TextePrepare {
  std::string texte;
  std::vector<std::string> litteraux;
};

// What the parser cannot be left to judge: a NUL byte, where it would stop as at the end; a
// number beyond the range of a double, which it refuses whatever key it stands under (it is
// given as 0e00… of the same length, its literal kept for the binding); an escaped lone
// surrogate, which reads as U+FFFD like invalid UTF-8.
Resultat<TextePrepare> preparer(std::string texte) {
  TextePrepare p;
  for (std::size_t pos = 0; pos < texte.size(); ++pos) {
    const char c = texte[pos];
    if (c == '\0') {
      return faute("json: syntaxe invalide à l'octet {}: octet nul", pos + 1);
    }
    if (c == '"') {
      parcourirTexte(texte, pos);
    } else if (c == '-' || chiffre(c)) {
      const std::size_t fin =
          std::min(texte.find_first_not_of("0123456789+-.eE", pos), texte.size());
      std::string litteral = texte.substr(pos, fin - pos);
      double valeur = 0;
      const auto lu = std::from_chars(litteral.data(), litteral.data() + litteral.size(), valeur);
      if (lu.ec == std::errc::result_out_of_range && nombreJson(litteral) &&
          detail::debordeVersLInfini(litteral)) {
        texte.replace(pos, litteral.size(), "0e" + std::string(litteral.size() - 2, '0'));
      }
      p.litteraux.push_back(std::move(litteral));
      pos = fin - 1;
    }
  }
  p.texte = std::move(texte);
  return p;
}

std::string_view decrireSource(const Valeur& v) {
  switch (v.sorte) {
  case Valeur::Sorte::nul:
    return "null";
  case Valeur::Sorte::booleen:
    return "un booléen";
  case Valeur::Sorte::nombre:
    return "un nombre";
  case Valeur::Sorte::texte:
    return "un texte";
  case Valeur::Sorte::liste:
    return "une liste";
  case Valeur::Sorte::objet:
    return "un objet";
  }
  return "une valeur";
}

Faute impossible(std::string_view quoi, std::string_view chemin, std::string_view typeCible) {
  if (chemin.empty()) {
    return faute("json: impossible de lire {} dans une valeur de type {}", quoi, typeCible);
  }
  return faute("json: impossible de lire {} dans le champ \"{}\" de type {}", quoi, chemin,
               typeCible);
}

} // namespace

double Valeur::flottant() const {
  double valeur = 0;
  if (sorte == Sorte::nombre) {
    std::from_chars(texte.data(), texte.data() + texte.size(), valeur);
  }
  return valeur;
}

Resultat<Valeur> analyser(std::string_view texte) {
  if (texte.starts_with("\xEF\xBB\xBF")) {
    return faute("json: marque d'ordre des octets en tête du texte");
  }
  // Bytes that are not UTF-8 are read as U+FFFD rather than refused.
  Resultat<TextePrepare> prepare = preparer(texte::utf8Valide(texte));
  if (!prepare) {
    return prepare.faute();
  }
  const std::string& valide = prepare->texte;
  Constructeur constructeur(std::move(prepare->litteraux));
  try {
    if (!json::sax_parse(valide.begin(), valide.end(), &constructeur)) {
      return constructeur.erreur().value_or(faute("json: texte invalide"));
    }
  } catch (const std::exception& e) {
    return faute("json: {}", e.what());
  }
  return std::move(constructeur.racine());
}

namespace detail {

Faute typeInattendu(const Valeur& source, std::string_view chemin, std::string_view typeCible) {
  return impossible(decrireSource(source), chemin, typeCible);
}

Faute nombreInattendu(const Valeur& source, std::string_view chemin, std::string_view typeCible) {
  if (source.sorte != Valeur::Sorte::nombre) {
    return typeInattendu(source, chemin, typeCible);
  }
  return impossible(fmt::format("le nombre {}", source.texte), chemin, typeCible);
}

std::string cheminChamp(std::string_view parent, std::string_view cle) {
  return parent.empty() ? std::string(cle) : fmt::format("{}.{}", parent, cle);
}

std::size_t trouverCle(const std::string_view* cles, std::size_t nombre, std::string_view cle) {
  for (std::size_t i = 0; i < nombre; ++i) {
    if (cles[i] == cle) {
      return i;
    }
  }
  const std::string replie = texte::replierCasse(cle);
  for (std::size_t i = 0; i < nombre; ++i) {
    if (texte::replierCasse(cles[i]) == replie) {
      return i;
    }
  }
  return static_cast<std::size_t>(-1);
}

Statut lireFlottant(const Valeur& source, double& cible, std::string_view chemin) {
  double valeur = 0;
  const std::string& litteral = source.texte;
  if (source.sorte == Valeur::Sorte::nombre) {
    auto [fin, erreur] =
        std::from_chars(litteral.data(), litteral.data() + litteral.size(), valeur);
    if (fin == litteral.data() + litteral.size() && erreur == std::errc::result_out_of_range &&
        !debordeVersLInfini(litteral)) {
      cible = litteral.starts_with('-') ? -0.0 : 0.0; // below the smallest double
      return {};
    }
    if (erreur == std::errc() && fin == litteral.data() + litteral.size()) {
      cible = valeur;
      return {};
    }
  }
  return nombreInattendu(source, chemin, "nombre");
}

} // namespace detail

} // namespace vandrake::json
