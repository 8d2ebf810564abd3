// Manufacturing documents written by the program end to end: one request per method with its
// log lines, a refused depot writing nothing, and the warning of a declined cost recalculation.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

const json donnees = json::parse(R"({
  "gescom": {
    "familles": [{"FA_CodeFamille": "MOB", "FA_Intitule": "Mobilier"}],
    "articles": [
      {"AR_Ref": "TABLE", "AR_Design": "Table", "FA_CodeFamille": "MOB"},
      {"AR_Ref": "PLATEAU", "AR_Design": "Plateau", "FA_CodeFamille": "MOB", "AR_PrixAchat": 30.0},
      {"AR_Ref": "PIED", "AR_Design": "Pied", "FA_CodeFamille": "MOB", "AR_PrixAchat": 5.0}
    ],
    "depots": [{"DE_No": 1, "DE_Intitule": "Atelier"}]
  }})");

const json bon = {
    {"articleFabrique", "TABLE"},
    {"quantite", 2},
    {"composants",
     {{{"article", "PLATEAU"}, {"quantite", 2}}, {{"article", "PIED"}, {"quantite", 8}}}}};

class FabricationProgramme : public EssaiProgramme {
protected:
  void creer(json fautes = json::array()) {
    json d = donnees;
    d["fautes"] = std::move(fautes);
    arbre.creerSociete({.nom = "F", .donnees = d});
  }

  json executer(std::string_view base, std::string_view methode, const json& data) {
    json demande = {{"methode", methode}, {"data", data}};
    derniere_ = arbre.lancer({arbre.demande("F", std::string(base) + ".json", demande.dump())});
    std::vector<std::string> lignes = arbre.journal(
        derniere_.statut == 0 ? "dossiers/F/om/logs" : "dossiers/F/om/logs_erreurs", base);
    etapes_ = lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
    return derniere_.reponse();
  }

  json gescom(std::string_view table) const {
    return arbre.societe("dossiers/F/om/F.mae")["gescom"].value(std::string(table), json::array());
  }

  Execution derniere_;
  std::vector<std::string> etapes_;
};

TEST_F(FabricationProgramme, UneDemandeParMethode) {
  creer();
  json r =
      executer("pf", "gescom.preparationFabrication.create",
               {{"reference", "LOT-1"}, {"lignes", {{{"article", "TABLE"}, {"quantite", 3}}}}});
  r.erase("dureeMs");
  EXPECT_EQ(r, json::parse(R"({"ok":true,"piece":"PF00001"})"));
  EXPECT_EQ(etapes_, (std::vector<std::string>{
                         "Contrôles pré-écriture (préparation fabrication, 1 ligne(s))",
                         "Création de la préparation de fabrication dans SAGE"}));

  r = executer("of-refuse", "gescom.ordreFabrication.create", {{"depot", "Quai"}});
  EXPECT_EQ(r["erreurs"], json::parse(R"([{"code":"DEPOT_INCONNU",
      "message":"Le dépôt \"Quai\" n'existe pas dans SAGE."}])"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles pré-écriture (ordre fabrication, 0 ligne(s))"}));
  EXPECT_EQ(gescom("documents").size(), 1u);

  r = executer("of", "gescom.ordreFabrication.create",
               {{"depot", "Atelier"}, {"lignes", {{{"article", "PLATEAU"}, {"quantite", 1}}}}});
  EXPECT_EQ(r["piece"], "OF00001") << r.dump();
  EXPECT_EQ(etapes_.back(), "Création de l'ordre de fabrication dans SAGE");

  r = executer("bf", "gescom.bonFabrication.create", bon);
  EXPECT_EQ(r["piece"], "BF00001") << r.dump();
  EXPECT_EQ(r["message"], "Bon de fabrication créé, CMUP recalculé.");
  EXPECT_EQ(etapes_, (std::vector<std::string>{
                         "Contrôles pré-écriture (bon fabrication, article=TABLE, 2 composant(s))",
                         "Création du bon de fabrication dans SAGE"}));
  EXPECT_EQ(derniere_.erreur, "");

  r = executer("tr", "gescom.fabrication.transformer",
               {{"transformation", "ofVersBf"}, {"pieceSource", "OF00001"}});
  EXPECT_EQ(r["identifiant"], "BF00002") << r.dump();
  EXPECT_FALSE(r.contains("piece"));
  EXPECT_FALSE(r.contains("message"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles (transformation fabrication ofVersBf de OF00001)",
                                      "Transformation du document de fabrication dans SAGE"}));
  json cles = json::array();
  for (const json& d : gescom("documents")) {
    cles.push_back(d["DO_Cle"]);
  }
  EXPECT_EQ(cles, json::parse(R"(["220:PF00001","240:BF00001","240:BF00002"])"));
}

TEST_F(FabricationProgramme, UnRecalculDeclineEstSignaleSurLaSortieDErreur) {
  creer(json::parse(R"([{"espece": "ProcessRecalculPrixCompose", "membre": "CanProcess",
                         "erreurs": [{"code": 3, "texte": "Recalcul indisponible."}]}])"));
  json r = executer("bf", "gescom.bonFabrication.create", bon);
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["message"], "Bon de fabrication créé, CMUP recalculé.");
  EXPECT_EQ(derniere_.erreur, "avertissement: recalcul du CMUP non effectué sur la pièce BF00001 "
                              "(Recalcul indisponible.)\n");
}

} // namespace
} // namespace vandrake::essais
