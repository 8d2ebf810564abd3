// Items written by the program end to end: a creation then an update with their log lines and
// what the company file holds, and data that cannot be decoded writing nothing.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// Each test starts from a company laid out afresh with one family, one unit and no article, so the
// first request on a reference creates it and a later one in the same test finds it there.
class Commercial : public EssaiProgramme {
protected:
  void SetUp() override {
    arbre.creerSociete({.nom = "A", .donnees = json::parse(R"({
      "gescom": {
        "familles": [{"FA_CodeFamille": "MOB", "FA_Intitule": "Mobilier"}],
        "unites": [{"U_Intitule": "Pièce"}]
      },
      "champsLibres": {"Article": [{"nom": "Couleur", "type": 2, "taille": 20}]}})")});
  }

  // Every request goes out as gescom.article.create, and no argument asks for an update. The base
  // name also finds the log again, so each call within a test uses its own.
  json executer(std::string_view base, const json& data) {
    json demande = {{"methode", "gescom.article.create"}, {"data", data}};
    Execution e = arbre.lancer({arbre.demande("A", std::string(base) + ".json", demande.dump())});
    // The exit status picks the folder: 0 reads logs, anything else logs_erreurs.
    std::vector<std::string> lignes =
        arbre.journal(e.statut == 0 ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
    // Drops the first four lines and the last one, leaving the steps of the request itself: a log
    // of 7 lines gives 2, one of 5 gives none. A shorter log is kept whole, because begin + 4
    // would pass end - 1.
    etapes_ = lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
    return e.reponse();
  }

  // Reads the company file again at each call, so a copy taken before a run does not show what
  // that run wrote. A company without the articles table gives an empty array.
  json articles() const {
    return arbre.societe("dossiers/A/om/A.mae")["gescom"].value("articles", json::array());
  }

  std::vector<std::string> etapes_;
};

TEST_F(Commercial, UnArticleCreePuisMisAJour) {
  // The family is sent as " mob " and must be stored as MOB, the code the company holds, so
  // neither spaces nor case may stop the match.
  json r = executer("article", {{"reference", "TABLE01"},
                                {"designation", "Table de ferme"},
                                {"famille", " mob "},
                                {"unite", "Pièce"},
                                {"prixVente", 320},
                                {"infoLibres", {{"Couleur", "Chêne"}}}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["identifiant"], "TABLE01");
  EXPECT_EQ(r["message"], "Article créé.");
  EXPECT_FALSE(r.contains("piece"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles pré-écriture (article, référence=TABLE01)",
                                      "Création de l'article dans SAGE"}));
  json a = articles();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["FA_CodeFamille"], "MOB");
  EXPECT_EQ(a[0]["U_Intitule"], "Pièce");
  EXPECT_EQ(a[0]["AR_PrixVen"], 320.0);
  EXPECT_EQ(a[0]["infoLibres"]["Couleur"], "Chêne");

  // The reference now exists, so the same method must update. The price is left out of this
  // request and must still be 320 afterwards.
  r = executer("article-maj",
               {{"reference", "TABLE01"}, {"designation", "Table basse"}, {"famille", "MOB"}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["message"], "Article mis à jour.");
  a = articles();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["AR_Design"], "Table basse");
  EXPECT_EQ(a[0]["AR_PrixVen"], 320.0);
}

TEST_F(Commercial, DesChampsLibresNonTextesOuDesControlesEnEchecNEcriventRien) {
  // Couleur is sent as the number 3 instead of a text. The data is refused while being decoded, so
  // not even the line of the checks is logged.
  json r = executer("nombre", {{"reference", "X"},
                               {"designation", "Y"},
                               {"famille", "MOB"},
                               {"infoLibres", {{"Couleur", 3}}}});
  ASSERT_EQ(r["erreurs"].size(), 1u) << r.dump();
  EXPECT_EQ(r["erreurs"][0]["code"], "DATA_INVALIDE");
  EXPECT_TRUE(etapes_.empty());

  // An empty object does decode, so the checks run and report the three missing fields together,
  // in this order, instead of stopping at the first.
  r = executer("vide", json::object());
  EXPECT_EQ(r["erreurs"], json::parse(R"([
    {"code":"REFERENCE_MANQUANTE","message":"La référence article est obligatoire."},
    {"code":"DESIGNATION_MANQUANTE","message":"La désignation article est obligatoire."},
    {"code":"FAMILLE_MANQUANTE","message":"La famille est obligatoire (Sage n'en choisit aucune par défaut)."}])"));
  EXPECT_EQ(etapes_, (std::vector<std::string>{"Contrôles pré-écriture (article, référence=)"}));
  EXPECT_TRUE(articles().empty());
}

} // namespace
} // namespace vandrake::essais
