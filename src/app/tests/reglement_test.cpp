// Payments and down payments written by the program end to end: the response, the log lines and
// what the company file holds, and checks that fail writing nothing.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

class Encaissements : public EssaiProgramme {
protected:
  void SetUp() override {
    arbre.creerSociete({.nom = "A", .donnees = json::parse(R"({
      "compta": {
        "comptesG": [{"CG_Num": "411000", "CG_Intitule": "Clients"}],
        "clients": [{"CT_Num": "C001", "CT_Intitule": "Durand", "CG_NumPrinc": "411000"}],
        "reglements": [{"R_Code": "CHQ", "R_Intitule": "Chèque"}]
      },
      "gescom": {
        "documents": [{"DO_Cle": "60:FA003", "DO_Type": 60, "DO_Piece": "FA003",
                       "CT_Num": "C001", "DO_NetAPayer": 300.0, "espece": "DocumentVente"}],
        "echeances": [
          {"DO_Cle": "60:FA003", "DR_No": 11, "DR_Date": "2024-04-30 00:00:00", "DR_Montant": 100.0},
          {"DO_Cle": "60:FA003", "DR_No": 12, "DR_Date": "2024-05-31 00:00:00", "DR_Montant": 200.0}
        ]
      }})")});
  }

  json executer(std::string_view base, std::string_view methode, const json& data) {
    json demande = {{"methode", methode}, {"data", data}};
    Execution e = arbre.lancer({arbre.demande("A", std::string(base) + ".json", demande.dump())});
    std::vector<std::string> lignes =
        arbre.journal(e.statut == 0 ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
    etapes_ = lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
    return e.reponse();
  }

  json gescom(std::string_view table) const {
    return arbre.societe("dossiers/A/om/A.mae")["gescom"].value(std::string(table), json::array());
  }

  std::vector<std::string> etapes_;
};

TEST_F(Encaissements, UnReglementImputePuisUnAcompte) {
  json r = executer("reglement", "gescom.reglement.create",
                    {{"typeDocumentFacture", 60},
                     {"pieceFacture", "FA003"},
                     {"modeReglement", "Chèque"},
                     {"montant", 300},
                     {"echeanceId", "12"}});
  EXPECT_EQ(r, json::parse(R"({"ok":true,"piece":"FA003",
    "echeances":[{"date":"2024-05-31 00:00:00 +0000 UTC","montant":200}],
    "identifiant":"FA003","message":"Règlement de 300.00 € imputé sur 1 échéance(s).",
    "dureeMs":)" + std::to_string(r.value("dureeMs", 0)) +
                           "}"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles (règlement, facture=FA003, montant=300.00)",
                                      "Création du règlement dans SAGE"}));
  EXPECT_EQ(gescom("reglements").size(), 1u);
  EXPECT_EQ(gescom("echeances")[1]["DR_Regle"], true);

  r = executer("acompte", "gescom.acompte.create",
               {{"typeDocument", 60},
                {"pieceDocument", "FA003"},
                {"modeReglement", "Chèque"},
                {"montant", 12.5},
                {"libelle", "Acompte de commande"}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["identifiant"], "FA003");
  EXPECT_EQ(r["message"], "Acompte ajouté.");
  EXPECT_EQ(etapes_, (std::vector<std::string>{"Contrôles (acompte, document=FA003, montant=12.50)",
                                               "Création de l'acompte dans SAGE"}));
  ASSERT_EQ(gescom("acomptes").size(), 1u);
  EXPECT_EQ(gescom("acomptes")[0]["DR_Libelle"], "Acompte de commande");
}

TEST_F(Encaissements, DesControlesEnEchecNEcriventRien) {
  json r = executer("acompte-vide", "gescom.acompte.create", {{"modeReglement", "Espèces"}});
  EXPECT_EQ(r["erreurs"], json::parse(R"([
    {"code":"PIECE_MANQUANTE","message":"Le numéro de pièce du document est obligatoire."},
    {"code":"MODE_REGLEMENT_INCONNU","message":"Le mode de règlement \"Espèces\" n'existe pas dans SAGE."},
    {"code":"MONTANT_INVALIDE","message":"Le montant doit être strictement positif."}])"));
  EXPECT_EQ(etapes_, (std::vector<std::string>{"Contrôles (acompte, document=, montant=0.00)"}));
  r = executer("reglement-vide", "gescom.reglement.create", json::object());
  EXPECT_EQ(r["erreurs"].size(), 3u) << r.dump();
  EXPECT_EQ(r["erreurs"][0]["message"], "Le numéro de pièce de la facture est obligatoire.");
  EXPECT_TRUE(gescom("acomptes").empty());
  EXPECT_TRUE(gescom("reglements").empty());
}

} // namespace
} // namespace vandrake::essais
