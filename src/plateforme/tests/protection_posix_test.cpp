#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

#include "plateforme/chemins.h"
#include "plateforme/protection.h"

namespace vandrake::plateforme {
namespace {

// XDG_CONFIG_HOME is already private to this test program.
std::string dossierConfiguration() {
  return std::getenv("XDG_CONFIG_HOME");
}

TEST(ProtectionPosix, CleCreeePriveeAuPremierUsage) {
  ASSERT_TRUE(proteger("x").ok());
  struct stat dossier {
  }, cle{};
  const std::string vandrake = joindre(dossierConfiguration(), "vandrake");
  ASSERT_EQ(::stat(vandrake.c_str(), &dossier), 0);
  ASSERT_EQ(::stat(joindre(vandrake, "cle-secrets").c_str(), &cle), 0);
  EXPECT_EQ(dossier.st_mode & 0777, 0700u);
  EXPECT_EQ(cle.st_mode & 0777, 0600u);
}

TEST(ProtectionPosix, CleDUnAutreUtilisateurRefusee) {
  auto protege = proteger("secret");
  ASSERT_TRUE(protege.ok());
  const std::string mien = dossierConfiguration();
  ::setenv("XDG_CONFIG_HOME", joindre(mien, "autre").c_str(), 1);
  auto retour = deproteger(*protege);
  ::setenv("XDG_CONFIG_HOME", mien.c_str(), 1);
  ASSERT_FALSE(retour.ok());
  EXPECT_EQ(retour.faute().texte(),
            "déprotection: données altérées ou protégées sous une autre clé");
  EXPECT_TRUE(deproteger(*protege).ok());
}

} // namespace
} // namespace vandrake::plateforme
