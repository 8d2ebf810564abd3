// A company with customers, suppliers and records under them, opened for each test.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "sageom/conn.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom::compta::essai {

using Json = nlohmann::json;

// "Une exception s'est produite. (<description>)": a call refused by the stand-in.
inline std::string exception(std::string_view description) {
  return "Une exception s'est produite. (" + std::string(description) + ")";
}

inline Json societeTiers() {
  Json societe = simulateur::essai::societeMinimale();
  Json& compta = societe["compta"];
  compta["comptesG"] = {{{"CG_Num", "401000"}, {"CG_Intitule", "Fournisseurs"}},
                        {{"CG_Num", "411000"}, {"CG_Intitule", "Clients"}}};
  compta["clients"] = {{{"CT_Num", "C001"},
                        {"CT_Intitule", "Durand SA"},
                        {"CG_NumPrinc", "411000"},
                        {"CT_EMail", "contact@durand.fr"},
                        {"CT_Telephone", "0102030405"},
                        {"CT_Adresse", "1 rue de la Paix"},
                        {"CT_CodePostal", "75002"},
                        {"CT_Ville", "Paris"},
                        {"CT_Pays", "France"}}};
  compta["fournisseurs"] = {
      {{"CT_Num", "F001"}, {"CT_Intitule", "Martin SARL"}, {"CG_NumPrinc", "401000"}}};
  compta["banques"] = {{{"CT_Num", "C001"},
                        {"BT_No", "1"},
                        {"BT_IBAN", "FR7630006000011234567890189"},
                        {"BT_Bic", "AGRIFRPP"}},
                       {{"CT_Num", "F001"}, {"BT_No", "2"}, {"BT_IBAN", "DE89370400440532013000"}}};
  compta["contacts"] = {{{"CT_Num", "C001"},
                         {"CT_No", "1"},
                         {"Nom", "Durand"},
                         {"Prenom", "Paul"},
                         {"CT_EMail", "paul@durand.fr"},
                         {"CT_Telephone", "0611111111"}},
                        {{"CT_Num", "C001"}, {"CT_No", "2"}, {"Nom", "Durand"}, {"Prenom", "  "}}};
  compta["livraisons"] = {{{"CT_Num", "C001"},
                           {"LI_No", "1"},
                           {"LI_Intitule", "Entrepôt Nord"},
                           {"LI_Ville", "Lille"}}};
  return societe;
}

class AvecSocieteTiers : public simulateur::essai::AvecSimulateur {
protected:
  void SetUp() override {
    AvecSimulateur::SetUp();
    chemin_ = ecrireSociete(societeTiers());
    model::Connexion connexion{.mode = "mae",
                               .mae = chemin_,
                               .login = std::string(simulateur::essai::utilisateur),
                               .motDePasse = std::string(simulateur::essai::motDePasse)};
    Resultat<Conn> conn = Open(connexion);
    ASSERT_TRUE(conn) << conn.faute().texte();
    conn_.emplace(std::move(*conn));
    ouvertes_ = controle_.references();
  }

  void TearDown() override {
    if (conn_) {
      conn_->Close();
      conn_.reset();
    }
    AvecSimulateur::TearDown();
  }

  const Conn& conn() const { return *conn_; }

  // A table of the accounting half, as the company holds it now.
  Json table(std::string_view nom) const {
    return controle_.etatSociete(chemin_)["compta"][std::string(nom)];
  }

  // The records of the table whose `champ` is `valeur`.
  Json enregistrements(std::string_view nom, std::string_view champ,
                       std::string_view valeur) const {
    Json trouves = Json::array();
    for (const Json& e : table(nom)) {
      if (e.value(std::string(champ), std::string()) == valeur) {
        trouves.push_back(e);
      }
    }
    return trouves;
  }

  // Nothing is alive beyond what the open connection holds.
  ::testing::AssertionResult seulesApplications() const {
    return simulateur::essai::seulesReferences(controle_, ouvertes_);
  }

  std::string chemin_;
  std::optional<Conn> conn_;
  std::map<std::string, int> ouvertes_;
};

} // namespace vandrake::sageom::compta::essai
