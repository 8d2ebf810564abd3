// What integrators use besides the run modes: checking a request without writing, the options
// that print, and the method reference and schemas kept equal to what the program makes.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

std::string source(const std::string& relatif) {
  std::ifstream flux(std::string(VANDRAKE_DOSSIER_SOURCES) + "/" + relatif, std::ios::binary);
  std::ostringstream contenu;
  contenu << flux.rdbuf();
  return contenu.str();
}

class Options : public EssaiProgramme {};
class Reference : public EssaiProgramme {};

class Verification : public EssaiProgramme {
protected:
  void SetUp() override {
    arbre.creerSociete({.nom = "A", .donnees = json::parse(R"({
      "gescom": {"familles": [{"FA_CodeFamille": "MOB", "FA_Intitule": "Mobilier"}]}})")});
    societe_ = arbre.lire("dossiers/A/om/A.mae");
  }

  // Checks `data` of an item request; the request stays where it is and the company unchanged.
  Execution verifier(const json& data) {
    json demande = {{"methode", "gescom.article.create"}, {"data", data}};
    const std::string chemin = arbre.demande("A", "article.json", demande.dump());
    Execution e = arbre.lancer({"--verifier", chemin});
    EXPECT_EQ(arbre.lire("dossiers/A/om/article.json"), demande.dump());
    EXPECT_EQ(arbre.lire("dossiers/A/om/A.mae"), societe_);
    // Nothing beside them but the stand-in's own lock file: no journal of commits, no archive.
    std::vector<std::string> noms = arbre.noms("dossiers/A/om");
    std::erase(noms, "A.mae.verrou");
    EXPECT_EQ(noms, (std::vector<std::string>{"A.mae", "article.json"}));
    EXPECT_FALSE(arbre.existe("logs"));
    EXPECT_FALSE(arbre.existe("logs_erreurs"));
    return e;
  }

  std::string societe_;
};

TEST_F(Verification, DesControlesSansErreurNEcriventRien) {
  Execution e = verifier({{"reference", "TABLE01"}, {"designation", "Table"}, {"famille", "mob"}});
  EXPECT_EQ(e.statut, 0);
  json r = e.reponse();
  EXPECT_EQ(r["ok"], true) << e.sortie;
  EXPECT_EQ(r["message"],
            "Vérification seule : les contrôles sont passés, rien n'a été écrit dans SAGE.");
  std::vector<std::string> lignes = arbre.journal("logs_verifications", "article");
  EXPECT_TRUE(contient(lignes, "Contrôles pré-écriture (article, référence=TABLE01)"));
  EXPECT_FALSE(contient(lignes, "Création de l'article dans SAGE"));
}

// Checks that look into the company, a record that does not decode, an unknown method: the
// same answers as a real run, exit status 1, nothing written or moved.
TEST_F(Verification, LesErreursSontCellesDuTraitement) {
  const struct {
    json data;
    const char* code;
  } cas[] = {
      {{{"reference", "T"}, {"designation", "D"}, {"famille", "FAM9"}}, "FAMILLE_INCONNUE"},
      {{{"reference", ""}, {"designation", "D"}, {"famille", "MOB"}}, "REFERENCE_MANQUANTE"},
      {{{"reference", 12}}, "DATA_INVALIDE"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    Execution e = verifier(c.data);
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.reponse()["erreurs"][0]["code"], c.code) << e.sortie;
    std::filesystem::remove_all(arbre.chemin("logs_verifications"));
  }
  arbre.demande("A", "inconnue.json", R"({"methode":"gescom.article.supprimer","data":{}})");
  Execution e = arbre.lancer({"--verifier", "dossiers/A/om/inconnue.json"});
  EXPECT_EQ(e.statut, 1);
  EXPECT_EQ(e.reponse()["erreurs"][0]["code"], "METHODE_INCONNUE");
  EXPECT_TRUE(arbre.existe("dossiers/A/om/inconnue.json"));
}

TEST_F(Options, LesOptionsQuiAffichentEtCellesQuiManquent) {
  Execution version = arbre.lancer({"--version"});
  EXPECT_EQ(version.statut, 0);
  EXPECT_TRUE(version.sortie.starts_with("vandrake ") && version.sortie.ends_with(")\n"))
      << version.sortie;
  Execution aide = arbre.lancer({"--aide"});
  EXPECT_EQ(aide.statut, 0);
  EXPECT_TRUE(contientTexte(aide.sortie, "--verifier CHEMIN.json")) << aide.sortie;
  // To a pipe the texts go as the UTF-8 bytes of the sources, line feeds alone, whatever a
  // console would show.
  EXPECT_TRUE(contientTexte(aide.sortie, "contrôles seuls contre la société :")) << aide.sortie;
  EXPECT_FALSE(contientTexte(aide.sortie, "\r")) << aide.sortie;
  EXPECT_EQ(arbre.lancer({"--help"}).sortie, aide.sortie);
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--verifier"}, {"--schema"}}) {
    SCOPED_TRACE(arguments.front());
    Execution e = arbre.lancer(arguments);
    EXPECT_EQ(e.statut, 2);
    EXPECT_EQ(e.sortie, "");
    EXPECT_TRUE(contientTexte(e.erreur, "usage :")) << e.erreur;
    EXPECT_TRUE(e.erreur.ends_with("donne avec son dossier : ./--aide\n")) << e.erreur;
    EXPECT_TRUE(contientTexte(e.erreur, "rien n'est écrit ni\n")) << e.erreur;
  }
  EXPECT_EQ(arbre.noms("").size(), 1u);
}

// A request file named like an option is reached through its folder.
TEST_F(Options, UneDemandeNommeeCommeUneOptionSeDonneAvecSonDossier) {
  arbre.creerSociete({.nom = "A"});
  arbre.demande("A", "--aide",
                R"({"methode":"compta.collaborateur.create",)"
                R"("data":{"matricule":"M1","nom":"Durand","prenom":"Marie"}})");
  arbre.travaillerDans("dossiers/A/om");
  Execution e = arbre.lancer({"./--aide"});
  EXPECT_EQ(e.statut, 0) << e.sortie;
  EXPECT_EQ(e.reponse()["ok"], true);
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives/--aide"));
}

// The committed reference and schemas are what the program makes from its method table
// (scripts/generer-reference.sh writes them again).
TEST_F(Reference, LaReferenceEtLesSchemasCommisSontCeuxDuProgramme) {
  Execution methodes = arbre.lancer({"--methodes"});
  ASSERT_EQ(methodes.statut, 0) << methodes.erreur;
  EXPECT_TRUE(methodes.sortie == source("docs/METHODES.md"))
      << "docs/METHODES.md diffère de « vandrake --methodes »";
  std::size_t nombre = 0;
  std::istringstream lignes(methodes.sortie);
  for (std::string ligne; std::getline(lignes, ligne);) {
    if (!ligne.starts_with("## ")) {
      continue;
    }
    std::istringstream noms(ligne.substr(3));
    for (std::string nom; noms >> nom;) {
      nom = nom.substr(1, nom.find('`', 1) - 1);
      SCOPED_TRACE(nom);
      Execution schema = arbre.lancer({"--schema", nom});
      EXPECT_EQ(schema.statut, 0);
      EXPECT_TRUE(schema.sortie == source("schemas/" + nom + ".schema.json"))
          << "schemas/" << nom << ".schema.json diffère de « vandrake --schema " << nom << " »";
      ++nombre;
    }
  }
  EXPECT_EQ(nombre, 25u);
  std::size_t commis = 0;
  for (const auto& f :
       std::filesystem::directory_iterator(std::string(VANDRAKE_DOSSIER_SOURCES) + "/schemas")) {
    commis += f.path().string().ends_with(".schema.json") ? 1 : 0;
  }
  EXPECT_EQ(commis, nombre);
}

} // namespace
} // namespace vandrake::essais
