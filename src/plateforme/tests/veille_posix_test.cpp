// A watch reports each name created, removed or renamed in its folder once, nothing for what is
// rewritten in place or made inside a subfolder, and tells when it loses track of its folder.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "plateforme/tests/essai.h"
#include "plateforme/veille.h"

namespace vandrake::plateforme {
namespace {

using essai::DossierTemporaire;

std::filesystem::path p(const std::string& chemin) {
  return std::filesystem::path(chemin);
}

// The names reported for `veille` since the last look; "<perdue>" when it lost track.
std::vector<std::string> releve(IdVeille veille) {
  std::vector<std::string> noms;
  releverVeilles([&](IdVeille id, std::string_view nom) {
    if (id == veille || id == toutes) {
      noms.emplace_back(nom.empty() ? std::string_view("<perdue>") : nom);
    }
  });
  return noms;
}

TEST(VeillePosix, ChaqueNomChangeUneFoisPuisLaPerteDuDossier) {
  for (const bool renomme : {false, true}) {
    DossierTemporaire t;
    const std::string d = t.dossier("d");
    t.fichier("d/avant.txt");
    const std::optional<IdVeille> veille = veiller(d);
    ASSERT_TRUE(veille);
    EXPECT_EQ(releve(*veille), std::vector<std::string>{});

    t.fichier("d/a.mae");
    std::filesystem::rename(p(t / "d/avant.txt"), p(t / "d/apres.txt"));
    std::filesystem::remove(p(t / "d/a.mae"));
    t.fichier("d/sous/x.json");
    EXPECT_EQ(releve(*veille),
              (std::vector<std::string>{"a.mae", "avant.txt", "apres.txt", "a.mae", "sous"}));
    t.fichier("d/apres.txt", "réécrit en place");
    t.fichier("d/sous/y.json");
    EXPECT_EQ(releve(*veille), std::vector<std::string>{});

    if (renomme) {
      std::filesystem::rename(p(d), p(t / "ailleurs"));
      EXPECT_EQ(releve(*veille), std::vector<std::string>{"<perdue>"});
    } else {
      std::filesystem::remove_all(p(d));
      const std::vector<std::string> noms = releve(*veille);
      ASSERT_FALSE(noms.empty());
      EXPECT_EQ(noms.back(), "<perdue>");
    }
    oublierVeille(*veille);
  }
}

} // namespace
} // namespace vandrake::plateforme
