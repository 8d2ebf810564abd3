#include <algorithm>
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
  bool number_integer(json::number_integer_t n) { return nombre(std::to_string(n)); }
  bool number_unsigned(json::number_unsigned_t n) { return nombre(std::to_string(n)); }
  bool number_float(json::number_float_t, const json::string_t& litteral) {
    return nombre(litteral);
  }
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
  // heads.
  static std::string_view cause(std::string_view quoi) {
    if (quoi.starts_with("[json.exception.")) {
      quoi.remove_prefix(std::min(quoi.size(), quoi.find("] ") + 2));
    }
    if (quoi.starts_with("parse error")) {
      const std::size_t separateur = quoi.find(": ", quoi.find("column "));
      quoi.remove_prefix(separateur == quoi.npos ? 0 : separateur + 2);
    }
    return quoi;
  }

  bool nombre(std::string litteral) {
    return feuille(Valeur{.sorte = Valeur::Sorte::nombre, .texte = std::move(litteral)});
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

  Valeur racine_;
  std::vector<Valeur*> pile_;
  std::string cle_;
  std::optional<Faute> erreur_;
};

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
  const std::string valide = texte::utf8Valide(texte);
  Constructeur constructeur;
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
    if (erreur == std::errc() && fin == litteral.data() + litteral.size()) {
      cible = valeur;
      return {};
    }
  }
  return nombreInattendu(source, chemin, "nombre");
}

} // namespace detail

} // namespace vandrake::json
