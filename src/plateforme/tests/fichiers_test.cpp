#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/journal.h"
#include "plateforme/tests/essai.h"
#include "plateforme/verrou.h"

namespace vandrake::plateforme {

void PrintTo(const Entree& e, std::ostream* sortie) {
  *sortie << e.nom << (e.estDossier ? "/" : "");
}

namespace {

using essai::contient;
using essai::DossierTemporaire;

TEST(Fichiers, ListeTrieeParOctetsAvecLesDossiers) {
  DossierTemporaire t;
  t.fichier("racine/a.json");
  t.fichier("racine/B.json");
  t.fichier("racine/commande-é.json");
  t.dossier("racine/Société Générale");

  auto liste = listerDossier(t / "racine");
  ASSERT_TRUE(liste.ok()) << liste.faute().texte();
  const std::vector<Entree> attendu = {
      {"B.json", false}, {"Société Générale", true}, {"a.json", false}, {"commande-é.json", false}};
  EXPECT_EQ(*liste, attendu);
}

// A walk tells a regular file and a folder from the listing alone; a link, even to a regular
// file, is never told regular: only its path says what it names.
TEST(Fichiers, ParcoursDonneLeGenreDeChaqueEntree) {
  DossierTemporaire t;
  const std::string vraie = t.fichier("racine/vraie.json", "{}");
  t.dossier("racine/dossier.json");
  std::map<std::string, Genre> attendus = {{"vraie.json", Genre::ordinaire},
                                           {"dossier.json", Genre::dossier}};
#ifndef _WIN32
  std::filesystem::create_symlink(vraie, t / "racine/lien.json");
  std::filesystem::create_symlink("/dev/null", t / "racine/peripherique.json");
  attendus.insert({{"lien.json", Genre::autre}, {"peripherique.json", Genre::autre}});
#endif
  std::map<std::string, Genre> vus;
  ASSERT_TRUE(parcourirDossier(t / "racine", [&](std::string_view nom, Genre genre) {
                vus.emplace(nom, genre);
              }).ok());
  EXPECT_EQ(vus, attendus);
}

TEST(Fichiers, DossierAbsentDistinctDesAutresEchecs) {
  DossierTemporaire t;
  const std::string fichier = t.fichier("f.txt");
  const std::string absent = t / "absent";

  auto presentOuNon = listerDossierSiPresent(absent);
  ASSERT_TRUE(presentOuNon.ok()) << presentOuNon.faute().texte();
  EXPECT_FALSE(presentOuNon->has_value());

  auto vide = listerDossierSiPresent(t.dossier("vide"));
  ASSERT_TRUE(vide.ok());
  ASSERT_TRUE(vide->has_value());
  EXPECT_TRUE((*vide)->empty());

  for (auto resultat : {listerDossier(absent), listerDossier(fichier)}) {
    EXPECT_FALSE(resultat.ok());
  }
  EXPECT_FALSE(listerDossierSiPresent(fichier).ok());
}

TEST(Fichiers, EcritureBinaireSansTamponEtTroncature) {
  DossierTemporaire t;
  const std::string chemin = t / "journal é.log";
  {
    auto fichier = FichierEcriture::creer(chemin);
    ASSERT_TRUE(fichier.ok()) << fichier.faute().texte();
    ASSERT_TRUE(fichier->ecrire("un\n").ok());
    auto lu = lireFichier(chemin);
    ASSERT_TRUE(lu.ok()) << lu.faute().texte();
    EXPECT_EQ(*lu, "un\n") << "each write reaches the file at once";
    ASSERT_TRUE(fichier->ecrire(std::string_view("deux\r\n\0\xff", 8)).ok());
  }
  EXPECT_EQ(*lireFichier(chemin), std::string_view("un\ndeux\r\n\0\xff", 11));

  auto encore = FichierEcriture::creer(chemin);
  ASSERT_TRUE(encore.ok());
  encore->fermer();
  EXPECT_EQ(*lireFichier(chemin), "");
  EXPECT_FALSE(encore->ecrire("x").ok());
}

template <typename T> Statut issue(const Resultat<T>& resultat) {
  return resultat ? Statut() : Statut(resultat.faute());
}

// The callers name the operation and the path around a failure: it tells the system's reason
// alone.
TEST(Fichiers, LesEchecsNeDonnentQueLaRaisonDuSysteme) {
  DossierTemporaire t;
  const std::string absent = t / "absent/x.json";
  const std::string bloque = t.fichier("bloque");
  auto ferme = FichierEcriture::creer(t / "ferme.log");
  ASSERT_TRUE(ferme.ok());
  ferme->fermer();
  const struct {
    const char* operation;
    Statut statut;
  } cas[] = {
      {"lecture d'un absent", issue(lireFichier(absent))},
      {"lecture d'un dossier", issue(lireFichier(t.chemin()))},
      {"liste d'un absent", issue(listerDossier(absent))},
      {"liste d'un fichier", issue(listerDossier(bloque))},
      {"création sous un fichier", creerDossiers(joindre(bloque, "sous"))},
      {"déplacement d'un absent", deplacerFichier(absent, t / "cible.json")},
      {"création d'un fichier", issue(FichierEcriture::creer(absent))},
      {"écriture d'un fichier fermé", ferme->ecrire("x")},
      {"écriture d'un fichier entier", ecrireFichier(absent, "x")},
      {"ouverture d'un absent pour le déplacer", issue(FichierADeplacer::ouvrir(absent))},
      {"déplacement d'un absent désigné",
       FichierADeplacer::designer(absent).deplacerFichier(t / "cible.json")},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.operation);
    ASSERT_FALSE(c.statut.ok());
    const std::string& raison = c.statut.faute().texte();
    EXPECT_FALSE(raison.empty());
    EXPECT_FALSE(contient(raison, t.chemin())) << raison;
    EXPECT_FALSE(contient(raison, ": ")) << raison;
  }
}

TEST(Fichiers, CreationDeDossiersAvecLesParents) {
  DossierTemporaire t;
  const std::string profond = t / "Société/om/archives";
  ASSERT_TRUE(creerDossiers(profond).ok());
  ASSERT_TRUE(creerDossiers(profond).ok()) << "an existing folder is fine";
  EXPECT_TRUE(listerDossierSiPresent(profond)->has_value());

  const std::string bloque = t.fichier("bloque");
  EXPECT_FALSE(creerDossiers(joindre(bloque, "sous")).ok());
}

// The version of a file read by name, opened, or from the file held open for appending, is one;
// the identity read by name is compared only where the system gives it that way. An absent file
// is not created by its opening for appending; a file put in its place is another file.
TEST(Fichiers, EmpreintesParLeNomEtParLeFichierOuvert) {
  DossierTemporaire t;
  const std::string chemin = t / "société.journal";
  auto absent = FichierAjout::ouvrirExistant(chemin);
  ASSERT_TRUE(absent.ok()) << absent.faute().texte();
  EXPECT_FALSE(absent->has_value());
  for (const auto& lue : {empreinteFichier(chemin), empreinteParNom(chemin)}) {
    ASSERT_TRUE(lue.ok()) << lue.faute().texte();
    EXPECT_FALSE(lue->existe);
  }
  EXPECT_FALSE(infoFichier(chemin)->existe);

  ASSERT_TRUE(ecrireFichier(chemin, "un\n").ok());
  auto ouvert = FichierAjout::ouvrirExistant(chemin);
  ASSERT_TRUE(ouvert.ok() && ouvert->has_value());
  ASSERT_TRUE((*ouvert)->ajouter("deux\n").ok());
  Resultat<Empreinte> duFichier = (*ouvert)->empreinte();
  ASSERT_TRUE(duFichier.ok()) << duFichier.faute().texte();
  EXPECT_EQ(duFichier->taille, 8u);
  EXPECT_EQ(*empreinteFichier(chemin), *duFichier);
  EXPECT_TRUE(memeVersion(*duFichier, *empreinteParNom(chemin)));
  EXPECT_EQ(*lireFichier(chemin), "un\ndeux\n");
  // A folder is known from its name alone.
  EXPECT_EQ(*empreinteFichier(t.chemin()), *empreinteParNom(t.chemin()));

  const std::string remplacant = t.fichier("remplaçant", "un\ndeux\n");
  ouvert->reset();
  ASSERT_TRUE(deplacerFichier(remplacant, chemin).ok());
  EXPECT_FALSE(memeFichier(*duFichier, *empreinteFichier(chemin)));
}

// A file held open, as another process holds a journal between its commits: its version under
// its name follows the appends of another holder; removed, its name is free at once for a new
// file, which its version under the name then tells apart from the held one.
TEST(Fichiers, UnFichierTenuOuvertSeRetireEtSonNomSeReprend) {
  DossierTemporaire t;
  const std::string chemin = t / "société.journal";
  auto tenu = FichierAjout::ouvrir(chemin);
  auto autre = FichierAjout::ouvrir(chemin);
  ASSERT_TRUE(tenu.ok() && autre.ok());
  ASSERT_TRUE(tenu->ajouter("un\n").ok());
  ASSERT_TRUE(autre->ajouter("deux\n").ok());
  Resultat<Empreinte> sousLeNom = tenu->empreinteSousLeNom(chemin);
  ASSERT_TRUE(sousLeNom.ok()) << sousLeNom.faute().texte();
  EXPECT_EQ(sousLeNom->taille, 8u);
  EXPECT_EQ(*sousLeNom, *empreinteFichier(chemin));
  const Empreinte avant = *tenu->empreinte();

  ASSERT_TRUE(retirerFichierTenu(chemin, t / "société.journal.écart").ok());
  EXPECT_FALSE(tenu->empreinteSousLeNom(chemin)->existe);
  EXPECT_TRUE(retirerFichierTenu(chemin, t / "société.journal.écart").ok()) << "already absent";
  ASSERT_TRUE(ecrireFichier(t / "nouveau", "un\ndeux\n").ok());
  ASSERT_TRUE(deplacerFichier(t / "nouveau", chemin).ok());
  sousLeNom = tenu->empreinteSousLeNom(chemin);
  ASSERT_TRUE(sousLeNom.ok()) << sousLeNom.faute().texte();
  EXPECT_TRUE(sousLeNom->existe);
  EXPECT_FALSE(memeFichier(avant, *sousLeNom));
  EXPECT_EQ(*sousLeNom, *empreinteFichier(chemin));
  EXPECT_EQ(*lireFichier(chemin), "un\ndeux\n");
}

// Each append lands at the end of the file as it is then: after another holder's appends, and
// after a cut.
TEST(Fichiers, AjoutsALaFinDuFichierDuMoment) {
  DossierTemporaire t;
  const std::string chemin = t / "société.journal";
  auto a = FichierAjout::ouvrir(chemin);
  auto b = FichierAjout::ouvrir(chemin);
  ASSERT_TRUE(a.ok() && b.ok());
  ASSERT_TRUE(a->ajouter("un\n").ok());
  ASSERT_TRUE(b->ajouter("deux\n").ok());
  ASSERT_TRUE(a->ajouter("trois\n").ok());
  EXPECT_EQ(*lireFichier(chemin), "un\ndeux\ntrois\n");
  ASSERT_TRUE(b->tronquer(3).ok());
  ASSERT_TRUE(a->ajouter("quatre\n").ok());
  EXPECT_EQ(*lireFichier(chemin), "un\nquatre\n");
  EXPECT_EQ(a->empreinte()->taille, 10u);
}

// A lock file kept open is locked and released again and again; another holder (another handle
// of the same file, as another process would have) gets it only in between.
TEST(Fichiers, VerrouGardeOuvertPrisEtRelacheAChaqueFois) {
  DossierTemporaire t;
  const std::string chemin = t / "société.mae.verrou";
  auto garde = Verrou::ouvrir(chemin);
  ASSERT_TRUE(garde.ok()) << garde.faute().texte();
  for (int tour = 0; tour < 2; ++tour) {
    Resultat<bool> pris = garde->attendre(0);
    ASSERT_TRUE(pris.ok()) << pris.faute().texte();
    EXPECT_TRUE(*pris) << tour;
    auto tenu = Verrou::prendre(chemin, 20);
    ASSERT_TRUE(tenu.ok()) << tenu.faute().texte();
    EXPECT_FALSE(tenu->has_value()) << tour;
    ASSERT_TRUE(garde->relacher().ok());
    auto libre = Verrou::prendre(chemin, 0);
    ASSERT_TRUE(libre.ok() && libre->has_value()) << tour;
    EXPECT_FALSE(*garde->attendre(0)) << tour;
  }
}

// A file that has not changed for a while is the same file from one stamp to the next (its
// identity may then be kept rather than read again); another put in its place with the same size
// and date, or the same file written again, is told apart.
TEST(Fichiers, EmpreinteDUnFichierAncienRemplaceOuReecrit) {
  DossierTemporaire t;
  const std::string chemin = t.fichier("S.mae", "{}");
  const std::string remplacant = t.fichier("remplaçant", "{}");
  // One date for both, in whole seconds as every system keeps it.
  const auto date = std::chrono::time_point_cast<std::chrono::seconds>(
      std::filesystem::last_write_time(std::filesystem::u8path(chemin)) - std::chrono::hours(1));
  for (const std::string& f : {chemin, remplacant}) {
    std::filesystem::last_write_time(std::filesystem::u8path(f), date);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * margeHorodatage / 1'000'000));
  const Resultat<Empreinte> premiere = empreinteFichier(chemin);
  ASSERT_TRUE(premiere.ok()) << premiere.faute().texte();
  ASSERT_TRUE(premiere->existe);
  EXPECT_EQ(*empreinteFichier(chemin), *premiere);

  ASSERT_TRUE(deplacerFichier(remplacant, chemin).ok());
  const Resultat<Empreinte> apres = empreinteFichier(chemin);
  ASSERT_TRUE(apres.ok()) << apres.faute().texte();
  EXPECT_EQ(apres->taille, premiere->taille);
  EXPECT_EQ(apres->modification, premiere->modification);
  EXPECT_FALSE(memeFichier(*premiere, *apres));

  std::this_thread::sleep_for(std::chrono::milliseconds(2 * margeHorodatage / 1'000'000));
  const Resultat<Empreinte> gardee = empreinteFichier(chemin);
  ASSERT_TRUE(gardee.ok());
  auto ajout = FichierAjout::ouvrirExistant(chemin);
  ASSERT_TRUE(ajout.ok() && ajout->has_value());
  ASSERT_TRUE((*ajout)->ajouter("\n").ok());
  const Resultat<Empreinte> ecrit = (*ajout)->empreinte();
  ASSERT_TRUE(ecrit.ok());
  EXPECT_EQ(*empreinteFichier(chemin), *ecrit);
  EXPECT_NE(*ecrit, *gardee);
}

// The shared file is written where asked and read whole, whatever the size of the first read.
TEST(Fichiers, FichierPartageEcritALaPlaceEtLuEnEntier) {
  DossierTemporaire t;
  const std::string chemin = t / "partage";
  auto absent = FichierPartage::ouvrir(chemin, false);
  ASSERT_TRUE(absent.ok()) << absent.faute().texte();
  EXPECT_FALSE(absent->has_value());
  auto ouvert = FichierPartage::ouvrir(chemin, true);
  ASSERT_TRUE(ouvert.ok() && ouvert->has_value());
  FichierPartage& partage = **ouvert;
  EXPECT_EQ(*partage.lire(4), "");

  ASSERT_TRUE(partage.ecrire(0, "abc").ok());
  ASSERT_TRUE(partage.ecrire(10, "z").ok());
  ASSERT_TRUE(partage.ecrire(1, "B").ok());
  const std::string attendu = std::string("aBc") + std::string(7, '\0') + "z";
  for (const std::size_t tampon : {std::size_t{4}, std::size_t{11}, std::size_t{4096}}) {
    Resultat<std::string> lu = partage.lire(tampon);
    ASSERT_TRUE(lu.ok()) << lu.faute().texte();
    EXPECT_EQ(*lu, attendu) << tampon;
  }
  EXPECT_EQ(*lireFichier(chemin), attendu);
}

TEST(Fichiers, DeplacementRemplaceLaCible) {
  DossierTemporaire t;
  const std::string source = t.fichier("om/commande-é.json", "nouveau");
  const std::string cible = t.fichier("om/archives/commande-é.json", "ancien");

  ASSERT_TRUE(deplacerFichier(source, cible).ok());
  EXPECT_EQ(*lireFichier(cible), "nouveau");
  EXPECT_FALSE(lireFichier(source).ok());

  EXPECT_FALSE(deplacerFichier(source, cible).ok());
}

// The names this program makes (a log, an archive, a marker) are found, created once and moved to
// only where free, accented ones included; on Windows whatever the case their folder's path is
// written in.
TEST(Fichiers, NomsPropresCreesUneFoisEtDeplacesVersUnNomLibre) {
  DossierTemporaire t;
  t.dossier("Om/logs");
  t.dossier("Om/.en-cours");
  const std::string source = t.fichier("Om/r-é.json", "demande");
#ifdef _WIN32
  const std::string om = t / "OM";
#else
  const std::string om = t / "Om";
#endif
  const std::string log = joindre(om, "logs/r-é_1.log");

  EXPECT_FALSE(infoNomPropre(log)->existe);
  auto cree = FichierEcriture::creerSiAbsent(log);
  ASSERT_TRUE(cree.ok() && cree->has_value()) << (cree ? "pris" : cree.faute().texte());
  ASSERT_TRUE((*cree)->ecrire("x").ok());
  (*cree)->fermer();
  const std::vector<Entree> attendu = {{"r-é_1.log", false}};
  EXPECT_EQ(*listerDossier(t / "Om/logs"), attendu);
  EXPECT_EQ(infoNomPropre(log)->taille, 1u);
  auto encore = FichierEcriture::creerSiAbsent(log);
  ASSERT_TRUE(encore.ok());
  EXPECT_FALSE(encore->has_value());

  EXPECT_FALSE(deplacerSiLibre(source, log).ok());
  EXPECT_FALSE(deplacerSiLibre(source, joindre(om, "archives/r-é.json")).ok());
  ASSERT_TRUE(creerDossiers(joindre(om, "archives")).ok());
  ASSERT_TRUE(deplacerSiLibre(source, joindre(om, "archives/r-é.json")).ok());
  EXPECT_EQ(*lireFichier(t / "Om/archives/r-é.json"), "demande");
  EXPECT_EQ(*lireFichier(log), "x");

  const std::string marque = joindre(om, ".en-cours/r-é.json");
  EXPECT_EQ(FichierVerrouille::reprendre(marque)->etat, EtatVerrou::absent);
  {
    auto tenu = FichierVerrouille::creer(marque, "marque");
    ASSERT_TRUE(tenu.ok() && tenu->has_value());
    EXPECT_FALSE(FichierVerrouille::creer(marque, "autre")->has_value());
    EXPECT_EQ(FichierVerrouille::reprendre(marque)->etat, EtatVerrou::tenu);
  }
  auto repris = FichierVerrouille::reprendre(marque);
  ASSERT_TRUE(repris.ok());
  EXPECT_EQ(repris->etat, EtatVerrou::libre);
  EXPECT_EQ(repris->contenu, "marque");
  EXPECT_TRUE(infoNomPropre(marque)->existe);
}

// A file opened once is read whole as often as asked, then moved through that opening to a free
// name only, or replacing; the object keeps no hold on what it moved.
TEST(Fichiers, FichierOuvertLuPuisDeplace) {
  DossierTemporaire t;
  t.dossier("om/archives");
  const std::string pris = t.fichier("om/archives/pris.json", "ancien");
  const std::string libre = t / "om/archives/r-é.json";
  for (const bool remplacer : {false, true}) {
    SCOPED_TRACE(remplacer ? "en remplaçant" : "vers un nom libre");
    const std::string source = t.fichier("om/r-é.json", "{\"methode\":\"x\"}");
    auto ouvert = FichierADeplacer::ouvrir(source);
    ASSERT_TRUE(ouvert.ok()) << ouvert.faute().texte();
    EXPECT_EQ(ouvert->chemin(), source);
    for (int fois = 0; fois < 2; ++fois) {
      Resultat<std::string> lu = ouvert->lire();
      ASSERT_TRUE(lu.ok()) << lu.faute().texte();
      EXPECT_EQ(*lu, "{\"methode\":\"x\"}");
    }
    if (remplacer) {
      ASSERT_TRUE(ouvert->deplacerFichier(pris).ok());
      EXPECT_EQ(*lireFichier(pris), "{\"methode\":\"x\"}");
    } else {
      EXPECT_FALSE(ouvert->deplacerSiLibre(pris).ok());
      EXPECT_EQ(*lireFichier(pris), "ancien");
      EXPECT_FALSE(ouvert->deplacerSiLibre(t / "om/absent/r-é.json").ok());
      ASSERT_TRUE(ouvert->deplacerSiLibre(libre).ok());
      EXPECT_EQ(*lireFichier(libre), "{\"methode\":\"x\"}");
    }
    EXPECT_FALSE(infoFichier(source)->existe);
    FichierADeplacer parti = std::move(*ouvert);
    EXPECT_TRUE(supprimerFichier(remplacer ? pris : libre).ok()) << "nothing holds it";
  }

  // A folder is never read: refused at its opening or before any read.
  auto dossier = FichierADeplacer::ouvrir(t / "om");
  EXPECT_FALSE(dossier.ok() && dossier->lire().ok());
}

// While a file is held open to be moved, others still read it, open it to move it and rename it;
// its move then takes either the file read (through its handle on Windows) or the one now under
// its name (by its path: POSIX, and Wine, which renames a handle's file by the path it was opened
// by), never both nor none; on Windows nothing replaces it while it is held. A file held elsewhere
// without sharing its deletion is read all the same and moved by its path once free.
TEST(Fichiers, FichierOuvertPartageAvecLesAutres) {
  DossierTemporaire t;
  t.dossier("om/archives");
  const std::string source = t.fichier("om/r.json", "lue");
  auto ouvert = FichierADeplacer::ouvrir(source);
  ASSERT_TRUE(ouvert.ok()) << ouvert.faute().texte();
  EXPECT_EQ(*lireFichier(source), "lue");
  auto autre = FichierADeplacer::ouvrir(source);
  ASSERT_TRUE(autre.ok()) << autre.faute().texte();
  EXPECT_EQ(*autre->lire(), "lue");
  autre = FichierADeplacer::designer(source);

  ASSERT_TRUE(deplacerFichier(source, t / "om/ecartee.json").ok());
  ASSERT_TRUE(ecrireFichier(source, "deposee").ok());
  ASSERT_TRUE(ouvert->lire().ok());
  ASSERT_TRUE(ouvert->deplacerSiLibre(t / "om/archives/r.json").ok());
  // One of the two is archived, the other stays where it was: nothing is lost.
  const std::string archivee = *lireFichier(t / "om/archives/r.json");
  ASSERT_TRUE(archivee == "lue" || archivee == "deposee") << archivee;
  const std::string restee = archivee == "lue" ? source : t / "om/ecartee.json";
  EXPECT_EQ(*lireFichier(restee), archivee == "lue" ? "deposee" : "lue");
#ifndef _WIN32
  EXPECT_EQ(archivee, "deposee") << "moved by its path";
#endif

#ifdef _WIN32
  // Held, it cannot be replaced: the request read is the one archived.
  auto encore = FichierADeplacer::ouvrir(restee);
  ASSERT_TRUE(encore.ok());
  EXPECT_FALSE(deplacerFichier(t.fichier("om/remplacante.json", "autre"), restee).ok());
  EXPECT_EQ(*encore->lire(), archivee == "lue" ? "deposee" : "lue");
#endif

  const std::string tenue = t.fichier("om/tenue.json", "x");
  auto ecriture = FichierEcriture::creer(tenue);
  ASSERT_TRUE(ecriture.ok() && ecriture->ecrire("tenue").ok());
  auto lue = FichierADeplacer::ouvrir(tenue);
  ASSERT_TRUE(lue.ok()) << lue.faute().texte();
  EXPECT_EQ(*lue->lire(), "tenue");
  ecriture->fermer();
  ASSERT_TRUE(lue->deplacerSiLibre(t / "om/archives/tenue.json").ok());
  EXPECT_EQ(*lireFichier(t / "om/archives/tenue.json"), "tenue");
}

} // namespace
} // namespace vandrake::plateforme
