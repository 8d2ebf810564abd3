#include "simulateur/table.h"

#include <algorithm>
#include <ostream>
#include <set>

#include "json/arbre.h"
#include "json/survol.h"
#include "simulateur/comportements.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;

bool moitie(std::string_view nom) {
  return nom == "compta" || nom == "gescom";
}

// A key field's text from its JSON text, as texteDeCle reads the value.
std::string cleDuTexte(std::string_view texte) {
  if (texte.front() != '"') {
    return texteDeCle(json::lireArbre(texte));
  }
  if (texte.find('\\') == std::string_view::npos) {
    return std::string(texte.substr(1, texte.size() - 2));
  }
  return json::texteDuLitteral(texte).value_or("");
}

// A record checked as the strict reader reads it, its own members noted.
class Releve : public json::detail::Verification {
public:
  Releve(int profondeurMax, std::vector<Table::MembreLu>& membres)
      : Verification(profondeurMax), membres_(&membres) {}

  bool start_object(std::size_t n) {
    ++niveaux_;
    return Verification::start_object(n);
  }
  bool end_object() {
    --niveaux_;
    return Verification::end_object();
  }
  bool start_array(std::size_t n) {
    ++niveaux_;
    return Verification::start_array(n);
  }
  bool end_array() {
    --niveaux_;
    return Verification::end_array();
  }
  void membreLu(std::string_view cle, std::string_view valeur) {
    if (niveaux_ == 1) {
      membres_->push_back({cle, valeur});
    }
  }

private:
  std::vector<Table::MembreLu>* membres_;
  int niveaux_ = 0;
};

// The tree of a company file but for its tables' records, given as their texts.
class LectureSociete : public json::detail::ConstructionArbre {
public:
  using Textes = std::map<std::string, Table::Textes, std::less<>>;

  LectureSociete(Json& racine, Textes& textes, std::vector<Table::MembreLu>& membres)
      : ConstructionArbre(racine), textes_(textes), membres_(membres) {}

  bool key(std::string& cle) {
    if (niveaux_ == 1) {
      moitie_ = moitie(cle) ? cle : std::string();
      oublierMoitie(); // a member given twice keeps its last value
    } else if (niveaux_ == 2 && dansMoitie_) {
      table_ = cle;
      textes_.erase(moitie_ + "." + table_);
    }
    return ConstructionArbre::key(cle);
  }
  bool start_object(std::size_t n) {
    dansMoitie_ = niveaux_ == 1 ? !moitie_.empty() : dansMoitie_;
    ++niveaux_;
    return ConstructionArbre::start_object(n);
  }
  bool end_object() {
    --niveaux_;
    return ConstructionArbre::end_object();
  }
  bool start_array(std::size_t n) {
    if (niveaux_ == 1) {
      dansMoitie_ = false;
    } else if (niveaux_ == 2 && dansMoitie_) {
      enCours_ = &textes_[moitie_ + "." + table_];
      *enCours_ = {};
    }
    ++niveaux_;
    return ConstructionArbre::start_array(n);
  }
  bool end_array() {
    if (--niveaux_ == 2) {
      enCours_ = nullptr;
    }
    return ConstructionArbre::end_array();
  }

  bool brut() const { return enCours_ != nullptr && niveaux_ == 3; }
  Releve verification() {
    premier_ = static_cast<std::uint32_t>(membres_.size());
    return Releve(profondeurMax - niveaux_, membres_);
  }
  bool valeurBrute(std::string_view texte, const Releve&) {
    const auto nombre = static_cast<std::uint32_t>(membres_.size()) - premier_;
    enCours_->enregistrements.push_back({texte, premier_, nombre});
    return true;
  }

private:
  void oublierMoitie() {
    const std::string prefixe = moitie_ + ".";
    for (auto it = textes_.lower_bound(prefixe);
         it != textes_.end() && !moitie_.empty() && it->first.starts_with(prefixe);) {
      it = textes_.erase(it);
    }
  }

  Textes& textes_;
  std::vector<Table::MembreLu>& membres_; // of every table's records
  int niveaux_ = 0;
  std::string moitie_;               // the member of the root being read, when it may hold tables
  bool dansMoitie_ = false;          // in that member, an object
  std::string table_;                // the member of that object being read
  Table::Textes* enCours_ = nullptr; // the records of the table being read
  std::uint32_t premier_ = 0;        // the first member of the record being read
};

} // namespace

Table::Table(Json liste) {
  if (!liste.is_array()) {
    return;
  }
  for (Json& enregistrement : liste) {
    ajouter(std::move(enregistrement));
  }
}

Table::Table(std::shared_ptr<const std::string> source, Textes textes)
    : source_(std::move(source)), membres_(std::move(textes.membres)) {
  // Room for the records a session adds, without moving those read.
  fiches_.reserve(textes.enregistrements.size() + textes.enregistrements.size() / 4);
  for (const Lu& lu : textes.enregistrements) {
    fiches_.push_back({.lu = lu.texte, .premier = lu.premier, .nombre = lu.nombre});
  }
}

const Json& Table::operator[](std::size_t i) const {
  const Fiche& fiche = fiches_[i];
  if (!fiche.construit) {
    fiche.arbre = json::lireArbre(fiche.texte());
    fiche.construit = true;
    construits_.push_back(i);
  }
  return fiche.arbre;
}

std::optional<std::string> Table::cle(std::size_t i, std::string_view champ) const {
  const Fiche& fiche = fiches_[i];
  if (!fiche.construit) {
    const auto texte = membre(fiche, champ);
    return texte ? std::optional(cleDuTexte(*texte)) : std::nullopt;
  }
  if (!fiche.arbre.is_object()) {
    return std::nullopt;
  }
  const auto valeur = fiche.arbre.find(champ);
  return valeur != fiche.arbre.end() ? std::optional(texteDeCle(*valeur)) : std::nullopt;
}

// The last member of that name, as a parser keeps it.
std::optional<std::string_view> Table::membre(const Fiche& fiche, std::string_view champ) const {
  if (!fiche.propre.empty()) {
    return json::membreBrut(fiche.propre, champ);
  }
  std::optional<std::string_view> trouve;
  for (std::uint32_t m = fiche.premier; m < fiche.premier + fiche.nombre; ++m) {
    if (json::nomme((*membres_)[m].cle, champ)) {
      trouve = (*membres_)[m].valeur;
    }
  }
  return trouve;
}

void Table::remplacer(std::size_t i, Json enregistrement, std::string texte) {
  Fiche& fiche = fiches_[i];
  if (!fiche.construit) {
    construits_.push_back(i);
  }
  fiche = {.propre = std::move(texte), .arbre = std::move(enregistrement), .construit = true};
}

void Table::ajouter(Json enregistrement, std::string texte) {
  construits_.push_back(fiches_.size());
  fiches_.push_back(
      {.propre = std::move(texte), .arbre = std::move(enregistrement), .construit = true});
}

void Table::retirer(std::size_t i) {
  fiches_.erase(fiches_.begin() + static_cast<std::ptrdiff_t>(i));
  std::erase(construits_, i);
  for (std::size_t& p : construits_) {
    p -= p > i ? 1 : 0;
  }
}

Json Table::enregistrement(std::size_t i) const {
  const Fiche& fiche = fiches_[i];
  return fiche.construit ? fiche.arbre : json::lireArbre(fiche.texte());
}

Json Table::liste() const {
  Json liste = Json::array();
  auto& elements = liste.get_ref<Json::array_t&>();
  elements.reserve(fiches_.size());
  for (std::size_t i = 0; i < fiches_.size(); ++i) {
    elements.push_back(enregistrement(i));
  }
  return liste;
}

// A record whose text is gone (changed, or given as a tree) is written first: compactly, as
// dump() writes it; an invalid text cannot reach a table (its commit's journal line refuses it).
void Table::oublier() {
  for (const std::size_t i : construits_) {
    Fiche& fiche = fiches_[i];
    if (fiche.texte().empty()) {
      fiche.propre = fiche.arbre.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    fiche.arbre = Json();
    fiche.construit = false;
  }
  construits_.clear();
}

std::optional<ContenuSociete> lireSociete(std::shared_ptr<const std::string> texte) {
  ContenuSociete contenu;
  LectureSociete::Textes textes;
  auto membres = std::make_shared<std::vector<Table::MembreLu>>();
  // An indented file gives a member about every 40 bytes: room for them at once, rather than
  // moving them as they grow.
  membres->reserve(texte->size() / 32);
  LectureSociete lecture(contenu.donnees, textes, *membres);
  if (json::detail::LectureStricte(*texte, lecture).lire() != json::detail::IssueStricte::lue) {
    // What the strict reader leaves to the library is read whole, its records as trees.
    contenu.donnees = Json::parse(*texte, nullptr, false);
    if (!contenu.donnees.is_object()) {
      return std::nullopt;
    }
    extraireTables(contenu.donnees, contenu.tables);
    return contenu;
  }
  if (!contenu.donnees.is_object()) {
    return std::nullopt;
  }
  extraireTables(contenu.donnees, contenu.tables);
  for (auto& [nom, enregistrements] : textes) {
    enregistrements.membres = membres;
    contenu.tables[nom] = Table(texte, std::move(enregistrements));
  }
  return contenu;
}

namespace {

// What dump(2) writes around the members of an object or the elements of a list, the values
// written by the library's serializer.
class EcritureIndentee {
public:
  explicit EcritureIndentee(std::ostream& flux)
      : flux_(flux),
        serialiseur_(std::make_shared<nlohmann::detail::output_stream_adapter<char>>(flux), ' ') {}

  void valeur(const Json& v, unsigned niveau) { serialiseur_.dump(v, true, false, 2, niveau * 2); }
  // The opening of a container of `n` members or elements ("{}" or "[]" when none).
  void ouvrir(char debut, std::size_t n) {
    flux_ << debut;
    if (n == 0) {
      flux_ << (debut == '{' ? '}' : ']');
    }
  }
  // Before the i-th member (its key, when there is one) of a container at `niveau`.
  void avant(std::size_t i, unsigned niveau, const std::string* cle = nullptr) {
    flux_ << (i == 0 ? "\n" : ",\n") << std::string((niveau + 1) * 2, ' ');
    if (cle != nullptr) {
      valeur(Json(*cle), 0);
      flux_ << ": ";
    }
  }
  void fermer(char fin, std::size_t n, unsigned niveau) {
    if (n > 0) {
      flux_ << '\n' << std::string(niveau * 2, ' ') << fin;
    }
  }

private:
  std::ostream& flux_;
  nlohmann::detail::serializer<Json> serialiseur_;
};

using TablesDeMoitie = std::map<std::string, const Table*, std::less<>>;

// A half's members, its own and its tables', in the order of its keys; a table's records one at a
// time.
void ecrireMoitie(EcritureIndentee& e, const Json* propres, const TablesDeMoitie& tables) {
  std::map<std::string, const Table*, std::less<>> membres(tables.begin(), tables.end());
  if (propres != nullptr && propres->is_object()) {
    for (const auto& [cle, valeur] : propres->items()) {
      membres.try_emplace(cle, nullptr);
    }
  }
  e.ouvrir('{', membres.size());
  std::size_t i = 0;
  for (const auto& [cle, table] : membres) {
    e.avant(i++, 1, &cle);
    if (table == nullptr) {
      e.valeur(propres->at(cle), 2);
      continue;
    }
    e.ouvrir('[', table->size());
    for (std::size_t r = 0; r < table->size(); ++r) {
      e.avant(r, 2);
      e.valeur(table->enregistrement(r), 3);
    }
    e.fermer(']', table->size(), 2);
  }
  e.fermer('}', membres.size(), 1);
}

} // namespace

Json contenuEntier(const Json& donnees, const Tables& tables) {
  Json tout = donnees;
  for (const auto& [nom, table] : tables) {
    const auto point = nom.find('.');
    Json& moitie = tout[nom.substr(0, point)];
    if (!moitie.is_object()) {
      moitie = Json::object();
    }
    moitie[nom.substr(point + 1)] = table.liste();
  }
  return tout;
}

// A table "compta.clients" is the member "clients" of the half "compta".
void ecrireSociete(std::ostream& flux, const Json& donnees, const Tables& tables) {
  std::map<std::string, TablesDeMoitie, std::less<>> moities;
  for (const auto& [nom, table] : tables) {
    const auto point = nom.find('.');
    moities[nom.substr(0, point)][nom.substr(point + 1)] = &table;
  }
  std::set<std::string, std::less<>> cles;
  for (const auto& [cle, valeur] : donnees.items()) {
    cles.insert(cle);
  }
  for (const auto& [moitie, deLaMoitie] : moities) {
    cles.insert(moitie);
  }
  EcritureIndentee e(flux);
  e.ouvrir('{', cles.size());
  std::size_t i = 0;
  for (const std::string& cle : cles) {
    e.avant(i++, 0, &cle);
    const auto propre = donnees.find(cle);
    if (const auto moitie = moities.find(cle); moitie != moities.end()) {
      ecrireMoitie(e, propre != donnees.end() ? &*propre : nullptr, moitie->second);
    } else {
      e.valeur(*propre, 1);
    }
  }
  e.fermer('}', cles.size(), 0);
}

void extraireTables(Json& donnees, Tables& tables) {
  for (auto& [nom, membres] : donnees.items()) {
    if (!moitie(nom) || !membres.is_object()) {
      continue;
    }
    for (auto it = membres.begin(); it != membres.end();) {
      if (it->is_array()) {
        tables[nom + "." + it.key()] = Table(std::move(*it));
        it = membres.erase(it);
      } else {
        ++it;
      }
    }
  }
}

} // namespace vandrake::simulateur
