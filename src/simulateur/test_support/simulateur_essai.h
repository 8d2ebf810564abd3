// Test fixtures that drive the stand-in through its control class alone, so that the same tests
// run against the in-process classes and against the COM server.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "automation/automation.h"

namespace vandrake::simulateur::essai {

// Makes the stand-in's classes creatable in the backend of this build.
void preparerSimulateur();

// Failure codes of automation calls (their COM values).
namespace codes {
inline constexpr std::int32_t exception = static_cast<std::int32_t>(0x80020009);
inline constexpr std::int32_t nomInconnu = static_cast<std::int32_t>(0x80020006);
inline constexpr std::int32_t typeIncompatible = static_cast<std::int32_t>(0x80020005);
inline constexpr std::int32_t nombreArguments = static_cast<std::int32_t>(0x8002000E);
} // namespace codes

// The text this build's automation backend gives for a refusal: the system's message for the
// code, then the component's description in parentheses when there is one.
std::string texteAutomation(std::int32_t code, std::string_view description = {});

// The control object ("Vandrake.Simulateur.Controle"). A refused call is a test failure.
class Controle {
public:
  static Controle ouvrir();

  void ecrireSociete(const std::string& chemin, const nlohmann::json& societe) const;
  nlohmann::json etatSociete(const std::string& chemin) const;
  void ajouterFaute(const nlohmann::json& regle) const;
  void effacerFautes() const;
  // The folder of "server" mode companies (<dossier>/<serveur>/<base>.json); empty: the default.
  void definirDossierServeur(const std::string& dossier) const;
  // Live references per kind of the stand-in.
  std::map<std::string, int> references() const;
  // Starts counting the stand-in's calls, per kind and member, from zero.
  void compterAppels() const;
  // The calls counted since compterAppels() ({"espece": {"membre": n}}); counting stops.
  std::map<std::string, std::map<std::string, int>> appelsComptes() const;
  // A new object of the kind, working on the company of that file when one is named.
  automation::Objet creerObjet(std::string_view espece, std::string_view societe = {}) const;

private:
  explicit Controle(automation::Objet objet) : objet_(std::move(objet)) {}
  automation::Valeur appeler(std::string_view membre, std::vector<automation::Valeur> args) const;

  automation::Objet objet_;
};

// Succeeds when the live references are exactly those the caller still owns.
::testing::AssertionResult seulesReferences(const Controle& controle,
                                            const std::map<std::string, int>& attendues = {});

// A company: user "Admin" with password "Secret!42", one general account 401000.
nlohmann::json societeMinimale();
inline constexpr std::string_view utilisateur = "Admin";
inline constexpr std::string_view motDePasse = "Secret!42";

// A folder of its own under the temporary folder, removed with its content at the end.
class DossierTemporaire {
public:
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;

  // A path in the folder (UTF-8).
  std::string chemin(std::string_view nom) const;

private:
  std::string dossier_;
};

// Each test starts from a clean stand-in (no rule of test, a company file in its own folder)
// and ends with no stand-in reference left.
class AvecSimulateur : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `societe` as the company file `nom` of the test's folder; its path.
  std::string ecrireSociete(const nlohmann::json& societe = societeMinimale(),
                            std::string_view nom = "societe.json");

  Controle controle_ = Controle::ouvrir();
  DossierTemporaire dossier_;
};

} // namespace vandrake::simulateur::essai
