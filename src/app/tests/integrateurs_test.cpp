// What integrators use besides the run modes: checking a request without writing, the options
// that print, and the method reference and schemas kept equal to what the program makes.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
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

// The keys the method does not read are listed on standard error, after the answer, with the
// nearest known key when one is close; a key in another case is known; the answer is the same.
TEST_F(Verification, LesClesInconnuesSontSignaleesAvecLaPlusProche) {
  Execution e = verifier({{"Reference", "TABLE01"},
                          {"designtion", "Table"},
                          {"famille", "MOB"},
                          {"infoLibres", {{"Couleur", "Noir"}}},
                          {"zzz", 1}});
  EXPECT_EQ(e.statut, 1);
  EXPECT_EQ(e.reponse()["erreurs"][0]["code"], "DESIGNATION_MANQUANTE") << e.sortie;
  EXPECT_EQ(e.erreur, "avertissement: clé inconnue \"designtion\" (designation ?)\n"
                      "avertissement: clé inconnue \"zzz\"\n");
  std::filesystem::remove_all(arbre.chemin("logs_verifications"));

  arbre.demande("A", "ecriture.json",
                json{{"methode", "compta.ecriture.create"},
                     {"data",
                      {{"journal", "VTE"},
                       {"lignes",
                        {{{"compteGeneral", "411000"}, {"sens", "D"}},
                         {{"compteGenral", "706000"}, {"sensx", "C"}}}}}}}
                    .dump());
  Execution ecriture = arbre.lancer({"--verifier", "dossiers/A/om/ecriture.json"});
  EXPECT_EQ(ecriture.statut, 1);
  EXPECT_EQ(ecriture.reponse()["erreurs"][0]["code"], "JOURNAL_INCONNU") << ecriture.sortie;
  EXPECT_EQ(ecriture.erreur,
            "avertissement: lignes, ligne 2 : clé inconnue \"compteGenral\" (compteGeneral ?)\n"
            "avertissement: lignes, ligne 2 : clé inconnue \"sensx\" (sens ?)\n");

  // A processing run ignores them without a word.
  Execution traitement = arbre.lancer({"dossiers/A/om/ecriture.json"});
  EXPECT_EQ(traitement.reponse()["erreurs"][0]["code"], "JOURNAL_INCONNU");
  EXPECT_FALSE(contientTexte(traitement.erreur, "clé inconnue")) << traitement.erreur;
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
  auto schemaCommis = [&](const std::string& nom) {
    SCOPED_TRACE(nom);
    Execution schema = arbre.lancer({"--schema", nom});
    EXPECT_EQ(schema.statut, 0);
    EXPECT_TRUE(schema.sortie == source("schemas/" + nom + ".schema.json"))
        << "schemas/" << nom << ".schema.json diffère de « vandrake --schema " << nom << " »";
    ++nombre;
  };
  std::istringstream lignes(methodes.sortie);
  for (std::string ligne; std::getline(lignes, ligne);) {
    if (!ligne.starts_with("## ")) {
      continue;
    }
    std::istringstream noms(ligne.substr(3));
    for (std::string nom; noms >> nom;) {
      schemaCommis(nom.substr(1, nom.find('`', 1) - 1));
    }
  }
  EXPECT_EQ(nombre, 25u);
  for (const std::string nom : {"requete", "reponse", "travailleur", "etat"}) {
    schemaCommis(nom);
  }
  std::size_t commis = 0;
  for (const auto& f :
       std::filesystem::directory_iterator(std::string(VANDRAKE_DOSSIER_SOURCES) + "/schemas")) {
    commis += f.path().string().ends_with(".schema.json") ? 1 : 0;
  }
  EXPECT_EQ(commis, nombre);
}

class LigneDeResultat : public EssaiProgramme {
protected:
  void SetUp() override {
    arbre.creerSociete({.nom = "A"});
    // A company without credentials logs beside the executable.
    arbre.creerSociete({.nom = "B", .identifiants = false});
  }

  // The response written in the result line of the one log of `base` in `dossier`.
  std::string resultat(std::string_view dossier, std::string_view base) {
    std::vector<std::string> lignes = arbre.journal(dossier, base);
    constexpr std::string_view marque = "[RESULTAT] ";
    if (lignes.empty() || !lignes.back().starts_with(marque)) {
      ADD_FAILURE() << "pas de ligne de résultat pour " << base << " dans " << dossier;
      return {};
    }
    return lignes.back().substr(marque.size());
  }

  static constexpr std::string_view reussie =
      R"({"methode":"compta.collaborateur.create","data":{"matricule":"M1","nom":"Durand","prenom":"Marie"}})";
  static constexpr std::string_view refusee =
      R"({"methode":"compta.collaborateur.create","data":{"matricule":"","nom":"Durand","prenom":"Marie"}})";
};

// The result line of a log is, byte for byte, the response the mode writes: duration included,
// whether the request succeeds, fails its checks, is only checked or has no credentials.
TEST_F(LigneDeResultat, EstLaReponseEcriteDansChaqueMode) {
  auto sansFin = [](const std::string& sortie) {
    return sortie.ends_with("\n") ? sortie.substr(0, sortie.size() - 1) : sortie;
  };
  const struct {
    std::vector<std::string> arguments;
    const char* dossier;
    const char* base;
  } seules[] = {
      {{arbre.demande("A", "ok.json", reussie)}, "dossiers/A/om/logs", "ok"},
      {{arbre.demande("A", "ko.json", refusee)}, "dossiers/A/om/logs_erreurs", "ko"},
      {{arbre.demande("B", "sans.json", reussie)}, "logs_erreurs", "sans"},
      {{"--verifier", arbre.demande("A", "verif.json", refusee)}, "logs_verifications", "verif"},
      {{"--verifier", arbre.demande("A", "verif2.json", reussie)}, "logs_verifications", "verif2"},
  };
  for (const auto& c : seules) {
    SCOPED_TRACE(c.base);
    const std::string sortie = sansFin(arbre.lancer(c.arguments).sortie);
    EXPECT_EQ(sortie, resultat(c.dossier, c.base));
  }

  const std::string t1 = arbre.demande("A", "t1.json", refusee);
  const std::string t2 = arbre.demande("B", "t2.json", reussie);
  const std::string t3 = arbre.demande("A", "t3.json", reussie);
  Execution travailleur = arbre.lancer({"--worker"}, json{{"fichier", t1}}.dump() + "\n" +
                                                         json{{"fichier", t2}}.dump() + "\n" +
                                                         json{{"fichier", t3}}.dump() + "\n");
  std::vector<std::string> reponses;
  std::istringstream flux(travailleur.sortie);
  for (std::string ligne; std::getline(flux, ligne);) {
    reponses.push_back(ligne.substr(std::string_view("@@VANDRAKE@@ ").size()));
  }
  ASSERT_EQ(reponses.size(), 4u) << travailleur.sortie;
  EXPECT_EQ(reponses[1], resultat("dossiers/A/om/logs_erreurs", "t1"));
  EXPECT_EQ(reponses[2], resultat("logs_erreurs", "t2"));
  EXPECT_EQ(reponses[3], resultat("dossiers/A/om/logs", "t3"));

  arbre.demande("A", "s1.json", refusee);
  arbre.demande("B", "s2.json", reussie);
  Execution balayage = arbre.lancer({});
  for (const auto& [dossier, base] :
       {std::pair{"dossiers/A/om/logs_erreurs", "s1"}, std::pair{"logs_erreurs", "s2"}}) {
    const std::string reponse = resultat(dossier, base);
    EXPECT_TRUE(contientTexte(balayage.sortie, ",\"reponse\":" + reponse + "}"))
        << base << " : " << reponse << "\n"
        << balayage.sortie;
  }
}

TEST_F(Reference, LeCatalogueDesCodesCommisEstCeluiDuProgramme) {
  Execution codes = arbre.lancer({"--codes"});
  ASSERT_EQ(codes.statut, 0) << codes.erreur;
  EXPECT_TRUE(codes.sortie == source("docs/codes.json"))
      << "docs/codes.json diffère de « vandrake --codes »";
}

// `texte` without the spans that open with `debut` and end at the brace that closes the first
// one after it: the tables of codes of the method rows.
std::string sansBlocs(std::string texte, std::string_view debut) {
  for (std::size_t i = texte.find(debut); i != std::string::npos; i = texte.find(debut, i)) {
    std::size_t j = texte.find('{', i);
    int profondeur = 0;
    for (; j < texte.size(); ++j) {
      profondeur += texte[j] == '{' ? 1 : texte[j] == '}' ? -1 : 0;
      if (profondeur == 0) {
        break;
      }
    }
    texte.erase(i, j + 1 - i);
  }
  return texte;
}

// `texte` without its raw Markdown literals (prose and examples).
std::string sansProse(std::string texte) {
  for (std::size_t i = texte.find("R\"md("); i != std::string::npos; i = texte.find("R\"md(", i)) {
    texte.erase(i, texte.find(")md\"", i) + 4 - i);
  }
  return texte;
}

// The code-shaped literals of the program's sources: upper-case words joined by underscores (a
// "{}" standing for a number), or one upper-case word of four letters or more. The tables of
// codes themselves, the reference's prose and the tests are left out.
std::set<std::string> codesDesSources() {
  namespace fs = std::filesystem;
  static const std::regex litteral(
      R"re("([A-Z][A-Z0-9]*(?:_(?:[A-Z0-9]+|\{\}))+|[A-Z][A-Z0-9]{3,})")re");
  std::set<std::string> codes;
  const fs::path racine = fs::path(VANDRAKE_DOSSIER_SOURCES) / "src";
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(racine)) {
    const fs::path relatif = fs::relative(e.path(), racine);
    const std::string nom = relatif.generic_string();
    const std::string ext = relatif.extension().string();
    if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h") ||
        nom.find("tests/") != std::string::npos || nom.find("test_support/") != std::string::npos ||
        nom.starts_with("simulateur/") || nom == "app/codes.cpp") {
      continue;
    }
    std::string texte = source("src/" + nom);
    if (nom == "app/methodes.cpp") {
      texte = sansBlocs(sansProse(texte), ".codes =");
    }
    for (auto it = std::sregex_iterator(texte.begin(), texte.end(), litteral);
         it != std::sregex_iterator(); ++it) {
      codes.insert((*it)[1]);
    }
  }
  return codes;
}

// Every code the sources can answer is in the catalogue, and the catalogue holds no code that
// the sources cannot answer ("<n>" in the catalogue is the "{}" of its source).
TEST_F(Reference, LeCatalogueTientLesCodesDesSourcesEtAucunAutre) {
  // Code-shaped literals that are not answered codes.
  const std::set<std::string> autres = {
      "BT_IBAN",         // a field of Sage's bank details, looked up by name
      "HOME",            // environment variables of the Linux protection key
      "XDG_CONFIG_HOME", //
  };
  std::set<std::string> catalogue;
  const json codes = json::parse(source("docs/codes.json"));
  auto ajouter = [&](const json& table) {
    for (const json& cas : table) {
      for (const json& code : cas["codes"]) {
        std::string c = code;
        if (std::size_t n = c.find("<n>"); n != std::string::npos) {
          c.replace(n, 3, "{}");
        }
        catalogue.insert(c);
      }
    }
  };
  ajouter(codes["communs"]);
  ajouter(codes["travailleur"]);
  for (const auto& [methode, table] : codes["methodes"].items()) {
    ajouter(table["codes"]);
  }
  std::set<std::string> sources = codesDesSources();
  std::vector<std::string> absents, enTrop;
  for (const std::string& c : sources) {
    if (!catalogue.contains(c) && !autres.contains(c)) {
      absents.push_back(c);
    }
  }
  for (const std::string& c : catalogue) {
    if (!sources.contains(c)) {
      enTrop.push_back(c);
    }
  }
  EXPECT_EQ(absents, std::vector<std::string>()) << "codes des sources absents du catalogue";
  EXPECT_EQ(enTrop, std::vector<std::string>()) << "codes du catalogue absents des sources";
  for (const std::string& a : autres) {
    EXPECT_TRUE(sources.contains(a)) << a << " n'est plus dans les sources";
  }
}

} // namespace
} // namespace vandrake::essais
