#include "simulateur/societe.h"

#include <cstdlib>
#include <map>

#include "plateforme/fichiers.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;

std::map<std::string, std::weak_ptr<Societe>>& ouvertes() {
  static std::map<std::string, std::weak_ptr<Societe>> societes;
  return societes;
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

// The company file is replaced whole or not at all: a temporary file, then renamed over it.
Statut ecrireAtomiquement(const std::string& chemin, const std::string& contenu) {
  const std::string provisoire = chemin + ".tmp";
  if (Statut s = plateforme::ecrireFichier(provisoire, contenu); !s) {
    return s.entourer("écriture " + provisoire);
  }
  if (Statut s = plateforme::deplacerFichier(provisoire, chemin); !s) {
    return s.entourer("déplacement " + provisoire + " vers " + chemin);
  }
  return {};
}

} // namespace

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
  if (auto societe = enCours(chemin)) {
    return societe;
  }
  Resultat<std::string> contenu = plateforme::lireFichier(chemin);
  if (!contenu) {
    return refus("Impossible d'ouvrir la base " + chemin + ".");
  }
  Json donnees = Json::parse(*contenu, nullptr, false);
  if (!donnees.is_object()) {
    return refus("Le fichier " + chemin + " n'est pas une base valide.");
  }
  auto regles = lireRegles(donnees);
  if (auto* erreur = std::get_if<std::string>(&regles)) {
    return refus("Règle de faute invalide dans " + chemin + ": " + *erreur);
  }
  std::shared_ptr<Societe> societe(
      new Societe(chemin, std::move(donnees), std::get<std::vector<Regle>>(std::move(regles))));
  ouvertes()[chemin] = societe;
  return societe;
}

std::shared_ptr<Societe> Societe::enCours(const std::string& chemin) {
  auto it = ouvertes().find(chemin);
  return it == ouvertes().end() ? nullptr : it->second.lock();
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
  if (Statut s = ecrireAtomiquement(chemin, donnees.dump(2)); !s) {
    return s.faute().texte();
  }
  ouvertes().erase(chemin);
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

Json& Societe::table(std::string_view nom) {
  const auto point = nom.find('.');
  Json& moitie = donnees_[std::string(nom.substr(0, point))];
  Json& table = moitie[std::string(nom.substr(point + 1))];
  if (!table.is_array()) {
    table = Json::array();
  }
  return table;
}

std::optional<Refus> Societe::enregistrer() {
  if (Statut s = ecrireAtomiquement(chemin_, donnees_.dump(2)); !s) {
    return refus("Enregistrement impossible: " + s.faute().texte());
  }
  return std::nullopt;
}

std::vector<ChampLibre> Societe::champsLibres(const Espece& espece) const {
  std::vector<ChampLibre> champs = espece.champsLibres;
  const Json& declares = donnees_.value("champsLibres", Json::object());
  if (declares.contains(espece.nom)) {
    for (const Json& c : declares[espece.nom]) {
      champs.push_back({c.value("nom", std::string()), c.value("type", typesLibres::texte),
                        c.value("taille", 0)});
    }
  }
  return champs;
}

void Societe::declarerChampLibre(const Espece& espece, const ChampLibre& champ) {
  donnees_["champsLibres"][espece.nom].push_back(
      {{"nom", champ.nom}, {"type", champ.type}, {"taille", champ.taille}});
}

} // namespace vandrake::simulateur
