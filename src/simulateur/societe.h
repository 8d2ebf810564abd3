// A company of the stand-in: its tables, users and fault rules, loaded from its file and saved
// back after every committing call. Applications opened on the same file share one company.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "simulateur/definitions.h"
#include "simulateur/fautes.h"

namespace vandrake::simulateur {

// The folder of the companies reached in "server" mode: <dossier>/<serveur>/<base>.json.
inline constexpr const char* variableServeur = "VANDRAKE_SIMULATEUR_SERVEUR";
// That folder: the one a test chose, else the variable's value (empty when unset).
std::string dossierServeur();
void definirDossierServeur(std::string dossier);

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

  // The records of a table ("compta.comptesG"), created empty when absent.
  nlohmann::json& table(std::string_view nom);
  // Saves the company: a temporary file renamed over the company file.
  std::optional<Refus> enregistrer();

  std::vector<ChampLibre> champsLibres(const Espece& espece) const;
  void declarerChampLibre(const Espece& espece, const ChampLibre& champ);

private:
  Societe(std::string chemin, nlohmann::json donnees, std::vector<Regle> regles)
      : chemin_(std::move(chemin)), donnees_(std::move(donnees)), regles_(std::move(regles)) {}

  std::string chemin_;
  nlohmann::json donnees_;
  std::vector<Regle> regles_;
};

} // namespace vandrake::simulateur
