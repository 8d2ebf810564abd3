// A company of the stand-in: its tables, users and fault rules, loaded from its file and its
// journal, committed after every committing call. Applications opened on the same file share one
// company.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plateforme/journal.h"
#include "simulateur/definitions.h"
#include "simulateur/fautes.h"
#include "simulateur/index_textes.h"
#include "simulateur/table.h"

namespace vandrake::simulateur {

// The folder of the companies reached in "server" mode: <dossier>/<serveur>/<base>.json.
inline constexpr const char* variableServeur = "VANDRAKE_SIMULATEUR_SERVEUR";
// That folder: the one a test chose, else the variable's value (empty when unset).
std::string dossierServeur();
void definirDossierServeur(std::string dossier);

// Every commit appends one line of record operations to the company's journal
// (<fichier>.journal), under a lock shared with the other processes; the journal is folded into
// the company file once it outgrows it. A company reopened unchanged in the same process is taken
// back from memory.
class Societe {
public:
  // The company of the file, shared with the applications that already have it open.
  static Issue<std::shared_ptr<Societe>> ouvrir(const std::string& chemin);
  // The company of the file if some object has it open.
  static std::shared_ptr<Societe> enCours(const std::string& chemin);
  // Writes a company file (the next opening reads it).
  static std::optional<std::string> ecrireFichier(const std::string& chemin,
                                                  const std::string& contenu);

  const std::string& chemin() const { return chemin_; }
  // What the company file holds but its tables: options, users, free fields.
  const nlohmann::json& donnees() const { return donnees_; }
  // Everything it holds, the tables with their records, as the company file writes it.
  nlohmann::json contenu() const;
  std::vector<Regle>& regles() { return regles_; }

  bool accepte(std::string_view utilisateur, std::string_view motDePasse) const;

  // The records of a table ("compta.comptesG"), to read. A record read stays valid until its
  // table changes or the next commit ends.
  const Table& lire(std::string_view nom) const;
  // The first record whose field `champ` holds the key `cle` (compared by text), by an index.
  const nlohmann::json* trouver(std::string_view nom, std::string_view champ, std::string_view cle);
  // The positions in the table of the records whose field holds that key, in table order.
  std::span<const std::size_t> positions(std::string_view nom, std::string_view champ,
                                         std::string_view cle);
  // Replaces the first record of that key, or appends it; only that record goes into the commit.
  void ranger(std::string_view nom, std::string_view champ, nlohmann::json enregistrement);
  // The same for a key of several fields (a field absent from a record reads as empty).
  void rangerParCle(std::string_view nom, const std::vector<std::string>& champs,
                    nlohmann::json enregistrement);
  // Appends a record to a table without a key.
  void ajouter(std::string_view nom, nlohmann::json enregistrement);
  // Removes the first record of that key.
  void retirer(std::string_view nom, std::string_view champ, std::string_view cle);
  void retirerParCle(std::string_view nom, const std::vector<std::string>& champs,
                     const std::vector<std::string>& cles);
  // Commits what changed since the previous commit.
  std::optional<Refus> enregistrer();

  // The lock held from a committing call's start to its end, the company first brought up to what
  // other processes committed: numbers and changes are then made on the committed state and no
  // other process commits in between. Nested sections share the outermost one's lock.
  class Section {
  public:
    explicit Section(Societe& societe);
    ~Section();
    Section(const Section&) = delete;
    Section& operator=(const Section&) = delete;
    const std::optional<Refus>& echec() const { return refus_; }

  private:
    Societe& societe_;
    bool tenu_ = false; // the lock taken by this section
    std::optional<Refus> refus_;
  };

  std::vector<ChampLibre> champsLibres(const Espece& espece) const;
  void declarerChampLibre(const Espece& espece, const ChampLibre& champ);

  // State of the journal, kept between openings (see societe.cpp).
  struct Disque;

private:
  struct OrdreTableChamp {
    using is_transparent = void;
    template <class A, class B> bool operator()(const A& a, const B& b) const {
      using Vue = std::pair<std::string_view, std::string_view>;
      return Vue(a.first, a.second) < Vue(b.first, b.second);
    }
  };
  // The positions of one key in table order; a single one is held without an allocation.
  class Positions {
  public:
    std::span<const std::size_t> vue() const;
    void inserer(std::size_t position);
    void retirer(std::size_t position);

  private:
    std::size_t seule_ = 0;
    bool une_ = false;                   // seule_ is the only position
    std::vector<std::size_t> plusieurs_; // every position, once there are two
  };
  using Index = IndexTextes<Positions>;
  struct Ecrivain;

  Societe(std::string chemin, nlohmann::json donnees, std::vector<Regle> regles);

  static Issue<std::shared_ptr<Societe>> charger(const std::string& chemin);
  std::optional<std::string> rafraichir();
  std::optional<std::string> recharger();
  std::optional<std::string> rattraper();
  Resultat<plateforme::Empreinte> journalVerrouille();
  bool enAttente() const;
  void appliquer(const nlohmann::json& entree);
  // Applies the whole lines of a journal's text; the end of the last one.
  std::size_t appliquerLignes(std::string_view texte);
  // `texte`: the record's text as dump() writes it, when known.
  void rangerSansTrace(std::string_view nom, std::span<const std::string> champs, nlohmann::json e,
                       std::string texte = {});
  void placer(std::string_view nom, std::optional<std::size_t> position, nlohmann::json e,
              std::string texte = {});
  void retirerSansTrace(std::string_view nom, std::span<const std::string> champs,
                        std::span<const std::string> cles);
  std::optional<std::size_t> position(std::string_view nom, std::span<const std::string> champs,
                                      std::span<const std::string> cles);
  Table& tableBrute(std::string_view nom);
  void oublierArbres();
  Index& index(std::string_view nom, std::string_view champ);
  void oublierIndex(std::string_view nom);
  // The pending operations, appended to as the journal line holds them.
  template <class Membres>
  void tracer(std::string_view verbe, std::string_view table, Membres membres);
  void membreTexte(std::string_view cle, std::string_view texte);
  std::string_view membreJson(std::string_view cle, const nlohmann::json& valeur);
  void ecrireJson(const nlohmann::json& valeur);
  const std::string& ligneEnCours();
  std::optional<std::string> ecrireEntree(const std::string& ligne);
  Resultat<plateforme::Empreinte> ajouterAuJournal(const std::string& chemin,
                                                   const std::string& ligne);
  std::optional<std::string> replier();
  bool synchronise() const;
  std::int64_t attenteVerrou() const;
  Resultat<bool> verrouiller();
  void deverrouiller();

  std::string chemin_;
  std::string cheminJournal_;
  std::string cheminVerrou_;
  // The lock file, opened at the first commit and kept open while the company is.
  std::optional<plateforme::Verrou> verrou_;
  nlohmann::json donnees_;
  Tables tables_;
  std::vector<Regle> regles_;
  std::unique_ptr<Disque> disque_;
  // Not yet committed: record operations, free fields declared.
  std::string operations_; // in JSON, separated by commas, as the journal line holds them
  std::unique_ptr<Ecrivain> ecrivain_; // writes JSON values at the end of operations_
  std::string ligne_;                  // the journal line last made
  bool champsModifies_ = false;
  std::map<std::pair<std::string, std::string>, Index, OrdreTableChamp> index_;
  int sections_ = 0;

public:
  ~Societe();
};

} // namespace vandrake::simulateur
