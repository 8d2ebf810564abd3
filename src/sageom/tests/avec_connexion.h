// A company of the stand-in with a connection opened on it for each test, and what the tests
// read back from it.
#pragma once

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "automation/local/objet_local.h"
#include "sageom/conn.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom::essai {

// What a call refused by the stand-in with this description reads as.
inline std::string refus(std::string_view description) {
  return simulateur::essai::texteAutomation(automation::codes::exception, description);
}

class AvecConnexion : public simulateur::essai::AvecSimulateur {
protected:
  // The company each test starts from.
  virtual nlohmann::json societe() const { return simulateur::essai::societeMinimale(); }

  void SetUp() override {
    AvecSimulateur::SetUp();
    rouvrir();
  }

  void TearDown() override {
    conn_.reset();
    AvecSimulateur::TearDown();
  }

  // A fresh copy of the company, with a connection of its own; notes the references it holds.
  void rouvrir() {
    conn_.reset();
    chemin_ = ecrireSociete(societe());
    const model::Connexion connexion{.mode = "mae",
                                     .mae = chemin_,
                                     .login = std::string(simulateur::essai::utilisateur),
                                     .motDePasse = std::string(simulateur::essai::motDePasse)};
    Resultat<Conn> ouverte = Open(connexion);
    ASSERT_TRUE(ouverte) << ouverte.faute().texte();
    conn_.emplace(std::move(*ouverte));
    ouvertes_ = controle_.references();
  }

  const Conn& conn() const { return *conn_; }

  void faute(const nlohmann::json& regle) const { controle_.ajouterFaute(regle); }

  // A table of one half of the company ("compta", "gescom"), as it is stored now.
  nlohmann::json table(std::string_view nom, std::string_view moitie = "compta") const {
    return controle_.etatSociete(chemin_)[std::string(moitie)].value(std::string(nom),
                                                                     nlohmann::json::array());
  }

  // Nothing is alive beyond what the open connection holds.
  ::testing::AssertionResult seulesApplications() const {
    return simulateur::essai::seulesReferences(controle_, ouvertes_);
  }

  std::string chemin_;
  std::optional<Conn> conn_;
  std::map<std::string, int> ouvertes_;
};

} // namespace vandrake::sageom::essai
