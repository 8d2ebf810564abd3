#include "simulateur/societe.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <ostream>
#include <streambuf>

#include "json/arbre.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/journal.h"
#include "plateforme/verrou.h"
#include "simulateur/comportements.h"
#include "simulateur/entiers.h"
#include "texte/empreinte.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;

// The journal grows to the size of the company file (at least this) before it is folded into it.
constexpr std::uint64_t journalMinimal = 256 << 10;
// The companies read in this process, kept after their last object goes; one with an object
// besides this map is open. Never destroyed: a company of many records is not freed piece by
// piece when the process ends.
std::map<std::string, std::shared_ptr<Societe>>& gardees() {
  static auto* societes = new std::map<std::string, std::shared_ptr<Societe>>();
  return *societes;
}

std::string cheminJournal(const std::string& chemin) {
  return chemin + ".journal";
}

std::string cheminVerrou(const std::string& chemin) {
  return chemin + ".verrou";
}

// A name no other process or call uses, beside the file.
std::string cheminProvisoire(const std::string& chemin) {
  static std::atomic<std::uint64_t> compteur = 0;
  return chemin + "." + std::to_string(plateforme::identifiantProcessus()) + "." +
         std::to_string(++compteur) + ".tmp";
}

// Other processes keep the journal open from one commit to the next: on Windows its name is
// freed by a rename before it goes.
Statut retirerJournal(const std::string& chemin) {
  return plateforme::retirerFichierTenu(chemin, cheminProvisoire(chemin));
}

// Files written under a temporary name by a process killed before it renamed them. Only the lock
// holder writes them, so under the lock every one of them is left over. The folder is walked,
// not listed: it also holds every pending request.
void retirerProvisoiresLaisses(const std::string& chemin) {
  const std::string dossier = plateforme::dossierDe(chemin);
  const std::string prefixe = plateforme::nomDe(chemin) + ".";
  std::vector<std::string> laisses;
  (void)plateforme::parcourirDossier(dossier, [&](std::string_view nom, plateforme::Genre genre) {
    if (genre != plateforme::Genre::dossier && nom.starts_with(prefixe) && nom.ends_with(".tmp")) {
      laisses.emplace_back(nom);
    }
  });
  for (const std::string& nom : laisses) {
    (void)plateforme::supprimerFichier(plateforme::joindre(dossier, nom));
  }
}

// The company file's content, eight bytes at a time, given whole or in pieces: the journal names
// the file it continues.
class EmpreinteContenu {
public:
  void ajouter(std::string_view octets) {
    // Fewer than 8 bytes ever wait (a full word is mixed at once). Told to the compiler, which
    // cannot see it across calls and otherwise warns of a write past attente_ inlined here.
    if (enAttente_ >= 8) {
      __builtin_unreachable();
    }
    taille_ += octets.size();
    // A word begun by the last piece is completed first.
    while (enAttente_ > 0 && !octets.empty()) {
      attente_[enAttente_++] = static_cast<unsigned char>(octets.front());
      octets.remove_prefix(1);
      if (enAttente_ == 8) {
        melanger(mot(attente_, 8));
        enAttente_ = 0;
      }
    }
    for (; octets.size() >= 8; octets.remove_prefix(8)) {
      melanger(mot(reinterpret_cast<const unsigned char*>(octets.data()), 8));
    }
    // The bytes short of a word wait for the next piece.
    for (const char c : octets) {
      attente_[enAttente_++] = static_cast<unsigned char>(c);
    }
  }

  std::string texte() const {
    EmpreinteContenu fin = *this;
    fin.melanger(mot(attente_, enAttente_));
    fin.melanger(taille_);
    return "mots64:" + std::to_string(fin.h_);
  }

private:
  // Little-endian, whatever the machine.
  static std::uint64_t mot(const unsigned char* octets, std::size_t n) {
    std::uint64_t m = 0;
    for (std::size_t i = 0; i < n; ++i) {
      m |= std::uint64_t{octets[i]} << (8 * i);
    }
    return m;
  }
  void melanger(std::uint64_t m) {
    h_ = (h_ ^ m) * 0xff51afd7ed558ccdull;
    h_ ^= h_ >> 33;
  }

  std::uint64_t h_ = 0x9e3779b97f4a7c15ull;
  std::uint64_t taille_ = 0;
  unsigned char attente_[8] = {};
  std::size_t enAttente_ = 0;
};

std::string empreinteContenu(std::string_view contenu) {
  EmpreinteContenu empreinte;
  empreinte.ajouter(contenu);
  return empreinte.texte();
}

// The header's name of the file it continues, from journals written before "mots64": FNV-1a.
std::string empreinteFnv(std::string_view contenu) {
  return "fnv1a64:" + std::to_string(texte::fnv1a64(contenu));
}

bool continueLeSocle(const std::string& entete, std::string_view contenu,
                     const std::string& empreinte) {
  return entete.starts_with("fnv1a64:") ? entete == empreinteFnv(contenu) : entete == empreinte;
}

std::variant<std::vector<Regle>, std::string> lireRegles(const Json& donnees) {
  std::vector<Regle> regles;
  for (const Json& json : donnees.value("fautes", Json::array())) {
    auto regle = lireRegle(json);
    if (auto* erreur = std::get_if<std::string>(&regle)) {
      return *erreur;
    }
    regles.push_back(std::get<Regle>(std::move(regle)));
  }
  return regles;
}

std::optional<std::string>& dossierChoisi() {
  static std::optional<std::string> dossier;
  return dossier;
}

Refus refus(std::string description) {
  return {automation::codes::exception, std::move(description)};
}

// How long an opening or a commit waits for the lock another process holds:
// "options.attenteVerrou" (ms, 30 s by default; a value that is no whole number counts as
// absent).
constexpr std::int64_t attenteVerrouParDefaut = 30'000;

std::int64_t attenteVerrouDe(const Json& donnees) {
  const auto options = donnees.find("options");
  if (options == donnees.end() || !options->is_object()) {
    return attenteVerrouParDefaut;
  }
  return std::max<std::int64_t>(
      0,
      entier(*options, "attenteVerrou", attenteVerrouParDefaut).value_or(attenteVerrouParDefaut));
}

// The lock of another process held past the company's wait.
Refus verrouTenu(const std::string& chemin, std::int64_t attenteMs) {
  return refus("La base " + chemin + " est verrouillée par un autre processus (attente de " +
               std::to_string(attenteMs) + " ms dépassée).");
}

// A whole file written under a fresh name, synced, then renamed over the target: the target is
// the old file or the new one at every instant.
Statut remplacerFichier(const std::string& chemin,
                        const std::function<Statut(plateforme::FichierAjout&)>& ecrire,
                        bool synchroniser) {
  const std::string provisoire = cheminProvisoire(chemin);
  {
    auto fichier = plateforme::FichierAjout::ouvrir(provisoire);
    if (!fichier) {
      return fichier.faute().entourer("écriture " + provisoire);
    }
    Statut s = ecrire(*fichier);
    if (s && synchroniser) {
      s = fichier->synchroniser();
    }
    if (!s) {
      (void)plateforme::supprimerFichier(provisoire);
      return s.entourer("écriture " + provisoire);
    }
  }
  if (Statut s = plateforme::deplacerFichier(provisoire, chemin); !s) {
    (void)plateforme::supprimerFichier(provisoire);
    return s.entourer("déplacement " + provisoire + " vers " + chemin);
  }
  return {};
}

Statut remplacerFichier(const std::string& chemin, std::string_view contenu, bool synchroniser) {
  return remplacerFichier(
      chemin, [&](plateforme::FichierAjout& fichier) { return fichier.ajouter(contenu); },
      synchroniser);
}

// The text a stream writes, passed on to a file by pieces of a buffer, and fingerprinted: a large
// document written without its whole text in memory.
class FluxFichier : public std::streambuf {
public:
  FluxFichier(plateforme::FichierAjout& fichier, EmpreinteContenu& empreinte)
      : fichier_(fichier), empreinte_(empreinte) {
    setp(tampon_.data(), tampon_.data() + tampon_.size());
  }

  // The first failure of a write, after the rest of the buffer went.
  Statut terminer() {
    vider();
    return statut_;
  }

protected:
  int_type overflow(int_type c) override {
    vider();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override {
    vider();
    return statut_ ? 0 : -1;
  }

private:
  void vider() {
    const std::string_view morceau(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    empreinte_.ajouter(morceau);
    if (statut_ && !morceau.empty()) {
      statut_ = fichier_.ajouter(morceau);
    }
    setp(tampon_.data(), tampon_.data() + tampon_.size());
  }

  plateforme::FichierAjout& fichier_;
  EmpreinteContenu& empreinte_;
  std::array<char, 1 << 16> tampon_;
  Statut statut_;
};

// The whole lines of a journal's text that parse, each given in turn to `chaque`, which returns
// false to stop after it; the end of the last one given. One line is held at a time.
template <class Chaque> std::size_t lireLignes(std::string_view texte, Chaque&& chaque) {
  std::size_t fin = 0;
  for (std::size_t debut = 0;;) {
    const std::size_t saut = texte.find('\n', debut);
    if (saut == std::string_view::npos) {
      return fin;
    }
    const Json entree = json::lireArbre(texte.substr(debut, saut - debut));
    if (!entree.is_object()) {
      return fin;
    }
    const bool suite = chaque(entree);
    debut = fin = saut + 1;
    if (!suite) {
      return fin;
    }
  }
}

// Printable ASCII without a quote or a backslash: a text that dump() writes as it is.
bool texteSimple(std::string_view texte) {
  return std::all_of(texte.begin(), texte.end(),
                     [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

template <typename Entier> void ajouterEntier(std::string& sortie, Entier n) {
  std::array<char, 24> chiffres;
  sortie.append(chiffres.data(),
                std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), n).ptr);
}

// A text of ASCII in JSON, as dump() writes it: its controls escaped, DEL as it is. False, with
// nothing written, for a text beyond ASCII, which the library's serializer checks as UTF-8.
bool ajouterAsciiJson(std::string& sortie, std::string_view texte) {
  if (std::any_of(texte.begin(), texte.end(),
                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return false;
  }
  static constexpr std::string_view chiffres = "0123456789abcdef";
  sortie += '"';
  for (const char c : texte) {
    switch (c) {
    case '"':
      sortie += "\\\"";
      break;
    case '\\':
      sortie += "\\\\";
      break;
    case '\b':
      sortie += "\\b";
      break;
    case '\f':
      sortie += "\\f";
      break;
    case '\n':
      sortie += "\\n";
      break;
    case '\r':
      sortie += "\\r";
      break;
    case '\t':
      sortie += "\\t";
      break;
    default:
      if (static_cast<unsigned char>(c) < 0x20) {
        sortie += "\\u00";
        sortie += chiffres[static_cast<unsigned char>(c) >> 4];
        sortie += chiffres[static_cast<unsigned char>(c) & 0xF];
      } else {
        sortie += c;
      }
    }
  }
  sortie += '"';
  return true;
}

// A text in JSON as dump() writes it, without the cost of a serializer: printable ASCII (names of
// tables and fields) quoted as it is, other ASCII escaped. False, with nothing written, beyond
// ASCII.
bool ajouterTexteDirect(std::string& sortie, std::string_view texte) {
  if (!texteSimple(texte)) {
    return ajouterAsciiJson(sortie, texte);
  }
  sortie += '"';
  sortie += texte;
  sortie += '"';
  return true;
}

void ajouterTexteJson(std::string& sortie, std::string_view texte) {
  if (!ajouterTexteDirect(sortie, texte)) {
    sortie += Json(texte).dump();
  }
}

// A record's field, null when it has none.
const Json& champDe(const Json& enregistrement, const std::string& champ) {
  static const Json nul;
  const auto valeur = enregistrement.find(champ);
  return valeur != enregistrement.end() ? *valeur : nul;
}

} // namespace

// nlohmann's serializer kept with its output on the pending operations: the bytes of dump(),
// without a serializer and a string made for each record.
struct Societe::Ecrivain {
  explicit Ecrivain(std::string& sortie)
      : serialiseur(std::make_shared<nlohmann::detail::output_string_adapter<char>>(sortie), ' ') {}
  nlohmann::detail::serializer<Json> serialiseur;
};

std::span<const std::size_t> Societe::Positions::vue() const {
  if (!plusieurs_.empty()) {
    return plusieurs_;
  }
  return {&seule_, une_ ? 1u : 0u};
}

void Societe::Positions::inserer(std::size_t position) {
  if (plusieurs_.empty() && !une_) {
    seule_ = position;
    une_ = true;
    return;
  }
  if (plusieurs_.empty()) {
    plusieurs_.push_back(seule_);
    une_ = false;
  }
  plusieurs_.insert(std::lower_bound(plusieurs_.begin(), plusieurs_.end(), position), position);
}

void Societe::Positions::retirer(std::size_t position) {
  if (plusieurs_.empty()) {
    une_ = une_ && seule_ != position;
    return;
  }
  if (auto p = std::find(plusieurs_.begin(), plusieurs_.end(), position); p != plusieurs_.end()) {
    plusieurs_.erase(p);
  }
  if (plusieurs_.size() == 1) {
    seule_ = plusieurs_.front();
    une_ = true;
    plusieurs_.clear();
  }
}

// What the process knows of the files: the company file as read, and how far the journal that
// continues it has been applied.
struct Societe::Disque {
  plateforme::Empreinte socle;
  std::string empreinteSocle; // of the company file's content, which the journal's header names
  std::uint64_t luA = 0;      // when the company file was read
  plateforme::Empreinte journal;
  std::uint64_t journalLu = 0; // end of the last entry applied
  std::uint64_t journalVu = 0; // its size when last looked at: beyond journalLu, a torn entry
  bool journalValide = false;  // the journal exists and continues this company file
  // The journal kept open for the next commit. It is `journal`: a journal replaced elsewhere
  // makes the company read again (a new Disque), and a fold here closes it.
  std::optional<plateforme::FichierAjout> enAjout;
};

Societe::Societe(std::string chemin, Json donnees, std::vector<Regle> regles)
    : chemin_(std::move(chemin)), cheminJournal_(cheminJournal(chemin_)),
      cheminVerrou_(cheminVerrou(chemin_)), donnees_(std::move(donnees)),
      regles_(std::move(regles)), disque_(std::make_unique<Disque>()),
      ecrivain_(std::make_unique<Ecrivain>(operations_)) {}

Societe::~Societe() = default;

std::string dossierServeur() {
  if (dossierChoisi()) {
    return *dossierChoisi();
  }
  const char* variable = std::getenv(variableServeur);
  return variable != nullptr ? variable : "";
}

void definirDossierServeur(std::string dossier) {
  dossierChoisi() = dossier.empty() ? std::nullopt : std::optional(std::move(dossier));
}

Issue<std::shared_ptr<Societe>> Societe::ouvrir(const std::string& chemin) {
  auto& societes = gardees();
  if (auto it = societes.find(chemin); it != societes.end()) {
    std::shared_ptr<Societe> societe = it->second;
    if (societe.use_count() > 2) {
      return societe;
    }
    if (!societe->rafraichir()) {
      auto regles = lireRegles(societe->donnees_);
      if (auto* lues = std::get_if<std::vector<Regle>>(&regles)) {
        societe->regles_ = std::move(*lues); // their counts start again, as on a first opening
        return societe;
      }
    }
    societes.erase(it);
  }
  auto societe = charger(chemin);
  if (auto* s = std::get_if<std::shared_ptr<Societe>>(&societe)) {
    societes[chemin] = *s;
  }
  return societe;
}

// A lock held elsewhere is waited for as long as the company allows, read first without it; a
// lock that cannot be had at all (a read-only folder) leaves the files read alone.
Issue<std::shared_ptr<Societe>> Societe::charger(const std::string& chemin) {
  std::shared_ptr<Societe> societe(new Societe(chemin, Json(), {}));
  std::optional<plateforme::Verrou> verrou;
  auto essai = plateforme::Verrou::prendre(cheminVerrou(chemin), 0);
  if (essai && !*essai) {
    if (auto erreur = societe->recharger()) {
      return refus(*erreur);
    }
    auto attendu = plateforme::Verrou::prendre(cheminVerrou(chemin), societe->attenteVerrou());
    if (attendu && !*attendu) {
      return verrouTenu(chemin, societe->attenteVerrou());
    }
    if (attendu) {
      verrou.emplace(std::move(**attendu));
    }
  } else if (essai) {
    verrou.emplace(std::move(**essai));
  }
  if (verrou) {
    retirerProvisoiresLaisses(chemin);
  }
  if (auto erreur = societe->recharger()) {
    return refus(*erreur);
  }
  auto regles = lireRegles(societe->donnees_);
  if (auto* erreur = std::get_if<std::string>(&regles)) {
    return refus("Règle de faute invalide dans " + chemin + ": " + *erreur);
  }
  societe->regles_ = std::get<std::vector<Regle>>(std::move(regles));
  return societe;
}

// Reads the company file and the journal that continues it (the lock held, or the file read
// alone when it cannot be taken).
std::optional<std::string> Societe::recharger() {
  Disque disque;
  disque.luA = plateforme::maintenantFichiers();
  auto socle = plateforme::empreinteFichier(chemin_);
  Resultat<std::string> lu = plateforme::lireFichier(chemin_);
  if (!socle || !lu) {
    return "Impossible d'ouvrir la base " + chemin_ + ".";
  }
  const auto contenu = std::make_shared<const std::string>(std::move(*lu));
  std::optional<ContenuSociete> societe = lireSociete(contenu);
  if (!societe) {
    return "Le fichier " + chemin_ + " n'est pas une base valide.";
  }
  disque.socle = *socle;
  disque.empreinteSocle = empreinteContenu(*contenu);
  donnees_ = std::move(societe->donnees);
  tables_ = std::move(societe->tables);
  index_.clear();
  operations_.clear();
  champsModifies_ = false;
  auto journal = plateforme::empreinteFichier(cheminJournal_);
  if (journal && journal->existe) {
    Resultat<std::string> texte = plateforme::lireFichier(cheminJournal_);
    // The first line names the company file the others continue.
    bool continue_ = false;
    const std::size_t fin = !texte ? 0 : lireLignes(*texte, [&](const Json& entree) {
      if (!continue_) {
        continue_ = continueLeSocle(entree.value("socle", ""), *contenu, disque.empreinteSocle);
        return continue_;
      }
      appliquer(entree);
      return true;
    });
    if (continue_) {
      disque.journal = *journal;
      disque.journalLu = fin;
      disque.journalVu = journal->taille;
      disque.journalValide = true;
    }
  }
  *disque_ = std::move(disque);
  return std::nullopt;
}

// Brings a company no object holds up to its files: nothing when they did not change, the new
// journal entries when only the journal grew, else everything read again. The files are looked
// at by name, without opening them: a commit looks again, under the lock, with them open.
std::optional<std::string> Societe::rafraichir() {
  if (enAttente()) {
    return recharger();
  }
  auto socle = plateforme::empreinteParNom(chemin_);
  if (!socle || !plateforme::memeVersion(disque_->socle, *socle) ||
      !plateforme::empreinteDistincte(disque_->socle, disque_->luA)) {
    return recharger();
  }
  auto journal = plateforme::empreinteParNom(cheminJournal_);
  if (!journal) {
    return recharger();
  }
  if (plateforme::memeVersion(disque_->journal, *journal)) {
    return std::nullopt;
  }
  if (!disque_->journalValide || !journal->existe ||
      !plateforme::memeFichier(disque_->journal, *journal) ||
      journal->taille < disque_->journalLu) {
    return recharger();
  }
  if (journal->identite == 0) {
    journal->identite = disque_->journal.identite; // the same file as far as its name tells
  }
  auto texte = plateforme::lireDepuis(cheminJournal_, disque_->journalLu);
  if (!texte) {
    return recharger();
  }
  disque_->journalLu += appliquerLignes(*texte);
  disque_->journal = *journal;
  disque_->journalVu = journal->taille;
  return std::nullopt;
}

std::shared_ptr<Societe> Societe::enCours(const std::string& chemin) {
  auto it = gardees().find(chemin);
  return it == gardees().end() || it->second.use_count() < 2 ? nullptr : it->second;
}

std::optional<std::string> Societe::ecrireFichier(const std::string& chemin,
                                                  const std::string& contenu) {
  Json donnees = Json::parse(contenu, nullptr, false);
  if (!donnees.is_object()) {
    return "société: objet JSON attendu";
  }
  if (auto regles = lireRegles(donnees); std::holds_alternative<std::string>(regles)) {
    return std::get<std::string>(regles);
  }
  auto verrou = plateforme::Verrou::prendre(cheminVerrou(chemin), attenteVerrouDe(donnees));
  if (!verrou) {
    return "verrou " + cheminVerrou(chemin) + ": " + verrou.faute().texte();
  }
  if (!*verrou) {
    return verrouTenu(chemin, attenteVerrouDe(donnees)).description;
  }
  if (Statut s = remplacerFichier(chemin, donnees.dump(2), true); !s) {
    return s.faute().texte();
  }
  if (Statut s = retirerJournal(cheminJournal(chemin)); !s) {
    return "suppression " + cheminJournal(chemin) + ": " + s.faute().texte();
  }
  gardees().erase(chemin);
  return std::nullopt;
}

bool Societe::accepte(std::string_view utilisateur, std::string_view motDePasse) const {
  for (const Json& u : donnees_.value("utilisateurs", Json::array())) {
    if (u.value("nom", std::string()) == utilisateur &&
        u.value("motDePasse", std::string()) == motDePasse) {
      return true;
    }
  }
  return false;
}

const Table& Societe::lire(std::string_view nom) const {
  static const Table vide;
  const auto table = tables_.find(nom);
  return table != tables_.end() ? table->second : vide;
}

Table& Societe::tableBrute(std::string_view nom) {
  auto table = tables_.find(nom);
  if (table == tables_.end()) {
    table = tables_.emplace(std::string(nom), Table()).first;
  }
  return table->second;
}

void Societe::oublierArbres() {
  for (auto& [nom, table] : tables_) {
    table.oublier();
  }
}

Json Societe::contenu() const {
  return contenuEntier(donnees_, tables_);
}

Societe::Index& Societe::index(std::string_view nom, std::string_view champ) {
  if (auto it = index_.find(std::pair(nom, champ)); it != index_.end()) {
    return it->second;
  }
  const std::string cle(champ);
  Index& index = index_[{std::string(nom), cle}];
  const Table& table = lire(nom);
  index.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (std::optional<std::string> valeur = table.cle(i, cle)) {
      index[std::move(*valeur)].inserer(i);
    }
  }
  return index;
}

void Societe::oublierIndex(std::string_view nom) {
  auto it = index_.lower_bound(std::pair<std::string_view, std::string_view>(nom, ""));
  while (it != index_.end() && it->first.first == nom) {
    it = index_.erase(it);
  }
}

std::span<const std::size_t> Societe::positions(std::string_view nom, std::string_view champ,
                                                std::string_view cle) {
  const Positions* p = index(nom, champ).trouver(cle);
  return p == nullptr ? std::span<const std::size_t>() : p->vue();
}

const Json* Societe::trouver(std::string_view nom, std::string_view champ, std::string_view cle) {
  const std::span<const std::size_t> p = positions(nom, champ, cle);
  return p.empty() ? nullptr : &lire(nom)[p.front()];
}

// One operation at the end of the pending ones: the table under its verb, then the members
// `membres` writes. A value dump() refuses (a text that is not UTF-8) leaves them as they were.
template <class Membres>
void Societe::tracer(std::string_view verbe, std::string_view table, Membres membres) {
  const std::size_t avant = operations_.size();
  try {
    if (avant > 0) {
      operations_ += ',';
    }
    operations_ += '{';
    ajouterTexteJson(operations_, verbe);
    operations_ += ':';
    ajouterTexteJson(operations_, table);
    membres();
    operations_ += '}';
  } catch (...) {
    operations_.resize(avant);
    throw;
  }
}

void Societe::membreTexte(std::string_view cle, std::string_view texte) {
  operations_ += ',';
  ajouterTexteJson(operations_, cle);
  operations_ += ':';
  ajouterTexteJson(operations_, texte);
}

// The value's text as written, valid until the next one.
std::string_view Societe::membreJson(std::string_view cle, const Json& valeur) {
  operations_ += ',';
  ajouterTexteJson(operations_, cle);
  operations_ += ':';
  const std::size_t debut = operations_.size();
  ecrireJson(valeur);
  return std::string_view(operations_).substr(debut);
}

// The bytes of dump(): objects, lists, texts of ASCII, booleans and integers written here, the rest
// (other texts, floating numbers) by the library's serializer.
void Societe::ecrireJson(const Json& valeur) {
  switch (valeur.type()) {
  case Json::value_t::object: {
    operations_ += '{';
    const char* separateur = "";
    for (const auto& [cle, membre] : valeur.get_ref<const Json::object_t&>()) {
      operations_ += separateur;
      separateur = ",";
      ajouterTexteJson(operations_, cle);
      operations_ += ':';
      ecrireJson(membre);
    }
    operations_ += '}';
    return;
  }
  case Json::value_t::array: {
    operations_ += '[';
    const char* separateur = "";
    for (const Json& element : valeur.get_ref<const Json::array_t&>()) {
      operations_ += separateur;
      separateur = ",";
      ecrireJson(element);
    }
    operations_ += ']';
    return;
  }
  case Json::value_t::string:
    if (ajouterTexteDirect(operations_, valeur.get_ref<const std::string&>())) {
      return;
    }
    break;
  case Json::value_t::boolean:
    operations_ += valeur.get<bool>() ? "true" : "false";
    return;
  case Json::value_t::null:
    operations_ += "null";
    return;
  case Json::value_t::number_integer:
    ajouterEntier(operations_, valeur.get<std::int64_t>());
    return;
  case Json::value_t::number_unsigned:
    ajouterEntier(operations_, valeur.get<std::uint64_t>());
    return;
  default:
    break;
  }
  ecrivain_->serialiseur.dump(valeur, false, false, 0);
}

void Societe::ranger(std::string_view nom, std::string_view champ, Json enregistrement) {
  std::string texte; // the record as the journal line holds it, which dump() writes
  tracer("ranger", nom, [&] {
    membreTexte("champ", champ);
    texte = membreJson("enregistrement", enregistrement);
  });
  const std::string champs[] = {std::string(champ)};
  rangerSansTrace(nom, champs, std::move(enregistrement), std::move(texte));
}

void Societe::rangerParCle(std::string_view nom, const std::vector<std::string>& champs,
                           Json enregistrement) {
  std::string texte;
  tracer("ranger", nom, [&] {
    membreJson("champs", Json(champs));
    texte = membreJson("enregistrement", enregistrement);
  });
  rangerSansTrace(nom, champs, std::move(enregistrement), std::move(texte));
}

void Societe::ajouter(std::string_view nom, Json enregistrement) {
  std::string texte;
  tracer("ajouter", nom, [&] { texte = membreJson("enregistrement", enregistrement); });
  placer(nom, std::nullopt, std::move(enregistrement), std::move(texte));
}

void Societe::retirer(std::string_view nom, std::string_view champ, std::string_view cle) {
  tracer("retirer", nom, [&] {
    membreTexte("champ", champ);
    membreTexte("cle", cle);
  });
  const std::string champs[] = {std::string(champ)};
  const std::string cles[] = {std::string(cle)};
  retirerSansTrace(nom, champs, cles);
}

void Societe::retirerParCle(std::string_view nom, const std::vector<std::string>& champs,
                            const std::vector<std::string>& cles) {
  tracer("retirer", nom, [&] {
    membreJson("champs", Json(champs));
    membreJson("cles", Json(cles));
  });
  retirerSansTrace(nom, champs, cles);
}

// The first record whose key fields hold these key texts (an absent field reads as empty).
std::optional<std::size_t> Societe::position(std::string_view nom,
                                             std::span<const std::string> champs,
                                             std::span<const std::string> cles) {
  if (champs.empty() || champs.size() != cles.size()) {
    return std::nullopt;
  }
  const Table& table = lire(nom);
  for (std::size_t p : positions(nom, champs.front(), cles.front())) {
    bool meme = true;
    for (std::size_t i = 1; i < champs.size() && meme; ++i) {
      meme = table.cle(p, champs[i]).value_or("") == cles[i];
    }
    if (meme) {
      return p;
    }
  }
  return std::nullopt;
}

// The record takes the place of the first one of its key, or goes at the end.
void Societe::rangerSansTrace(std::string_view nom, std::span<const std::string> champs, Json e,
                              std::string texte) {
  std::string une;
  std::vector<std::string> plusieurs;
  if (champs.size() == 1) {
    une = texteDeCle(champDe(e, champs.front()));
  } else {
    for (const std::string& c : champs) {
      plusieurs.push_back(texteDeCle(champDe(e, c)));
    }
  }
  const std::optional<std::size_t> p =
      position(nom, champs, champs.size() == 1 ? std::span(&une, 1) : std::span(plusieurs));
  placer(nom, p, std::move(e), std::move(texte));
}

// The record at that position, or at the end; the indexes of the table follow it.
void Societe::placer(std::string_view nom, std::optional<std::size_t> ou, Json e,
                     std::string texte) {
  Table& table = tableBrute(nom);
  const std::size_t position = ou.value_or(table.size());
  const auto debut = index_.lower_bound(std::pair<std::string_view, std::string_view>(nom, ""));
  auto deLaTable = [&](auto it) { return it != index_.end() && it->first.first == nom; };
  if (ou) {
    // The replaced record leaves the indexes first.
    for (auto it = debut; deLaTable(it); ++it) {
      if (std::optional<std::string> valeur = table.cle(position, it->first.second)) {
        if (Positions* p = it->second.trouver(*valeur)) {
          p->retirer(position);
        }
      }
    }
    table.remplacer(position, std::move(e), std::move(texte));
  } else {
    table.ajouter(std::move(e), std::move(texte));
  }
  for (auto it = debut; deLaTable(it); ++it) {
    if (std::optional<std::string> valeur = table.cle(position, it->first.second)) {
      it->second[std::move(*valeur)].inserer(position);
    }
  }
}

void Societe::retirerSansTrace(std::string_view nom, std::span<const std::string> champs,
                               std::span<const std::string> cles) {
  if (const std::optional<std::size_t> p = position(nom, champs, cles)) {
    tableBrute(nom).retirer(*p);
    oublierIndex(nom);
  }
}

std::size_t Societe::appliquerLignes(std::string_view texte) {
  return lireLignes(texte, [this](const Json& entree) {
    appliquer(entree);
    return true;
  });
}

void Societe::appliquer(const Json& entree) {
  const Json tables = entree.value("tables", Json::object());
  for (const auto& [nom, table] : tables.items()) {
    tableBrute(nom) = Table(table);
    oublierIndex(nom);
  }
  if (entree.contains("champsLibres")) {
    donnees_["champsLibres"] = entree["champsLibres"];
  }
  using Textes = std::vector<std::string>;
  for (const Json& op : entree.value("operations", Json::array())) {
    // A key of one field ("champ", "cle") or of several ("champs", "cles").
    const Textes champs =
        op.contains("champs") ? op.value("champs", Textes()) : Textes{op.value("champ", "")};
    if (op.contains("ranger")) {
      rangerSansTrace(op.value("ranger", ""), champs, op.value("enregistrement", Json::object()));
    } else if (op.contains("ajouter")) {
      placer(op.value("ajouter", ""), std::nullopt, op.value("enregistrement", Json::object()));
    } else {
      const Textes cles =
          op.contains("cles") ? op.value("cles", Textes()) : Textes{op.value("cle", "")};
      retirerSansTrace(op.value("retirer", ""), champs, cles);
    }
  }
}

bool Societe::enAttente() const {
  return !operations_.empty() || champsModifies_;
}

// What changed since the last commit, as a journal line: record operations, and the free fields
// declared whole. Written from the operations kept in JSON, without a copy of them.
const std::string& Societe::ligneEnCours() {
  ligne_ = '{';
  if (champsModifies_) {
    const auto champs = donnees_.find("champsLibres");
    ligne_ += "\"champsLibres\":";
    ligne_ += champs != donnees_.end() ? champs->dump() : "{}";
  }
  if (!operations_.empty()) {
    ligne_ += champsModifies_ ? ",\"operations\":[" : "\"operations\":[";
    ligne_ += operations_;
    ligne_ += ']';
  }
  ligne_ += "}\n";
  return ligne_;
}

Societe::Section::Section(Societe& societe) : societe_(societe) {
  if (societe_.sections_++ > 0) {
    return;
  }
  auto verrou = societe_.verrouiller();
  if (!verrou) {
    refus_ = refus("Enregistrement impossible: verrou " + societe_.cheminVerrou_ + ": " +
                   verrou.faute().texte());
    return;
  }
  if (!*verrou) {
    refus_ = verrouTenu(societe_.chemin_, societe_.attenteVerrou());
    return;
  }
  tenu_ = true;
  if (auto erreur = societe_.rattraper()) {
    refus_ = refus("Enregistrement impossible: " + *erreur);
  }
}

// The records read during the call go back to their texts.
Societe::Section::~Section() {
  if (--societe_.sections_ > 0) {
    return;
  }
  if (tenu_) {
    societe_.deverrouiller();
  }
  societe_.oublierArbres();
}

// The lock taken on the file kept open, waited for as long as the company allows.
Resultat<bool> Societe::verrouiller() {
  if (!verrou_) {
    auto ouvert = plateforme::Verrou::ouvrir(cheminVerrou_);
    if (!ouvert) {
      return ouvert.faute();
    }
    verrou_.emplace(std::move(*ouvert));
  }
  return verrou_->attendre(attenteVerrou());
}

// A lock that cannot be released in place is released by closing its file.
void Societe::deverrouiller() {
  if (!verrou_->relacher()) {
    verrou_.reset();
  }
}

// Under the lock: what other processes committed since this one last read or wrote is applied,
// their new journal lines only when the files are the same; else the company is read again and
// this process's pending changes applied over it.
std::optional<std::string> Societe::rattraper() {
  auto socle = plateforme::empreinteFichier(chemin_);
  auto journal = journalVerrouille();
  if (!socle || !journal) {
    return (socle ? journal.faute() : socle.faute()).texte();
  }
  disque_->journalVu = journal->existe ? journal->taille : 0;
  const bool ailleurs = *socle != disque_->socle || journal->existe != disque_->journalValide ||
                        (journal->existe && (journal->identite != disque_->journal.identite ||
                                             journal->taille < disque_->journalLu));
  if (!ailleurs) {
    if (!journal->existe || journal->taille == disque_->journalLu) {
      return std::nullopt;
    }
    auto texte = plateforme::lireDepuis(cheminJournal_, disque_->journalLu);
    // A torn entry of a killed process alone, cut by the next commit: nothing to catch up.
    if (texte && !enAttente()) {
      if (const std::size_t lu = appliquerLignes(*texte); lu > 0) {
        disque_->journalLu += lu;
        disque_->journal = *journal;
      }
      return std::nullopt;
    }
    if (texte && lireLignes(*texte, [](const Json&) { return false; }) == 0) {
      return std::nullopt;
    }
  }
  const Json entree = Json::parse(ligneEnCours());
  const std::string operations = operations_;
  const bool champs = champsModifies_;
  auto erreur = recharger();
  if (!erreur) {
    appliquer(entree);
  }
  operations_ = operations;
  champsModifies_ = champs;
  return erreur;
}

// Under the lock, the version of the journal. One that continues the company file is opened for
// the coming commit and read from the open file; one already held open is read by its name, which
// may now be another file's.
Resultat<plateforme::Empreinte> Societe::journalVerrouille() {
  const std::string chemin = cheminJournal_;
  if (disque_->enAjout) {
    return disque_->enAjout->empreinteSousLeNom(chemin);
  }
  if (!disque_->journalValide) {
    return plateforme::empreinteFichier(chemin);
  }
  auto ouvert = plateforme::FichierAjout::ouvrirExistant(chemin);
  if (!ouvert) {
    return ouvert.faute().entourer("ouverture " + chemin);
  }
  if (!*ouvert) {
    return plateforme::Empreinte{};
  }
  auto empreinte = (*ouvert)->empreinte();
  if (empreinte) {
    disque_->enAjout.emplace(std::move(**ouvert));
  }
  return empreinte;
}

// Under the lock, the company up to date: the entry goes at the end of the journal, synced. A
// journal that does not continue the company file is replaced whole, with its header.
std::optional<Refus> Societe::enregistrer() {
  if (!enAttente()) {
    return std::nullopt;
  }
  Section section(*this);
  if (section.echec()) {
    return *section.echec();
  }
  if (auto erreur = ecrireEntree(ligneEnCours())) {
    return refus("Enregistrement impossible: " + *erreur);
  }
  operations_.clear();
  champsModifies_ = false;
  // The entry is committed: a fold that fails (a full disk) leaves the journal as it was, and the
  // next commit tries again.
  if (disque_->journalLu > std::max<std::uint64_t>(disque_->socle.taille, journalMinimal)) {
    (void)replier();
  }
  return std::nullopt;
}

std::optional<std::string> Societe::ecrireEntree(const std::string& ligne) {
  const std::string chemin = cheminJournal_;
  Resultat<plateforme::Empreinte> apres = plateforme::Empreinte{};
  if (!disque_->journalValide) {
    const std::string entete = Json{{"socle", disque_->empreinteSocle}}.dump() + "\n";
    if (Statut s = retirerJournal(chemin); !s) {
      return "suppression " + chemin + ": " + s.faute().texte();
    }
    if (Statut s = remplacerFichier(chemin, entete + ligne, synchronise()); !s) {
      return s.faute().texte();
    }
    disque_->journalLu = entete.size() + ligne.size();
    apres = plateforme::empreinteFichier(chemin);
  } else {
    apres = ajouterAuJournal(chemin, ligne);
    if (!apres) {
      disque_->enAjout.reset();
    }
  }
  if (!apres) {
    return apres.faute().texte();
  }
  disque_->journal = *apres;
  disque_->journalVu = apres->taille;
  disque_->journalValide = true;
  return std::nullopt;
}

// Under the lock, the line at the end of the journal that continues this company file; the
// journal's new version. The file stays open for the next commit.
Resultat<plateforme::Empreinte> Societe::ajouterAuJournal(const std::string& chemin,
                                                          const std::string& ligne) {
  auto& fichier = disque_->enAjout;
  if (!fichier) {
    auto ouvert = plateforme::FichierAjout::ouvrir(chemin);
    if (!ouvert) {
      return ouvert.faute().entourer("ouverture " + chemin);
    }
    fichier.emplace(std::move(*ouvert));
  }
  // A torn entry left by a process killed while writing is cut away first.
  Statut s =
      disque_->journalVu != disque_->journalLu ? fichier->tronquer(disque_->journalLu) : Statut();
  if (s) {
    s = fichier->ajouter(ligne);
  }
  if (s && synchronise()) {
    s = fichier->synchroniser();
  }
  if (!s) {
    return s.faute().entourer("écriture " + chemin);
  }
  disque_->journalLu += ligne.size();
  return fichier->empreinte();
}

// The company file rewritten with everything committed, then the journal removed. Killed in
// between, the old journal names the old file and is ignored.
std::optional<std::string> Societe::replier() {
  EmpreinteContenu empreinte;
  // Indented as dump(2) writes it, streamed to the file.
  auto ecrire = [&](plateforme::FichierAjout& fichier) {
    FluxFichier tampon(fichier, empreinte);
    std::ostream flux(&tampon);
    ecrireSociete(flux, donnees_, tables_);
    return tampon.terminer();
  };
  if (Statut s = remplacerFichier(chemin_, ecrire, synchronise()); !s) {
    return s.faute().texte();
  }
  disque_->enAjout.reset();
  if (Statut s = retirerJournal(cheminJournal_); !s) {
    return s.faute().texte();
  }
  auto socle = plateforme::empreinteFichier(chemin_);
  if (!socle) {
    return socle.faute().texte();
  }
  disque_->socle = *socle;
  disque_->empreinteSocle = empreinte.texte();
  disque_->luA = socle->modification + plateforme::margeHorodatage + 1;
  disque_->journal = {};
  disque_->journalLu = 0;
  disque_->journalVu = 0;
  disque_->journalValide = false;
  return std::nullopt;
}

// "options.synchroniser" false: commits are not waited for on the disk (a bench or a demo
// without a disk's sync in every measure; a kill still loses nothing, a power cut may).
bool Societe::synchronise() const {
  const auto options = donnees_.find("options");
  if (options == donnees_.end() || !options->is_object()) {
    return true;
  }
  const auto synchroniser = options->find("synchroniser");
  return synchroniser == options->end() || !synchroniser->is_boolean() || synchroniser->get<bool>();
}

std::int64_t Societe::attenteVerrou() const {
  return attenteVerrouDe(donnees_);
}

std::vector<ChampLibre> Societe::champsLibres(const Espece& espece) const {
  std::vector<ChampLibre> champs = espece.champsLibres;
  const Json& declares = donnees_.value("champsLibres", Json::object());
  if (declares.contains(espece.nom)) {
    for (const Json& c : declares[espece.nom]) {
      // A type or a size that is not a whole number counts as absent.
      champs.push_back({c.value("nom", std::string()),
                        entier(c, "type", typesLibres::texte).value_or(typesLibres::texte),
                        entier(c, "taille", 0).value_or(0)});
    }
  }
  return champs;
}

void Societe::declarerChampLibre(const Espece& espece, const ChampLibre& champ) {
  champsModifies_ = true;
  donnees_["champsLibres"][espece.nom].push_back(
      {{"nom", champ.nom}, {"type", champ.type}, {"taille", champ.taille}});
}

} // namespace vandrake::simulateur
