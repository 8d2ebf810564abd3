// The scan's step over the files it listed, in process: a file another process took between the
// listing and its turn is answered FICHIER_INTROUVABLE, and nothing is created, logged or moved
// for it, beside it or beside the program.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "app/modes.h"
#include "app/pipeline.h"
#include "pending/pending.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"

namespace vandrake::app {
namespace {

namespace fs = std::filesystem;

// Every path under `dossier`, folders included; empty when it is absent.
std::set<std::string> contenu(const fs::path& dossier) {
  // An ordered set makes two listings comparable with ==, whatever order the iterator visits the
  // entries in.
  std::set<std::string> chemins;
  std::error_code absent;
  // With the error_code overload, a folder that can't be opened gives the end iterator instead of
  // throwing, so the loop is skipped and the set stays empty. The log folders may not exist yet.
  for (auto it = fs::recursive_directory_iterator(dossier, absent);
       it != fs::recursive_directory_iterator(); ++it) {
    chemins.insert(it->path().generic_string());
  }
  return chemins;
}

class EtapeDuBalayage : public ::testing::Test {
protected:
  // Removing a folder that was never created is no error, so this also holds for a test that wrote
  // nothing.
  void TearDown() override { fs::remove_all(base_); }

  // Uses EXPECT because ASSERT can't be used in a function that returns a value; a failed write is
  // recorded and the test goes on.
  std::string ecrire(const std::string& relatif, std::string_view texte) {
    const std::string chemin = (base_ / relatif).string();
    EXPECT_TRUE(plateforme::creerDossiers(plateforme::dossierDe(chemin)));
    EXPECT_TRUE(plateforme::ecrireFichier(chemin, texte));
    return chemin;
  }

  // The address of the fixture keeps two fixtures alive in one process in separate folders.
  fs::path base_ =
      fs::temp_directory_path() /
      ("vandrake-etape-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       std::to_string(reinterpret_cast<std::uintptr_t>(this)));
};

TEST_F(EtapeDuBalayage, UnFichierPrisDepuisLaListeNeLaisseRien) {
  const std::string demande = R"({"methode":"compta.collaborateur.create","data":{}})";
  // The company file sits among the requests and must not appear in the listing checked below.
  ecrire("dossiers/A/om/A.mae", "{}");
  const std::string archivee = ecrire("dossiers/A/om/a.json", demande);
  const std::string supprimee = ecrire("dossiers/A/om/b.json", demande);
  std::vector<std::string> liste;
  // The callback only records each path and reports success, so no file is handled while the
  // listing runs.
  ASSERT_TRUE(pending::Balayer((base_ / "dossiers").string(),
                               [&](const std::string& fichier) {
                                 liste.push_back(fichier);
                                 return Statut();
                               },
                               [](const std::string&) {}));
  ASSERT_EQ(liste, (std::vector<std::string>{archivee, supprimee}));

  // Taken by another process since: one archived, one removed.
  ASSERT_TRUE(pending::Archiver(archivee));
  fs::remove(supprimee);
  // Taken after the two removals, so `archives/a.json` belongs to the expected tree.
  const std::set<std::string> arbre = contenu(base_);
  const fs::path programme = presDuProgramme("");
  // These folders may already hold logs from other runs, so they are compared before and after,
  // not expected empty.
  const std::set<std::string> logs = contenu(programme / "logs");
  const std::set<std::string> logsErreurs = contenu(programme / "logs_erreurs");

  std::vector<model::resultatBalayage> resultats;
  for (const std::string& fichier : liste) {
    // A vanished file is an answer, not a failed step: the status stays true and the loop reaches
    // the second file.
    ASSERT_TRUE(traiterListee(fichier, [&](const model::resultatBalayage& resultat) {
      resultats.push_back(resultat);
      return Statut();
    }));
  }
  ASSERT_EQ(resultats.size(), 2u);
  for (std::size_t i = 0; i < resultats.size(); ++i) {
    SCOPED_TRACE(liste[i]);
    EXPECT_EQ(resultats[i].fichier, liste[i]);
    const model::Reponse& r = resultats[i].reponse;
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, "FICHIER_INTROUVABLE");
    EXPECT_EQ(r.erreurs[0].message, "lecture " + liste[i] + ": No such file or directory");
  }
  // Folders count in the listing, so even an empty `archives_erreurs` or `logs` would show.
  EXPECT_EQ(contenu(base_), arbre);
  // The listing compares names only; the archived copy is read back to check its bytes.
  Resultat<std::string> archive =
      plateforme::lireFichier((base_ / "dossiers/A/om/archives/a.json").string());
  EXPECT_TRUE(archive && *archive == demande);
  EXPECT_EQ(contenu(programme / "logs"), logs);
  EXPECT_EQ(contenu(programme / "logs_erreurs"), logsErreurs);
}

} // namespace
} // namespace vandrake::app
