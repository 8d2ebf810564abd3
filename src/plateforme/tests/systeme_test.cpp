/*
 * Checks the running program's path, its folder and the local clock against facts known without a
 * fixed expected value: the path and folder must agree with each other and with a real listing.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace vandrake::plateforme {
namespace {

TEST(Systeme, ExecutableEtSonDossier) {
  auto executable = cheminExecutable();
  ASSERT_TRUE(executable.ok()) << executable.faute().texte();
  // Only the start is compared, which leaves room for a suffix such as `.exe`.
  EXPECT_TRUE(nomDe(*executable).starts_with("plateforme_tests")) << *executable;

  auto dossier = dossierExecutable();
  ASSERT_TRUE(dossier.ok());
  EXPECT_EQ(*dossier, dossierDe(*executable));
  auto entrees = listerDossier(*dossier);
  ASSERT_TRUE(entrees.ok()) << entrees.faute().texte();
  EXPECT_TRUE(std::ranges::any_of(
      *entrees, [&](const Entree& e) { return e.nom == nomDe(*executable) && !e.estDossier; }));
}

TEST(Systeme, HeureLocaleDansSesBornes) {
  const HeureLocale h = heureLocale();
  EXPECT_GE(h.annee, 2024);
  EXPECT_TRUE(h.mois >= 1 && h.mois <= 12 && h.jour >= 1 && h.jour <= 31);
  EXPECT_TRUE(h.heure >= 0 && h.heure < 24 && h.minute >= 0 && h.minute < 60);
  // Seconds may reach 60, for a leap second; milliseconds stop at 999.
  EXPECT_TRUE(h.seconde >= 0 && h.seconde <= 60 && h.milliseconde >= 0 && h.milliseconde < 1000);
}

} // namespace
} // namespace vandrake::plateforme
