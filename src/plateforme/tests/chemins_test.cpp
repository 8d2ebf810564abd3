/*
 * Checks how paths are split, cleaned, joined and cut at their extension, as work on text alone:
 * the paths named here are never created or opened. Most tests run a table of inputs and expected
 * results through one loop, which prints the input on failure to identify the row.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "plateforme/chemins.h"

namespace vandrake::plateforme {
namespace {

TEST(Chemins, DossierEtNomDuTexteSeul) {
  struct Cas {
    std::string_view chemin, dossier, nom;
  };
  // An empty path counts as ".", and the root is its own folder and name. A trailing "/" is
  // dropped from the name but ends the folder: "a/b/" gives "a/b" and "b", so joining the two does
  // not rebuild the path.
  for (const Cas& c : {
           Cas{"dossiers/soc/om/x.json", "dossiers/soc/om", "x.json"},
           Cas{"x.json", ".", "x.json"},
           Cas{".", ".", "."},
           Cas{"", ".", "."},
           Cas{"/x.json", "/", "x.json"},
           Cas{"/", "/", "/"},
           Cas{"a//b", "a", "b"},
           Cas{"a/b/", "a/b", "b"},
           Cas{"Société Générale/om/é.json", "Société Générale/om", "é.json"},
       }) {
    EXPECT_EQ(dossierDe(c.chemin), c.dossier) << c.chemin;
    EXPECT_EQ(nomDe(c.chemin), c.nom) << c.chemin;
  }
}

// Compared with "/" for every separator, so that the cases hold on both builds.
TEST(Chemins, NettoyerRetireLesPointsSansConsulterLeDisque) {
  // In "/a/x/../../b//c/." the two ".." cancel "x" then "a", leaving "/b/c". A ".." above the root
  // vanishes, while one leading a relative path must stay, since what it climbs out of is unknown.
  const std::pair<std::string_view, std::string_view> cas[] = {
      {"dossiers/Soc/om/./r.json", "dossiers/Soc/om/r.json"},
      {"dossiers/Soc/om/sub/../r.json", "dossiers/Soc/om/r.json"},
      {"/a/x/../../b//c/.", "/b/c"},
      {"/../a", "/a"},
      {"../a/../../b", "../../b"},
      {"a/..", "."},
      {"./r.json", "r.json"},
      {"", "."},
      {"/", "/"},
      {"/a/b.json", "/a/b.json"},
      {"a/.b/..c/c.", "a/.b/..c/c."},
      {"/a/b/", "/a/b"},
      {"/a/b/..", "/a"},
      {"a/./", "a"},
  };
  for (const auto& [chemin, attendu] : cas) {
    std::string propre = nettoyer(chemin);
    std::replace(propre.begin(), propre.end(), '\\', '/');
    EXPECT_EQ(propre, attendu) << chemin;
  }
  EXPECT_TRUE(estAbsolu("/a"));
  EXPECT_FALSE(estAbsolu("a/b"));
  EXPECT_FALSE(estAbsolu(""));
}

TEST(Chemins, UnNomSeulADesParentsPoint) {
  EXPECT_EQ(dossierDe(dossierDe("commande.json")), ".");
}

TEST(Chemins, JoindreAjouteUnSeparateurSeulementSiBesoin) {
  EXPECT_EQ(joindre("a/", "b"), "a/b");
  EXPECT_EQ(joindre("", "b"), "b");
  // The separator added depends on the build, so only the length and the split back are checked.
  const std::string joint = joindre("a", "b");
  EXPECT_EQ(joint.size(), 3u);
  EXPECT_EQ(dossierDe(joint), "a");
  EXPECT_EQ(nomDe(joint), "b");
}

TEST(Chemins, ExtensionDepuisLeDernierPoint) {
  struct Cas {
    std::string_view nom, extension, sans;
  };
  for (const Cas& c : {
           Cas{"commande-42.json", ".json", "commande-42"},
           Cas{"a.b.json", ".json", "a.b"},
           Cas{"commande", "", "commande"},
           Cas{".json", ".json", ""},
           Cas{"x.", ".", "x"},
       }) {
    EXPECT_EQ(extensionDe(c.nom), c.extension) << c.nom;
    EXPECT_EQ(sansExtension(c.nom), c.sans) << c.nom;
  }
}

} // namespace
} // namespace vandrake::plateforme
