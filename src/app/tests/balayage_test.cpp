// Scan mode: every pending request of every company, in order, printed as one JSON array.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <thread>

#include "app/tests/arbre.h"
#include "json/json.h"
#include "model/travailleur.h"
#include "plateforme/journal.h"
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
// and archived as a failure; a folder, a pipe or a device named like a request is not listed,
// left where it is and reported on standard error, once each.
TEST_F(Balayage, UneDemandeHorsNormeNArretePasLesSuivantes) {
  arbre.creerSociete({.nom = "A"});
  const std::string gros = arbre.demande("A", "a.json", "{}");
  std::filesystem::resize_file(std::filesystem::u8path(gros), 64 * 1024 * 1024 + 1);
  arbre.demande("A", "b.json",
                R"({"methode":"compta.collaborateur.create",)"
                R"("data":{"matricule":"M1","nom":"N","prenom":"P"}})");
  arbre.ecrire("dossiers/A/om/dossier.json/x.json", "{}");
  std::vector<std::string> etrangers = {"dossier.json"};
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
  const std::string a = liste[0]["fichier"].get<std::string>();
  const std::string om = a.substr(0, a.size() - std::string_view("a.json").size());
  std::sort(etrangers.begin(), etrangers.end());
  std::string avertissements;
  for (const std::string& nom : etrangers) {
    avertissements += "avertissement: " + om + nom + " ignoré (pas un fichier ordinaire)\n";
  }
  EXPECT_EQ(e.erreur, avertissements);
  for (const std::string& nom : etrangers) {
    EXPECT_TRUE(arbre.existe("dossiers/A/om/" + nom)) << nom;
    // Given directly, it is refused without waiting on it, and left where it is.
    Execution direct = arbre.lancer({"dossiers/A/om/" + nom});
    EXPECT_EQ(direct.reponse()["erreurs"][0]["code"], "FICHIER_INTROUVABLE") << nom;
    EXPECT_TRUE(arbre.existe("dossiers/A/om/" + nom)) << nom;
  }
}

// Results well beyond one block of output, written as they come: the printed bytes are those of
// the whole list written at once, in the order of the requests.
TEST_F(Balayage, UnLongBalayageImprimeLaListeEntiere) {
  arbre.creerSociete({.nom = "A"});
  constexpr int demandes = 700;
  for (int i = 0; i < demandes; ++i) {
    arbre.demande("A", fmt::format("r{:03}.json", i),
                  i % 2 == 0 ? R"({"methode":"compta.inconnue","data":{}})" : "{}");
  }
  Execution e = arbre.lancer({});
  EXPECT_EQ(e.statut, 0);
  std::vector<model::resultatBalayage> lus;
  ASSERT_TRUE(vandrake::json::lire(e.sortie, lus)) << e.sortie.substr(0, 300);
  ASSERT_EQ(lus.size(), static_cast<std::size_t>(demandes));
  EXPECT_GT(e.sortie.size(), 2u * 64 * 1024);
  EXPECT_EQ(*vandrake::json::ecrire(lus) + "\n", e.sortie);
  for (int i = 0; i < demandes; ++i) {
    EXPECT_EQ(fin(json(lus[i].fichier), 1), fmt::format("r{:03}.json", i));
    EXPECT_FALSE(lus[i].reponse.ok);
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

// A company whose stand-in lock another process holds: the scan waits as long as the company
// allows, logs the wait, answers CONNEXION_SAGE and goes on; a lock released within the wait is
// taken and the request written.
TEST_F(Balayage, UnVerrouTenuAilleursEstAttenduPuisLaDemandeEchoue) {
  arbre.creerSociete({.nom = "A", .donnees = {{"options", {{"attenteVerrou", 1200}}}}});
  arbre.creerSociete({.nom = "B"});
  arbre.creerSociete({.nom = "C"});
  const char* collaborateur = R"({"methode":"compta.collaborateur.create",)"
                              R"("data":{"matricule":"M1","nom":"N","prenom":"P"}})";
  for (const char* societe : {"A", "B", "C"}) {
    arbre.demande(societe, "r.json", collaborateur);
  }
  auto tenuA = plateforme::Verrou::prendre(arbre.chemin("dossiers/A/om/A.mae.verrou"), 0);
  auto tenuC = plateforme::Verrou::prendre(arbre.chemin("dossiers/C/om/C.mae.verrou"), 0);
  ASSERT_TRUE(tenuA && *tenuA && tenuC && *tenuC);
  // C's lock goes 2.5 s after B's request is archived, while the scan waits on it.
  std::thread liberation([&] {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!arbre.existe("dossiers/B/om/archives/r.json") &&
           std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    tenuC->reset();
  });
  const auto debut = std::chrono::steady_clock::now();
  Execution e = arbre.lancer({});
  const auto duree = std::chrono::steady_clock::now() - debut;
  liberation.join();

  json liste = e.reponse();
  ASSERT_EQ(liste.size(), 3u) << e.sortie;
  const json& a = liste[0]["reponse"];
  EXPECT_EQ(a["erreurs"][0]["code"], "CONNEXION_SAGE");
  EXPECT_TRUE(contientTexte(a["erreurs"][0]["message"].get<std::string>(),
                            "est verrouillée par un autre processus (attente de 1200 ms dépassée)"))
      << a;
  EXPECT_GE(a["dureeMs"].get<int>(), 1200);
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives_erreurs/r.json"));
  EXPECT_EQ(liste[1]["reponse"]["ok"], true) << liste[1];
  EXPECT_EQ(liste[2]["reponse"]["ok"], true) << liste[2];
  EXPECT_LT(duree, std::chrono::seconds(30));
  for (const char* log : {"dossiers/A/om/logs_erreurs", "dossiers/C/om/logs"}) {
    SCOPED_TRACE(log);
    const std::vector<std::string> lignes = arbre.journal(log, "r");
    EXPECT_EQ(std::count_if(lignes.begin(), lignes.end(),
                            [](const std::string& l) {
                              return l.starts_with("Ouverture Sage après ") &&
                                     l.ends_with(" ms d'attente");
                            }),
              1);
  }
  EXPECT_EQ(arbre.journal("dossiers/B/om/logs", "r").size(),
            arbre.journal("dossiers/C/om/logs", "r").size() - 1);
}

} // namespace
} // namespace vandrake::essais
