// Scan mode: every pending request of every company, in order, printed as one JSON array.
#include <algorithm>
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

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
