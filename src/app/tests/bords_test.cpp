// Bad input at the edges of the file drop: each file gets its coded answer and ends in
// "archives_erreurs"; what is not a request file is neither listed nor moved.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

std::string collaborateur(const std::string& matricule, const std::string& nom) {
  return R"({"methode":"compta.collaborateur.create","data":{"matricule":")" + matricule +
         R"(","nom":")" + nom + R"(","prenom":"P"}})";
}

class Bords : public EssaiProgramme {};

TEST_F(Bords, UnContenuHorsNormeDonneSonCodeEtFinitEnErreur) {
  arbre.creerSociete({.nom = "A"});
  const std::string profond = R"({"methode":"compta.collaborateur.create","data":)" +
                              std::string(100000, '[') + std::string(100000, ']') + "}";
  const struct {
    const char* nom;
    std::string contenu;
    const char* message;
  } cas[] = {
      {"profond", profond, "json: imbrication de plus de 1000 niveaux"},
      {"octet_nul", collaborateur("M1", std::string("a\0b", 3)), "control character U+0000 (NUL)"},
      {"octet_nul_hors_chaine", std::string("{\0}", 3),
       "json: syntaxe invalide à l'octet 2: octet nul"},
      {"vide", "", "json: syntaxe invalide à l'octet 1: "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string fichier = std::string(c.nom) + ".json";
    Execution e = arbre.lancer({arbre.demande("A", fichier, c.contenu)});
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.reponse()["erreurs"][0]["code"], "JSON_INVALIDE");
    EXPECT_TRUE(contientTexte(e.reponse()["erreurs"][0]["message"].get<std::string>(), c.message))
        << e.sortie;
    EXPECT_EQ(arbre.lire("dossiers/A/om/archives_erreurs/" + fichier), c.contenu);
    EXPECT_FALSE(arbre.existe("dossiers/A/om/" + fichier));
  }
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives"));
}

// A request of several MiB is read whole; bytes that are not UTF-8 reach Sage as U+FFFD.
TEST_F(Bords, UneDemandeVolumineuseOuNonUtf8EstTraitee) {
  arbre.creerSociete({.nom = "A"});
  const std::string gros = collaborateur("M1", "Durand") + std::string(6 * 1024 * 1024, ' ');
  // Built from characters: no string literal here holds bytes that are not UTF-8.
  const std::string utf8 = collaborateur("M2", std::string{'D', '\xC3', '(', '\xFF'});
  for (const auto& [fichier, contenu] : {std::pair{"gros.json", gros}, {"utf8.json", utf8}}) {
    SCOPED_TRACE(fichier);
    Execution e = arbre.lancer({arbre.demande("A", fichier, contenu)});
    EXPECT_EQ(e.reponse()["ok"], true) << e.sortie;
    EXPECT_EQ(arbre.lire(std::string("dossiers/A/om/archives/") + fichier), contenu);
  }
  const json societe = arbre.societe("dossiers/A/om/A.mae");
  EXPECT_TRUE(contientTexte(societe.dump(), "D\xEF\xBF\xBD(\xEF\xBF\xBD")) << societe.dump();
}

// A folder named like a request is not listed by a scan, refused given directly, and left.
TEST_F(Bords, UnDossierNommeCommeUneDemandeResteEnPlace) {
  arbre.creerSociete({.nom = "A"});
  arbre.ecrire("dossiers/A/om/x.json/dedans.json", collaborateur("M1", "N"));
  arbre.demande("A", "y.json", collaborateur("M2", "N"));

  Execution balayage = arbre.lancer({});
  const json liste = balayage.reponse();
  ASSERT_EQ(liste.size(), 1u) << balayage.sortie;
  EXPECT_TRUE(liste[0]["fichier"].get<std::string>().ends_with("y.json"));
  Execution direct = arbre.lancer({"dossiers/A/om/x.json"});
  EXPECT_EQ(direct.statut, 1);
  EXPECT_EQ(direct.reponse()["erreurs"][0]["code"], "FICHIER_INTROUVABLE");
  EXPECT_TRUE(arbre.existe("dossiers/A/om/x.json/dedans.json"));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives_erreurs/x.json"));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives/x.json"));
}

// A link whose target has gone, named like a request: a scan does not list it and leaves it, and
// the next request still runs; given directly, it is not found and left.
TEST_F(Bords, UnLienSansCibleNEstNiListeNiDeplace) {
  if (!arbre.racine().starts_with('/')) {
    GTEST_SKIP() << "liens symboliques POSIX seulement";
  }
  arbre.creerSociete({.nom = "A"});
  std::filesystem::create_symlink(arbre.chemin("dossiers/A/om/partie.txt"),
                                  arbre.chemin("dossiers/A/om/a.json"));
  arbre.demande("A", "b.json", collaborateur("M1", "N"));

  Execution e = arbre.lancer({});
  const json liste = e.reponse();
  ASSERT_EQ(liste.size(), 1u) << e.sortie;
  EXPECT_TRUE(liste[0]["fichier"].get<std::string>().ends_with("b.json"));
  EXPECT_EQ(liste[0]["reponse"]["ok"], true);
  Execution direct = arbre.lancer({"dossiers/A/om/a.json"});
  EXPECT_EQ(direct.reponse()["erreurs"][0]["code"], "FICHIER_INTROUVABLE");
  EXPECT_TRUE(std::filesystem::is_symlink(arbre.chemin("dossiers/A/om/a.json")));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives_erreurs"));
}

// Paths over 260 characters, with accents and spaces, are read, logged and archived.
TEST_F(Bords, UnCheminDePlusDe260CaracteresEstTraite) {
  const std::string societe = "Société " + std::string(120, 'e');
  const std::string fichier = "demande à traiter " + std::string(120, 'd') + ".json";
  arbre.creerSociete({.nom = societe});
  const std::string chemin = arbre.demande(societe, fichier, collaborateur("M1", "N"));
  ASSERT_GT(chemin.size(), 260u);

  Execution e = arbre.lancer({chemin});
  EXPECT_EQ(e.reponse()["ok"], true) << e.sortie << e.erreur;
  EXPECT_TRUE(arbre.existe("dossiers/" + societe + "/om/archives/" + fichier));
  EXPECT_EQ(arbre.noms("dossiers/" + societe + "/om/logs").size(), 1u);
  EXPECT_EQ(e.erreur, "");
}

} // namespace
} // namespace vandrake::essais
