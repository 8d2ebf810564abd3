/*
 * Checks the moves of handled requests and logs into their archive folders, on real files in a
 * temporary folder. The tests cover the target of each move, the numbering of files of the same
 * name, the refusal of what is no regular file, and the failure texts.
 */
#include <gtest/gtest.h>

#include "pending/pending.h"
#include "plateforme/fichiers.h"
#include "plateforme/tests/essai.h"
#include "texte/format.h"

namespace vandrake::pending {
namespace {

using essai::DossierTemporaire;
using essai::entoureUneFois;

// Each target already holds a file, so one move shows both effects: the new file takes the plain
// name and the older one goes to "-2", the number being put before the extension.
TEST(Archives, ChaqueDeplacementVersSonDossier) {
  struct Cas {
    // This pointer type picks the overloads that take a path, not those that take an opened
    // request.
    Statut (*deplacer)(std::string_view);
    std::string_view source, cible, ecarte;
  };
  for (const Cas& c : {
           Cas{Archiver, "Société/om/commande-é.json", "Société/om/archives/commande-é.json",
               "Société/om/archives/commande-é-2.json"},
           Cas{ArchiverEnErreur, "om/c.json", "om/archives_erreurs/c.json",
               "om/archives_erreurs/c-2.json"},
           Cas{DeplacerLogEnErreur, "om/logs/c_20240331_140509.log",
               "om/logs_erreurs/c_20240331_140509.log", "om/logs_erreurs/c_20240331_140509-2.log"},
       }) {
    DossierTemporaire t;
    const std::string source = t.fichier(c.source, "nouveau");
    t.fichier(c.cible, "ancien");
    const Statut s = c.deplacer(source);
    ASSERT_TRUE(s.ok()) << s.faute().texte();
    EXPECT_EQ(*plateforme::lireFichier(t / c.cible), "nouveau") << c.cible;
    EXPECT_EQ(*plateforme::lireFichier(t / c.ecarte), "ancien") << c.ecarte;
    EXPECT_FALSE(plateforme::lireFichier(source).ok());
  }
}

// The plain name is always the latest; the earlier ones keep their numbers in the order they
// came.
TEST(Archives, LesArchivesDuMemeNomSontNumeroteesDansLOrdre) {
  // When "2" arrives, "1" moves aside to "-2"; "3" sends "2" to "-3", and "4" sends "3" to "-4". A
  // higher number is thus a later file, except for the plain name, which is the last.
  DossierTemporaire t;
  for (std::string_view contenu : {"1", "2", "3", "4"}) {
    ASSERT_TRUE(Archiver(t.fichier("om/commande.json", contenu)).ok());
  }
  EXPECT_EQ(*plateforme::lireFichier(t / "om/archives/commande.json"), "4");
  EXPECT_EQ(*plateforme::lireFichier(t / "om/archives/commande-2.json"), "1");
  EXPECT_EQ(*plateforme::lireFichier(t / "om/archives/commande-3.json"), "2");
  EXPECT_EQ(*plateforme::lireFichier(t / "om/archives/commande-4.json"), "3");
}

// Only a regular file is moved, and nothing is created for one that is missing.
TEST(Archives, SeulUnFichierEstDeplace) {
  DossierTemporaire t;
  t.fichier("Soc/om/Soc.mae", "société");
  for (const std::string& source : {t / "Soc/om", t / "Soc", t / "Soc/om/absent.json"}) {
    EXPECT_FALSE(ArchiverEnErreur(source).ok()) << source;
    EXPECT_FALSE(Archiver(source).ok()) << source;
  }
  EXPECT_EQ(*plateforme::lireFichier(t / "Soc/om/Soc.mae"), "société");
  // The places where a folder would have appeared: beside "Soc", beside "Soc/om", and beside the
  // missing request.
  EXPECT_FALSE(plateforme::infoFichier(t / "archives_erreurs")->existe);
  EXPECT_FALSE(plateforme::infoFichier(t / "Soc/archives")->existe);
  EXPECT_FALSE(plateforme::infoFichier(t / "Soc/om/archives_erreurs")->existe);
}

TEST(Archives, TextesDesEchecs) {
  DossierTemporaire t;
  const std::string absent = t / "om/absent.json";
  t.dossier("om");

  // The two texts differ: Archiver names its target just "archives", ArchiverEnErreur gives the
  // full path of the folder.
  const Statut archive = Archiver(absent);
  ASSERT_FALSE(archive.ok());
  EXPECT_TRUE(
      entoureUneFois(archive.faute().texte(), fmt::format("déplacement {} vers archives", absent)));

  const Statut erreur = ArchiverEnErreur(absent);
  ASSERT_FALSE(erreur.ok());
  EXPECT_TRUE(entoureUneFois(erreur.faute().texte(), fmt::format("déplacement {} vers {}", absent,
                                                                 t / "om/archives_erreurs")));
  EXPECT_FALSE(plateforme::infoFichier(t / "om/archives_erreurs")->existe);

  // A regular file holds the name "archives", so the folder cannot be created and the failure is
  // that of the creation, not of the move.
  const std::string bloque = t.fichier("bloque/archives");
  const Statut creation = Archiver(t.fichier("bloque/c.json"));
  ASSERT_FALSE(creation.ok());
  EXPECT_TRUE(entoureUneFois(creation.faute().texte(),
                             fmt::format("création dossier {}", texte::guillemets(bloque))));
}

} // namespace
} // namespace vandrake::pending
