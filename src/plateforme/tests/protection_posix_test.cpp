/*
 * Checks how `proteger` and `deproteger` find their key on POSIX: a `cle-secrets` file in the
 * `vandrake` folder under XDG_CONFIG_HOME, made at the first protection. That variable belongs to
 * the whole process, so tests that point it at another folder put the earlier value back for those
 * that follow.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/protection.h"

namespace vandrake::plateforme {
namespace {

// XDG_CONFIG_HOME is already private to this test program.
std::string dossierConfiguration() {
  // Returned as a copy, because a later setenv may invalidate the pointer getenv gives.
  return std::getenv("XDG_CONFIG_HOME");
}

TEST(ProtectionPosix, CleCreeePriveeAuPremierUsage) {
  ASSERT_TRUE(proteger("x").ok());
  struct stat dossier {
  }, cle{};
  const std::string vandrake = joindre(dossierConfiguration(), "vandrake");
  ASSERT_EQ(::stat(vandrake.c_str(), &dossier), 0);
  ASSERT_EQ(::stat(joindre(vandrake, "cle-secrets").c_str(), &cle), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
  EXPECT_EQ(dossier.st_mode & 0777, 0700u);
  EXPECT_EQ(cle.st_mode & 0777, 0600u);
}

TEST(ProtectionPosix, CleDUnAutreUtilisateurRefusee) {
  auto protege = proteger("secret");
  ASSERT_TRUE(protege.ok());
  const std::string mien = dossierConfiguration();
  ::setenv("XDG_CONFIG_HOME", joindre(mien, "autre").c_str(), 1);
  // Puts a second key under `autre`, so the next call meets a wrong key and not a missing one,
  // which fails with another message.
  ASSERT_TRUE(proteger("sa propre clé").ok());
  auto retour = deproteger(*protege);
  ::setenv("XDG_CONFIG_HOME", mien.c_str(), 1);
  ASSERT_FALSE(retour.ok());
  EXPECT_EQ(retour.faute().texte(),
            "déprotection: données altérées ou protégées sous une autre clé");
  // The same bytes open again under the first key, so the refusal came from the key and not from
  // damaged data.
  EXPECT_TRUE(deproteger(*protege).ok());
}

// Reading never makes up a key: a missing one is its own failure, and nothing is created.
TEST(ProtectionPosix, SansCleLaDeprotectionEchoueSansEnCreer) {
  auto protege = proteger("secret");
  ASSERT_TRUE(protege.ok());
  const std::string mien = dossierConfiguration();
  const std::string vide = joindre(mien, "sans-cle");
  ::setenv("XDG_CONFIG_HOME", vide.c_str(), 1);
  auto retour = deproteger(*protege);
  ::setenv("XDG_CONFIG_HOME", mien.c_str(), 1);
  ASSERT_FALSE(retour.ok());
  EXPECT_EQ(retour.faute().texte(), "déprotection: clé de protection " +
                                        joindre(joindre(vide, "vandrake"), "cle-secrets") +
                                        " absente");
  EXPECT_FALSE(infoFichier(joindre(joindre(vide, "vandrake"), "cle-secrets"))->existe);
}

// Many first uses at once agree on one whole key, and leave no temporary file behind.
TEST(ProtectionPosix, PremiersUsagesSimultanesUneSeuleCle) {
  const std::string mien = dossierConfiguration();
  const std::string neuf = joindre(mien, "simultane");
  ::setenv("XDG_CONFIG_HOME", neuf.c_str(), 1);
  // Sized before the threads start, so each writes its own element with no lock and no
  // reallocation; a slot left unwritten stays a failure.
  std::vector<Resultat<std::string>> resultats(8, Faute("pas lancé"));
  {
    std::vector<std::thread> fils;
    for (std::size_t i = 0; i < resultats.size(); ++i) {
      // `i` is captured by value because the loop goes on changing it while the threads run.
      fils.emplace_back([&, i] { resultats[i] = proteger("x"); });
    }
    for (std::thread& f : fils) {
      f.join();
    }
  }
  for (const auto& r : resultats) {
    ASSERT_TRUE(r.ok()) << r.faute().texte();
    // Runs after every join, with the variable still on `neuf`: text protected under a key that
    // was then replaced would fail here.
    EXPECT_TRUE(deproteger(*r).ok());
  }
  auto noms = listerDossier(joindre(neuf, "vandrake"));
  ::setenv("XDG_CONFIG_HOME", mien.c_str(), 1);
  ASSERT_TRUE(noms.ok());
  EXPECT_EQ(*noms, (std::vector<Entree>{{"cle-secrets", false}}));
}

} // namespace
} // namespace vandrake::plateforme
