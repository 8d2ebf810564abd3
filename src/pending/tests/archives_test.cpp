#include <gtest/gtest.h>

#include "pending/pending.h"
#include "plateforme/fichiers.h"
#include "plateforme/tests/essai.h"
#include "texte/format.h"

namespace vandrake::pending {
namespace {

using essai::DossierTemporaire;
using essai::entoureUneFois;

TEST(Archives, ChaqueDeplacementVersSonDossier) {
  struct Cas {
    Statut (*deplacer)(std::string_view);
    std::string_view source, cible;
  };
  for (const Cas& c : {
           Cas{Archiver, "Société/om/commande-é.json", "Société/om/archives/commande-é.json"},
           Cas{ArchiverEnErreur, "om/c.json", "om/archives_erreurs/c.json"},
           Cas{DeplacerLogEnErreur, "om/logs/c_20240331_140509.log",
               "om/logs_erreurs/c_20240331_140509.log"},
       }) {
    DossierTemporaire t;
    const std::string source = t.fichier(c.source, "nouveau");
    t.fichier(c.cible, "ancien");
    const Statut s = c.deplacer(source);
    ASSERT_TRUE(s.ok()) << s.faute().texte();
    EXPECT_EQ(*plateforme::lireFichier(t / c.cible), "nouveau") << c.cible;
    EXPECT_FALSE(plateforme::lireFichier(source).ok());
  }
}

TEST(Archives, TextesDesEchecs) {
  DossierTemporaire t;
  const std::string absent = t / "om/absent.json";
  t.dossier("om");

  const Statut archive = Archiver(absent);
  ASSERT_FALSE(archive.ok());
  EXPECT_TRUE(
      entoureUneFois(archive.faute().texte(), fmt::format("déplacement {} vers archives", absent)));

  const Statut erreur = ArchiverEnErreur(absent);
  ASSERT_FALSE(erreur.ok());
  EXPECT_TRUE(entoureUneFois(erreur.faute().texte(), fmt::format("déplacement {} vers {}", absent,
                                                                 t / "om/archives_erreurs")));

  const std::string bloque = t.fichier("bloque/archives");
  const Statut creation = Archiver(t.fichier("bloque/c.json"));
  ASSERT_FALSE(creation.ok());
  EXPECT_TRUE(entoureUneFois(creation.faute().texte(),
                             fmt::format("création dossier {}", texte::guillemets(bloque))));
}

} // namespace
} // namespace vandrake::pending
