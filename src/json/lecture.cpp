#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "json/json.h"
#include "json/stricte.h"
#include "texte/casse.h"
#include "texte/utf8.h"

namespace vandrake::json {

namespace {

using nlohmann::json;

// The numbers' literals of a text, in document order: their place in the text, and the literal
// itself only where the text was rewritten (a number beyond the range of a double).
struct Litteraux {
  struct Place {
    std::size_t debut;
    std::size_t taille;
  };
  std::string_view source; // the prepared text, once in its place
  std::vector<Place> places;
  std::map<std::size_t, std::string> reecrits; // by index in `places`

  void ajouter(std::size_t debut, std::string litteral, std::string_view avant) {
    if (avant.substr(debut, litteral.size()) != litteral) {
      reecrits.emplace(places.size(), std::move(litteral));
      places.push_back({debut, 0});
      return;
    }
    places.push_back({debut, litteral.size()});
  }
  std::string texte(std::size_t i) const {
    if (auto it = reecrits.find(i); it != reecrits.end()) {
      return it->second;
    }
    return std::string(source.substr(places[i].debut, places[i].taille));
  }
};

// A stack whose first levels are held in place: a document of a few levels is read without an
// allocation for its nesting.
template <typename T, std::size_t enPlace> class Pile {
public:
  void push_back(T v) {
    if (taille_ < enPlace) {
      premiers_[taille_] = v;
    } else {
      suite_.push_back(v);
    }
    ++taille_;
  }
  void pop_back() {
    if (--taille_ >= enPlace) {
      suite_.pop_back();
    }
  }
  T& back() { return taille_ <= enPlace ? premiers_[taille_ - 1] : suite_.back(); }
  const T& back() const { return taille_ <= enPlace ? premiers_[taille_ - 1] : suite_.back(); }
  std::size_t size() const { return taille_; }
  bool empty() const { return taille_ == 0; }

private:
  std::array<T, enPlace> premiers_{};
  std::vector<T> suite_;
  std::size_t taille_ = 0;
};

// The compact text of a value written from the parser's events, as ecrireValeur writes a tree.
class Ecriture {
public:
  void feuille(const Valeur& v) {
    separer();
    switch (v.sorte) {
    case Valeur::Sorte::nul:
      texte_ += "null";
      break;
    case Valeur::Sorte::booleen:
      texte_ += v.booleen ? "true" : "false";
      break;
    case Valeur::Sorte::texte:
      detail::ecrireTexte(texte_, v.texte);
      break;
    default:
      texte_ += v.texte;
    }
  }
  void ouvrir(bool liste) {
    separer();
    texte_ += liste ? '[' : '{';
    niveaux_.push_back({liste, true});
  }
  void cle(std::string_view cle) {
    Niveau& n = niveaux_.back();
    texte_ += n.premier ? "" : ",";
    n.premier = false;
    detail::ecrireTexte(texte_, cle);
    texte_ += ':';
  }
  void fermer() {
    texte_ += niveaux_.back().liste ? ']' : '}';
    niveaux_.pop_back();
  }
  std::size_t profondeur() const { return niveaux_.size(); }
  std::string& texte() { return texte_; }

private:
  struct Niveau {
    bool liste;
    bool premier;
  };
  void separer() {
    if (!niveaux_.empty() && niveaux_.back().liste) {
      texte_ += niveaux_.back().premier ? "" : ",";
      niveaux_.back().premier = false;
    }
  }

  std::string texte_;
  Pile<Niveau, 16> niveaux_;
};

// Builds a Valeur from the parser's events, keeping every member of an object. The nesting is
// bounded so that the recursive walks over the value stay within the stack. A member of the
// root object that the receiver takes goes to it instead, element by element or as text.
class Constructeur {
public:
  static constexpr std::size_t profondeurMax = 1000;
  // Room made at once for the members of the root object (an envelope, a request's data), which
  // is not shrunk: one allocation for most documents.
  static constexpr std::size_t membresDeLaRacine = 4;

  // The numbers' literals, in document order, as the text gave them.
  Constructeur(const Litteraux& litteraux, detail::Recepteur* recepteur)
      : litteraux_(litteraux), recepteur_(recepteur) {}

  bool null() { return feuille(Valeur{}); }
  bool boolean(bool b) { return feuille(Valeur{.sorte = Valeur::Sorte::booleen, .booleen = b}); }
  bool number_integer(json::number_integer_t) { return nombre(); }
  bool number_unsigned(json::number_unsigned_t) { return nombre(); }
  bool number_float(json::number_float_t, const json::string_t&) { return nombre(); }
  // Texts are taken from the parser's buffer, which it clears before its next token; keys are
  // copied.
  bool string(json::string_t& texte) {
    return feuille(Valeur{.sorte = Valeur::Sorte::texte, .texte = std::move(texte)});
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return ouvrir(Valeur::Sorte::objet); }
  bool key(json::string_t& cle) {
    nommer(cle);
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
    if (suivant_ == litteraux_.places.size()) {
      return false;
    }
    return feuille(Valeur{.sorte = Valeur::Sorte::nombre, .texte = litteraux_.texte(suivant_++)});
  }

  // What the receiver does with the value that starts here: only a member of the root object,
  // outside a list it already takes, may go to it.
  detail::Diffusion diffusionIci() const {
    if (recepteur_ == nullptr || pile_.size() != 1 || racine_.sorte != Valeur::Sorte::objet ||
        diffusee_ != nullptr) {
      return detail::Diffusion::aucune;
    }
    return recepteur_->diffusion(cle_);
  }
  // An element of the list the receiver takes.
  bool dansDiffusion() const { return diffusee_ != nullptr && pile_.size() == 2; }

  // The member stays in the tree, empty, at its place.
  Valeur* marquer(Valeur::Sorte sorte) {
    cleDiffusee_ = cle_;
    Valeur* place = placer(Valeur{.sorte = sorte});
    membre_ = racine_.membres.size() - 1;
    return place;
  }

  // A raw member: its text is written, and its value bound as well when the receiver gives
  // it a binding, by a builder of its own.
  void commencerTexte() {
    marquer(Valeur::Sorte::nul);
    ecriture_.emplace();
    // Its compact text is seldom longer than the document: room for it at once.
    ecriture_->texte().reserve(litteraux_.source.size());
    liaison_ = recepteur_->liaison(cleDiffusee_, racine_);
    if (liaison_) {
      liee_ = std::make_unique<Constructeur>(litteraux_, &liaison_->recepteur());
    }
  }

  bool finirEcriture() {
    if (ecriture_->profondeur() == 0) {
      if (liee_) {
        liaison_->finir(std::move(liee_->racine_));
        liee_.reset();
      }
      std::string& texte = ecriture_->texte();
      if (texte.capacity() > 2 * texte.size()) {
        texte.shrink_to_fit();
      }
      recepteur_->texte(membre_, cleDiffusee_, std::move(texte), std::move(liaison_));
      ecriture_.reset();
    }
    return true;
  }

  void nommer(const std::string& cle) {
    if (ecriture_) {
      ecriture_->cle(cle);
      if (liee_) {
        liee_->nommer(cle);
      }
    } else {
      cle_ = cle;
    }
  }

  bool feuille(Valeur v) {
    if (!ecriture_ && diffusionIci() == detail::Diffusion::texte) {
      commencerTexte();
    }
    if (ecriture_) {
      ecriture_->feuille(v);
      if (liee_) {
        liee_->feuille(std::move(v));
      }
      return finirEcriture();
    }
    if (dansDiffusion()) {
      recepteur_->element(membre_, cleDiffusee_, std::move(v));
    } else {
      placer(std::move(v));
    }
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
    if (&parent == &racine_ && parent.membres.empty()) {
      parent.membres.reserve(membresDeLaRacine);
    }
    return &parent.membres.emplace_back(Membre{std::move(cle_), std::move(v)}).valeur;
  }

  bool ouvrir(Valeur::Sorte sorte) {
    if (pile_.size() + (ecriture_ ? ecriture_->profondeur() : 0) == profondeurMax) {
      erreur_ = faute("json: imbrication de plus de {} niveaux", profondeurMax);
      return false;
    }
    const detail::Diffusion diffusion = ecriture_ ? detail::Diffusion::aucune : diffusionIci();
    if (diffusion == detail::Diffusion::texte) {
      commencerTexte();
    }
    if (ecriture_) {
      ecriture_->ouvrir(sorte == Valeur::Sorte::liste);
      return liee_ ? liee_->ouvrir(sorte) : true;
    }
    if (diffusion == detail::Diffusion::elements && sorte == Valeur::Sorte::liste) {
      diffusee_ = marquer(sorte);
      pile_.push_back(diffusee_);
    } else if (dansDiffusion()) {
      courant_ = Valeur{.sorte = sorte};
      pile_.push_back(&courant_);
    } else {
      pile_.push_back(placer(Valeur{.sorte = sorte}));
    }
    return true;
  }

  // A closed list or object gives back the room its growth left over: a large document's tree
  // holds its values only.
  bool fermer() {
    if (ecriture_) {
      ecriture_->fermer();
      if (liee_) {
        liee_->fermer();
      }
      return finirEcriture();
    }
    Valeur* ferme = pile_.back();
    ferme->elements.shrink_to_fit();
    if (ferme != &racine_) {
      ferme->membres.shrink_to_fit();
    }
    pile_.pop_back();
    if (ferme == &courant_) {
      recepteur_->element(membre_, cleDiffusee_, std::move(courant_));
      courant_ = Valeur{};
    } else if (ferme == diffusee_) {
      diffusee_ = nullptr;
    }
    return true;
  }

  const Litteraux& litteraux_;
  detail::Recepteur* recepteur_;
  std::size_t suivant_ = 0;
  Valeur racine_;
  Pile<Valeur*, 16> pile_;
  std::string cle_;
  std::optional<Faute> erreur_;
  // The member the receiver takes: its index in the root object and its key; the list whose
  // elements it takes and the element being built, or the text being written.
  std::size_t membre_ = 0;
  std::string cleDiffusee_;
  Valeur* diffusee_ = nullptr;
  Valeur courant_;
  std::optional<Ecriture> ecriture_;
  // The binding of the raw member being written, and the builder of its tree.
  std::shared_ptr<detail::Liaison> liaison_;
  std::unique_ptr<Constructeur> liee_;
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
  Litteraux litteraux;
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
      p.litteraux.ajouter(pos, std::move(litteral), texte);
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
  return detail::analyser(texte, nullptr);
}

namespace detail {

namespace {

Faute marqueEnTete() {
  return faute("json: marque d'ordre des octets en tête du texte");
}

// Whether the text is UTF-8 throughout, which utf8Valide leaves as it is.
bool dejaUtf8(std::string_view t) {
  for (std::size_t pos = 0; pos < t.size();) {
    char32_t c = 0;
    if (static_cast<unsigned char>(t[pos]) < 0x80) {
      ++pos;
    } else if (!texte::decoderCaractere(t, pos, c)) {
      return false;
    }
  }
  return true;
}

// `valide` is UTF-8 throughout.
Resultat<Valeur> analyserUtf8(std::string valide, Recepteur* recepteur);

} // namespace

// Bytes that are not UTF-8 are read as U+FFFD rather than refused.
Resultat<Valeur> analyser(std::string_view texte, Recepteur* recepteur) {
  if (texte.starts_with("\xEF\xBB\xBF")) {
    return marqueEnTete();
  }
  return analyserUtf8(texte::utf8Valide(texte), recepteur);
}

Resultat<Valeur> analyser(std::string&& texte, Recepteur* recepteur) {
  if (texte.starts_with("\xEF\xBB\xBF")) {
    return marqueEnTete();
  }
  if (!dejaUtf8(texte)) {
    texte = texte::utf8Valide(texte);
  }
  return analyserUtf8(std::move(texte), recepteur);
}

namespace {

Resultat<Valeur> analyserUtf8(std::string utf8, Recepteur* recepteur) {
  Resultat<TextePrepare> prepare = preparer(std::move(utf8));
  if (!prepare) {
    return prepare.faute();
  }
  const std::string& valide = prepare->texte;
  prepare->litteraux.source = valide;
  {
    Constructeur constructeur(prepare->litteraux, recepteur);
    switch (LectureStricte(valide, constructeur).lire()) {
    case IssueStricte::lue:
      return std::move(constructeur.racine());
    case IssueStricte::arretee:
      return constructeur.erreur().value_or(faute("json: texte invalide"));
    case IssueStricte::illisible:
      break;
    }
  }
  // The library's parser words the fault, or reads what the strict reader left.
  if (recepteur != nullptr) {
    recepteur->recommencer();
  }
  Constructeur constructeur(prepare->litteraux, recepteur);
  try {
    if (!json::sax_parse(valide.begin(), valide.end(), &constructeur)) {
      return constructeur.erreur().value_or(faute("json: texte invalide"));
    }
  } catch (const std::exception& e) {
    return faute("json: {}", e.what());
  }
  return std::move(constructeur.racine());
}

} // namespace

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
