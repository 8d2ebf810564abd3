// A company of the stand-in: its tables, users and fault rules, loaded from its file and its
// journal, committed after every committing call. Applications opened on the same file share one
// company.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "simulateur/definitions.h"
#include "simulateur/fautes.h"

namespace vandrake::simulateur {

// The folder of the companies reached in "server" mode: <dossier>/<serveur>/<base>.json.
inline constexpr const char* variableServeur = "VANDRAKE_SIMULATEUR_SERVEUR";
// That folder: the one a test chose, else the variable's value (empty when unset).
std::string dossierServeur();
void definirDossierServeur(std::string dossier);

// Every commit appends one line to the company's journal (<fichier>.journal), under a lock shared
// with the other processes; the journal is folded into the company file once it outgrows it. A
// company reopened unchanged in the same process is taken back from memory.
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
  const nlohmann::json& donnees() const { return donnees_; }
  std::vector<Regle>& regles() { return regles_; }

  bool accepte(std::string_view utilisateur, std::string_view motDePasse) const;

  // The records of a table ("compta.comptesG"), to read.
  const nlohmann::json& lire(std::string_view nom) const;
  // The same, to change in place: the whole table goes into the next commit.
  nlohmann::json& table(std::string_view nom);
  // The first record whose field `champ` holds the key `cle` (compared by text), by an index.
  const nlohmann::json* trouver(std::string_view nom, std::string_view champ, std::string_view cle);
  // The positions in the table of the records whose field holds that key, in table order.
  const std::vector<std::size_t>& positions(std::string_view nom, std::string_view champ,
                                            std::string_view cle);
  // Replaces the first record of that key, or appends it; only that record goes into the commit.
  void ranger(std::string_view nom, std::string_view champ, nlohmann::json enregistrement);
  // Removes the first record of that key.
  void retirer(std::string_view nom, std::string_view champ, std::string_view cle);
  // Commits what changed since the previous commit.
  std::optional<Refus> enregistrer();

  std::vector<ChampLibre> champsLibres(const Espece& espece) const;
  void declarerChampLibre(const Espece& espece, const ChampLibre& champ);

  // State of the journal, kept between openings (see societe.cpp).
  struct Disque;

private:
  using Index = std::unordered_map<std::string, std::vector<std::size_t>>;

  Societe(std::string chemin, nlohmann::json donnees, std::vector<Regle> regles);

  static Issue<std::shared_ptr<Societe>> charger(const std::string& chemin);
  std::optional<std::string> rafraichir();
  std::optional<std::string> recharger();
  void appliquer(const nlohmann::json& entree);
  void rangerSansTrace(const std::string& nom, const std::string& champ, nlohmann::json e);
  void retirerSansTrace(const std::string& nom, const std::string& champ, const std::string& cle);
  nlohmann::json& tableBrute(std::string_view nom);
  Index& index(const std::string& nom, const std::string& champ);
  void oublierIndex(const std::string& nom);
  nlohmann::json entreeEnCours() const;
  std::optional<std::string> ecrireEntree(const nlohmann::json& entree);
  std::optional<std::string> replier();
  bool synchronise() const;

  std::string chemin_;
  nlohmann::json donnees_;
  std::vector<Regle> regles_;
  std::unique_ptr<Disque> disque_;
  // Not yet committed: whole tables changed in place, record operations, free fields declared.
  std::set<std::string> tablesModifiees_;
  nlohmann::json operations_ = nlohmann::json::array();
  bool champsModifies_ = false;
  std::map<std::pair<std::string, std::string>, Index> index_;

public:
  ~Societe();
};

} // namespace vandrake::simulateur
