#include <chrono>
#include <gtest/gtest.h>

#include "plateforme/fichiers.h"
#include "plateforme/inspection.h"
#include "plateforme/tests/essai.h"
#include "plateforme/verrou.h"

namespace vandrake::plateforme {
namespace {

using essai::DossierTemporaire;

std::int64_t maintenant() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A live process counts only when it started by the given time; an identifier no process can
// have (odd and beyond the largest Linux one; Windows identifiers are multiples of 4) never does.
TEST(Inspection, UnProcessusVivantEtCeluiQuiAReprisSonNumero) {
  const std::int64_t ici = identifiantProcessus();
  const struct {
    std::int64_t processus;
    std::int64_t debut;
    bool vivant;
  } cas[] = {{ici, maintenant(), true},
             {ici, 978'307'200, false}, // 2001-01-01: this process started later
             {4'194'305, maintenant(), false},
             {0, maintenant(), false},
             {-1, maintenant(), false}};
  for (const auto& c : cas) {
    EXPECT_EQ(processusVivant(c.processus, c.debut), c.vivant) << c.processus << " " << c.debut;
  }
}

TEST(Inspection, VolumeDUnDossier) {
  DossierTemporaire t;
  t.fichier("d/a.json", "abc");
  t.fichier("d/b.log", "12345");
  t.fichier("d/sous/c.json", "ignoré");
  auto volume = mesurerDossier(t / "d");
  ASSERT_TRUE(volume && *volume);
  EXPECT_EQ((*volume)->fichiers, 2);
  EXPECT_EQ((*volume)->octets, 8);
  ASSERT_TRUE(creerDossiers(t / "vide"));
  volume = mesurerDossier(t / "vide");
  ASSERT_TRUE(volume && *volume);
  EXPECT_EQ((*volume)->fichiers, 0);
  volume = mesurerDossier(t / "absent");
  ASSERT_TRUE(volume);
  EXPECT_FALSE(*volume);
}

// Read on POSIX while its holder locks it (on Windows the lock may refuse the read); its holder
// removes it all the same.
TEST(Inspection, LectureDUnFichierTenuAilleurs) {
  DossierTemporaire t;
  auto tenu = FichierVerrouille::creer(t / "m.json", R"({"processus":1})");
  ASSERT_TRUE(tenu && *tenu);
  Resultat<std::string> lu = lireSansGener(t / "m.json");
#ifndef _WIN32
  ASSERT_TRUE(lu) << lu.faute().texte();
  EXPECT_EQ(*lu, R"({"processus":1})");
#endif
  EXPECT_TRUE((*tenu)->supprimer());
  EXPECT_FALSE(lireSansGener(t / "m.json").ok());
}

} // namespace
} // namespace vandrake::plateforme
