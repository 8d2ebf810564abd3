/*
 * Tests reach the simulator through one automation object: each Controle method packs its
 * arguments as text values, sends them through appeler, and reads any structured reply back from
 * JSON text. A refused call is recorded as a test failure without throwing, so the caller goes on
 * with an empty value. The fixture wraps each test in this channel, clearing the fault rules on
 * both sides and checking at the end which references still live.
 */
#include "simulateur/test_support/simulateur_essai.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>

namespace vandrake::simulateur::essai {
namespace {

using automation::Valeur;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Going through char8_t makes the path read the bytes as UTF-8; a plain char string would be read
// in the system's narrow encoding, which breaks accents on Windows.
fs::path versChemin(std::string_view utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string versTexte(const fs::path& chemin) {
  std::u8string u8 = chemin.u8string();
  return std::string(reinterpret_cast<const char*>(u8.data()), u8.size());
}

// Parsing with exceptions off turns malformed text into a discarded value, and a value that is not
// text gives null.
Json lireJson(const Valeur& v) {
  return v.type() == automation::TypeValeur::Texte ? Json::parse(v.texte(), nullptr, false)
                                                   : Json();
}

} // namespace

// The classes must be registered before creer asks for one by name. ADD_FAILURE is used because
// the ASSERT macros need a function returning void.
Controle Controle::ouvrir() {
  preparerSimulateur();
  Resultat<automation::Objet> objet = automation::creer("Vandrake.Simulateur.Controle");
  if (!objet) {
    ADD_FAILURE() << "contrôle du simulateur: " << objet.faute().texte();
    return Controle(automation::Objet());
  }
  return Controle(std::move(*objet));
}

Valeur Controle::appeler(std::string_view membre, std::vector<Valeur> args) const {
  Resultat<Valeur> r = objet_.appeler(membre, args);
  if (!r) {
    ADD_FAILURE() << membre << ": " << r.faute().texte();
    return Valeur();
  }
  return std::move(*r);
}

void Controle::ecrireSociete(const std::string& chemin, const Json& societe) const {
  appeler("EcrireSociete", {Valeur::texte(chemin), Valeur::texte(societe.dump())});
}

Json Controle::etatSociete(const std::string& chemin) const {
  return lireJson(appeler("EtatSociete", {Valeur::texte(chemin)}));
}

void Controle::ajouterFaute(const Json& regle) const {
  appeler("AjouterFaute", {Valeur::texte(regle.dump())});
}

void Controle::effacerFautes() const {
  appeler("EffacerFautes", {});
}

void Controle::definirDossierServeur(const std::string& dossier) const {
  appeler("DefinirDossierServeur", {Valeur::texte(dossier)});
}

std::map<std::string, int> Controle::references() const {
  Json parEspece = lireJson(appeler("ReferencesParEspece", {}));
  std::map<std::string, int> references;
  // items() refers to the tree it walks, hence the named local; a null reply has no items and
  // gives an empty map.
  for (const auto& [espece, n] : parEspece.items()) {
    references[espece] = n.get<int>();
  }
  return references;
}

void Controle::compterAppels() const {
  appeler("CompterAppels", {});
}

std::map<std::string, std::map<std::string, int>> Controle::appelsComptes() const {
  return lireJson(appeler("AppelsComptes", {}))
      .get<std::map<std::string, std::map<std::string, int>>>();
}

automation::Objet Controle::creerObjet(std::string_view espece, std::string_view societe) const {
  std::vector<Valeur> args{Valeur::texte(std::string(espece))};
  // Without a company the argument is left out, not sent empty.
  if (!societe.empty()) {
    args.push_back(Valeur::texte(std::string(societe)));
  }
  Valeur v = appeler("CreerObjet", std::move(args));
  return v.estObjet() ? v.objet() : automation::Objet();
}

::testing::AssertionResult seulesReferences(const Controle& controle,
                                            const std::map<std::string, int>& attendues) {
  std::map<std::string, int> vivantes = controle.references();
  // The maps must match entry for entry: a kind reported with count 0 differs from a kind not
  // listed.
  if (vivantes == attendues) {
    return ::testing::AssertionSuccess();
  }
  Json detail = Json::object();
  for (const auto& [espece, n] : vivantes) {
    detail[espece] = n;
  }
  return ::testing::AssertionFailure() << "références vivantes: " << detail.dump();
}

// The extra pair of braces around the user and the account makes each a list of one object.
Json societeMinimale() {
  return {
      {"nom", "Société d'essai"},
      {"utilisateurs", {{{"nom", utilisateur}, {"motDePasse", motDePasse}}}},
      {"compta", {{"comptesG", {{{"CG_Num", "401000"}, {"CG_Intitule", "Fournisseurs"}}}}}},
      {"gescom", Json::object()},
  };
}

DossierTemporaire::DossierTemporaire() {
  // Test processes run side by side: a name is taken only by the one that creates the folder.
  static std::random_device source;
  fs::path dossier;
  // create_directory returns false for an existing folder, so new numbers are drawn; other errors
  // throw and end the loop.
  do {
    dossier = fs::temp_directory_path() /
              ("vandrake-simulateur-" + std::to_string(source()) + "-" + std::to_string(source()));
  } while (!fs::create_directory(dossier));
  dossier_ = versTexte(dossier);
}

// The error code overload keeps a failed removal from throwing out of a destructor.
DossierTemporaire::~DossierTemporaire() {
  std::error_code ignoree;
  fs::remove_all(versChemin(dossier_), ignoree);
}

// `nom` must be relative: joining an absolute path would replace the folder.
std::string DossierTemporaire::chemin(std::string_view nom) const {
  return versTexte(versChemin(dossier_) / versChemin(nom));
}

void AvecSimulateur::SetUp() {
  controle_.effacerFautes();
}

void AvecSimulateur::TearDown() {
  controle_.effacerFautes();
  controle_.definirDossierServeur("");
  // Fixture members are destroyed only after TearDown, so a derived fixture must release the
  // simulator objects it holds before this check.
  EXPECT_TRUE(seulesReferences(controle_));
}

std::string AvecSimulateur::ecrireSociete(const Json& societe, std::string_view nom) {
  std::string chemin = dossier_.chemin(nom);
  controle_.ecrireSociete(chemin, societe);
  return chemin;
}

} // namespace vandrake::simulateur::essai
