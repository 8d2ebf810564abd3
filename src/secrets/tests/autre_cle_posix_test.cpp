/*
 * Checks what the Posix build owes to the file system and the environment: the sealing key depends
 * on XDG_CONFIG_HOME, and the file is readable by its owner alone. Both tests change state of the
 * whole process, the environment or the umask, and restore it before the assertion that could
 * leave the test early.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

  // Copied into a string because the setenv below may invalidate the pointer from getenv. The
  // variable must be set beforehand.
  const std::string mien = std::getenv("XDG_CONFIG_HOME");
  ::setenv("XDG_CONFIG_HOME", t.dossier("autre").c_str(), 1);
  auto identifiants = Charger(chemin);
  ::setenv("XDG_CONFIG_HOME", mien.c_str(), 1);

  ASSERT_FALSE(identifiants.ok());
  // The prefix proves that the file was read and that unsealing is the step that failed.
  EXPECT_TRUE(identifiants.faute().texte().starts_with(fmt::format("déchiffrement {}: ", chemin)))
      << identifiants.faute().texte();
}

// Under a permissive umask, and over an older file that others could read.
TEST(SecretsPosix, FichierLisibleParSonProprietaireSeulement) {
  essai::DossierTemporaire t;
  const std::string nouveau = t / "nouveau/secrets.dat";
  const std::string ancien = t.fichier("secrets.dat", "ancien");
  ASSERT_EQ(::chmod(ancien.c_str(), 0644), 0);
  // A zero umask removes no permission bits, so the 0600 found below has to come from the writer
  // itself.
  const ::mode_t masque = ::umask(0);
  const bool enregistres =
      Enregistrer(nouveau, {"u", "p"}).ok() && Enregistrer(ancien, {"u", "p"}).ok();
  ::umask(masque);
  ASSERT_TRUE(enregistres);
  for (const std::string& chemin : {nouveau, ancien}) {
    struct stat info {};
    ASSERT_EQ(::stat(chemin.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds. The older file started at 0644,
    // so it must have lost the read bits of group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << chemin;
  }
}

} // namespace
} // namespace vandrake::secrets
