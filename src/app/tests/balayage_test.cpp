// Scan mode: every pending request of every company, in order, printed as one JSON array.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/tests/arbre.h"
#include "plateforme/systeme.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// The end of a listed path, separators written "/".
std::string fin(const json& chemin, std::size_t elements) {
  std::string texte = chemin.get<std::string>();
  std::replace(texte.begin(), texte.end(), '\\', '/');
  std::size_t debut = texte.size();
  for (std::size_t i = 0; i < elements && debut != std::string::npos && debut > 0; ++i) {
    debut = texte.rfind('/', debut - 1);
  }
  return debut == std::string::npos ? texte : texte.substr(debut + 1);
}

class Balayage : public EssaiProgramme {};

TEST_F(Balayage, SansDossiersLaListeEstVide) {
  Execution e = arbre.lancer({});
  EXPECT_EQ(e.statut, 0);
  EXPECT_EQ(e.sortie, "[]\n");
}

// One request cannot stop the queue: a file over the size limit is refused without being read
// and archived as a failure; a pipe or a device named like a request is not listed.
TEST_F(Balayage, UneDemandeHorsNormeNArretePasLesSuivantes) {
  arbre.creerSociete({.nom = "A"});
  const std::string gros = arbre.demande("A", "a.json", "{}");
  std::filesystem::resize_file(std::filesystem::u8path(gros), 64 * 1024 * 1024 + 1);
  arbre.demande("A", "b.json",
                R"({"methode":"compta.collaborateur.create",)"
                R"("data":{"matricule":"M1","nom":"N","prenom":"P"}})");
  std::vector<std::string> etrangers;
  // Pipes and devices only where the program sees POSIX paths.
  const bool posix = arbre.racine().starts_with('/');
  if (posix && std::filesystem::exists("/dev/zero")) {
    std::filesystem::create_symlink("/dev/zero", arbre.chemin("dossiers/A/om/zero.json"));
    etrangers.push_back("zero.json");
  }
  if (posix && std::filesystem::exists("/usr/bin/mkfifo")) {
    ASSERT_EQ(
        *plateforme::executer({"/usr/bin/mkfifo", arbre.chemin("dossiers/A/om/tube.json")}, {}), 0);
    etrangers.push_back("tube.json");
  }

  Execution e = arbre.lancer({});
  EXPECT_EQ(e.statut, 0);
  json liste = e.reponse();
  ASSERT_EQ(liste.size(), 2u) << e.sortie;
  EXPECT_EQ(liste[0]["reponse"]["erreurs"][0]["code"], "FICHIER_REFUSE");
  EXPECT_EQ(liste[0]["reponse"]["erreurs"][0]["message"],
            "lecture " + liste[0]["fichier"].get<std::string>() +
                ": 67108865 octets, au-delà de la limite de 67108864 octets");
  EXPECT_EQ(liste[1]["reponse"]["ok"], true);
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives_erreurs/a.json"));
  for (const std::string& nom : etrangers) {
    EXPECT_TRUE(arbre.existe("dossiers/A/om/" + nom)) << nom;
    // Given directly, it is refused without waiting on it, and left where it is.
    Execution direct = arbre.lancer({"dossiers/A/om/" + nom});
    EXPECT_EQ(direct.reponse()["erreurs"][0]["code"], "FICHIER_INTROUVABLE") << nom;
    EXPECT_TRUE(arbre.existe("dossiers/A/om/" + nom)) << nom;
  }
}

TEST_F(Balayage, UneRacineIllisibleFinitEnEchecAvecSaCause) {
  arbre.ecrire("dossiers", "un fichier");
  Execution e = arbre.lancer({});
  EXPECT_EQ(e.statut, 1);
  EXPECT_EQ(e.sortie, "");
  EXPECT_TRUE(e.erreur.starts_with("balayage " + arbre.chemin("dossiers") + ": ")) << e.erreur;
}

TEST_F(Balayage, LesSocietesPuisLeursDemandesSontTraiteesDansLOrdreDesNoms) {
  arbre.creerSociete({.nom = "B"});
  arbre.creerSociete({.nom = "A"});
  const char* collaborateur = R"({"methode":"compta.collaborateur.create",)"
                              R"("data":{"matricule":"M1","nom":"N","prenom":"P"}})";
  arbre.demande("B", "c.json", collaborateur);
  arbre.demande("A", "b.json", "{}");
  arbre.demande("A", "a.json", collaborateur);
  arbre.demande("A", "spc.json", "{}");

  Execution e = arbre.lancer({});
  // A failed request does not change the scan's exit status.
  EXPECT_EQ(e.statut, 0);
  json liste = e.reponse();
  ASSERT_TRUE(liste.is_array());
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(fin(liste[0]["fichier"], 4), "dossiers/A/om/a.json");
  EXPECT_EQ(fin(liste[1]["fichier"], 4), "dossiers/A/om/b.json");
  EXPECT_EQ(fin(liste[2]["fichier"], 4), "dossiers/B/om/c.json");
  EXPECT_EQ(liste[0]["reponse"]["ok"], true);
  EXPECT_EQ(liste[1]["reponse"]["erreurs"][0]["code"], "METHODE_INCONNUE");
  EXPECT_EQ(liste[2]["reponse"]["ok"], true);
  EXPECT_TRUE(arbre.existe("dossiers/A/om/spc.json"));
}

} // namespace
} // namespace vandrake::essais
