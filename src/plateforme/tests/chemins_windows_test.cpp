#include <gtest/gtest.h>

#include "plateforme/chemins.h"

namespace vandrake::plateforme {
namespace {

TEST(CheminsWindows, LesDeuxSeparateursEtLeVolume) {
  struct Cas {
    std::string_view chemin, dossier, nom;
  };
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
  EXPECT_EQ(joindre("C:/d/", "f"), "C:/d/f");
}

} // namespace
} // namespace vandrake::plateforme
