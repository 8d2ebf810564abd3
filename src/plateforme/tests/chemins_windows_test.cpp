/*
 * Checks the path functions on Windows forms, again by comparing text: both separators, drive
 * letters and network shares.
 */
#include <gtest/gtest.h>

#include "plateforme/chemins.h"

namespace vandrake::plateforme {
namespace {

TEST(CheminsWindows, LesDeuxSeparateursEtLeVolume) {
  struct Cas {
    std::string_view chemin, dossier, nom;
  };
  // With no separator after the volume, "C:x.json" is relative to that drive's current folder,
  // hence "C:." rather than the root "C:\".
  for (const Cas& c : {
           Cas{"C:\\dossiers\\soc\\om\\x.json", "C:\\dossiers\\soc\\om", "x.json"},
           Cas{"C:\\x.json", "C:\\", "x.json"},
           Cas{"C:x.json", "C:.", "x.json"},
           Cas{"a\\b/c.json", "a\\b", "c.json"},
           Cas{"a/b\\", "a/b", "b"},
       }) {
    EXPECT_EQ(dossierDe(c.chemin), c.dossier) << c.chemin;
    EXPECT_EQ(nomDe(c.chemin), c.nom) << c.chemin;
  }
  EXPECT_EQ(joindre("C:\\d", "f"), "C:\\d\\f");
  // Cleaning turns "/" into "\" and lets ".." cancel "sous"; below, ".." at the volume's root is
  // dropped.
  EXPECT_EQ(nettoyer("C:\\om\\.\\sous/..\\r.json"), "C:\\om\\r.json");
  EXPECT_EQ(nettoyer("C:\\..\\r.json"), "C:\\r.json");
  EXPECT_EQ(nettoyer("C:\\om/r.json"), "C:\\om\\r.json");
  EXPECT_EQ(nettoyer("C:\\om\\r.json"), "C:\\om\\r.json");
  EXPECT_EQ(nettoyer("\\\\serveur\\partage\\om\\.\\r.json"), "\\\\serveur\\partage\\om\\r.json");
  EXPECT_TRUE(estAbsolu("C:\\om") && estAbsolu("\\\\serveur\\p") && estAbsolu("/om"));
  EXPECT_FALSE(estAbsolu("C:om") || estAbsolu("om\\r.json"));
  // Joining, unlike cleaning, leaves the separators already there as they are.
  EXPECT_EQ(joindre("C:/d/", "f"), "C:/d/f");
}

} // namespace
} // namespace vandrake::plateforme
