#include <cstdlib>
#include <gtest/gtest.h>

#include "plateforme/chemins.h"
#include "plateforme/tests/essai.h"
#include "secrets/secrets.h"

namespace vandrake::secrets {
namespace {

// Another user's key stands in for another Windows account.
TEST(SecretsPosix, FichierDUnAutreUtilisateurEchoueAuDechiffrement) {
  essai::DossierTemporaire t;
  const std::string chemin = t / "secrets.dat";
  ASSERT_TRUE(Enregistrer(chemin, {"u", "p"}).ok());

  const std::string mien = std::getenv("XDG_CONFIG_HOME");
  ::setenv("XDG_CONFIG_HOME", t.dossier("autre").c_str(), 1);
  auto identifiants = Charger(chemin);
  ::setenv("XDG_CONFIG_HOME", mien.c_str(), 1);

  ASSERT_FALSE(identifiants.ok());
  EXPECT_TRUE(identifiants.faute().texte().starts_with(fmt::format("déchiffrement {}: ", chemin)))
      << identifiants.faute().texte();
}

} // namespace
} // namespace vandrake::secrets
