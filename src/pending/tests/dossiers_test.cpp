/*
 * Checks how request folders are scanned and how the connection of a company is found, on real
 * files in temporary folders. The scan tests look at order, reading by lots, entries that are no
 * regular file, and failures. The others follow the search for a company file, what is kept of it
 * between calls, and the choice between "spc.json" and that file once the credentials are read.
 * Several tests change the folder between two calls in the same process, so the order of their
 * steps is part of what they check.
 */
#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "pending/pending.h"
#include "plateforme/chemins.h"
#include "plateforme/tests/essai.h"
#include "secrets/secrets.h"

namespace vandrake::pending {
namespace {

using essai::DossierTemporaire;
using essai::entoureUneFois;
using plateforme::joindre;

constexpr std::string_view messageIdentifiants =
    "identifiants Sage introuvables (configurez-les via zerkachat, bouton Paramètres) : ";

// Returns nothing because a fatal gtest assertion needs a void function; a failure here ends this
// helper but not the test that called it.
void enregistrerIdentifiants(const DossierTemporaire& t, std::string_view societe) {
  const Statut s =
      secrets::Enregistrer(t / fmt::format("{}/chat/secrets.dat", societe), {"Gérant", "mdp"});
  ASSERT_TRUE(s.ok()) << s.faute().texte();
}

// What a scan gives, in order.
struct Trouve {
  std::vector<std::string> demandes;
  std::vector<std::string> ignorees;
};

// Collects a whole scan whose requests all succeed. When the scan fails, its failure is returned
// and what was collected is dropped.
Resultat<Trouve> balayer(std::string_view racine, std::size_t lot = lotBalayage) {
  Trouve trouve;
  Statut balaye = Balayer(
      racine,
      [&](const std::string& chemin) {
        trouve.demandes.push_back(chemin);
        return Statut();
      },
      [&](const std::string& chemin) { trouve.ignorees.push_back(chemin); }, lot);
  if (!balaye) {
    return balaye.faute();
  }
  return trouve;
}

// Order is by bytes, so "B.json" (0x42) comes before "a.JSON" (0x61). Extensions and reserved
// names match whatever their case, and files outside the "om" folder itself are not given.
TEST(Balayer, SocietesPuisRequetesParOrdreDesOctets) {
  DossierTemporaire t;
  for (std::string_view f :
       {"A/om/a.JSON", "A/om/B.json", "A/om/SPC.JSON", "A/om/Conso.json", "A/om/EBP.json",
        "A/om/connecteur.json", "A/om/notes.txt", "A/om/commande", "A/om/archives/vieux.json",
        "A/chat/secrets.json", "Société Générale/om/commande-é.json", "C/om/z.json",
        "orphelin.json"}) {
    t.fichier(fmt::format("dossiers/{}", f));
  }
  // A folder named like a request is reported as ignored, while company B, having no "om" folder,
  // gives nothing and no failure.
  t.dossier("dossiers/A/om/x.json");
  t.dossier("dossiers/B");

  // A reserved name is no request name, so this folder is not even reported as ignored.
  t.dossier("dossiers/C/om/spc.json");

  const std::vector<std::string> attendu = {t / "dossiers/A/om/B.json", t / "dossiers/A/om/a.JSON",
                                            t / "dossiers/C/om/z.json",
                                            t / "dossiers/Société Générale/om/commande-é.json"};
  // Read by lots or at once, the same order.
  for (std::size_t lot : {std::size_t{1}, std::size_t{2}, lotBalayage}) {
    SCOPED_TRACE(lot);
    auto requetes = balayer(t / "dossiers", lot);
    ASSERT_TRUE(requetes.ok()) << requetes.faute().texte();
    EXPECT_EQ(requetes->demandes, attendu);
    EXPECT_EQ(requetes->ignorees, std::vector<std::string>{t / "dossiers/A/om/x.json"});
  }
}

// A folder read by lots gives each name once, in order, whether its request was moved away or
// left; a file dropped during the scan is given when its name comes after the last one given and
// not after the greatest one found at first, and waits for the next scan otherwise.
TEST(Balayer, UnDossierSeLitParLotsSansRienDonnerDeuxFois) {
  // With lots of 3 the readings give r01 to r03, then r03a to r05, then r05b to r07, then r08 and
  // r09. The folder r05b is told before r06 and r07 because the ignored entries of a lot come
  // first.
  DossierTemporaire t;
  for (int i = 1; i <= 9; ++i) {
    t.fichier(fmt::format("dossiers/A/om/r0{}.json", i));
  }
  t.dossier("dossiers/A/om/r05b.json");
  std::vector<std::string> donnees;
  Statut balaye = Balayer(
      t / "dossiers",
      [&](const std::string& chemin) {
        donnees.push_back(plateforme::nomDe(chemin));
        if (donnees.back() == "r02.json") {
          // Dropped while r02 is handled, when r09 is the greatest name found: r00 comes before
          // the last name given and r10 after r09, so both wait; r03a falls between and is given.
          for (std::string_view nouveau : {"r00.json", "r03a.json", "r10.json"}) {
            t.fichier(fmt::format("dossiers/A/om/{}", nouveau));
          }
        }
        // Every second entry is archived during the scan (r02, r03a, r05, r06, r08), so names
        // vanish from the folder between readings without others being skipped.
        return donnees.size() % 2 == 0 ? Archiver(chemin) : Statut();
      },
      [&](const std::string& chemin) { donnees.push_back("ignorée " + plateforme::nomDe(chemin)); },
      3);
  ASSERT_TRUE(balaye.ok()) << balaye.faute().texte();
  EXPECT_EQ(donnees, (std::vector<std::string>{"r01.json", "r02.json", "r03.json", "r03a.json",
                                               "r04.json", "r05.json", "ignorée r05b.json",
                                               "r06.json", "r07.json", "r08.json", "r09.json"}));

  // The next scan gives what is left, and stops at the first failure.
  donnees.clear();
  // r00 was left waiting by the first scan and r01 was not archived. The failure at the second
  // request ends the scan and is returned unchanged.
  balaye = Balayer(
      t / "dossiers",
      [&](const std::string& chemin) {
        donnees.push_back(plateforme::nomDe(chemin));
        return donnees.size() == 2 ? Statut(Faute("sortie fermée")) : Statut();
      },
      [](const std::string&) {}, 2);
  ASSERT_FALSE(balaye.ok());
  EXPECT_EQ(balaye.faute().texte(), "sortie fermée");
  EXPECT_EQ(donnees, (std::vector<std::string>{"r00.json", "r01.json"}));
}

#ifndef _WIN32
// Named like a request but no regular file, links followed: listed apart, to be reported; a
// dangling link (nothing to read, nothing that stays) is neither.
TEST(Balayer, CeQuiNEstPasUnFichierOrdinaireEstMisAPart) {
  // The pipe, the link to a folder and the link to a device are ignored entries. The link to
  // "vraie.txt" is a request: its own name counts, and its target is a regular file.
  DossierTemporaire t;
  const std::string om = t.dossier("dossiers/A/om");
  ASSERT_EQ(::mkfifo(joindre(om, "tube.json").c_str(), 0600), 0);
  const std::string sousDossier = t.dossier("sous");
  std::filesystem::create_directory_symlink(sousDossier, joindre(om, "lien-dossier.json"));
  std::filesystem::create_symlink("/dev/null", joindre(om, "peripherique.json"));
  std::filesystem::create_symlink(t / "absent", joindre(om, "pendant.json"));
  std::filesystem::create_symlink(t.fichier("vraie.txt"), joindre(om, "lien.json"));

  auto balayage = balayer(t / "dossiers");
  ASSERT_TRUE(balayage.ok()) << balayage.faute().texte();
  EXPECT_EQ(balayage->demandes, std::vector<std::string>{joindre(om, "lien.json")});
  EXPECT_EQ(balayage->ignorees,
            (std::vector<std::string>{joindre(om, "lien-dossier.json"),
                                      joindre(om, "peripherique.json"), joindre(om, "tube.json")}));
}
#endif

TEST(Balayer, RacineAbsenteVideRacineIllisibleEnEchec) {
  DossierTemporaire t;
  auto absente = balayer(t / "dossiers");
  ASSERT_TRUE(absente.ok()) << absente.faute().texte();
  EXPECT_TRUE(absente->demandes.empty() && absente->ignorees.empty());

  // The root exists but is a regular file, so unlike a missing root it cannot be read as a folder.
  const std::string fichier = t.fichier("dossiers.txt");
  auto illisible = balayer(fichier);
  ASSERT_FALSE(illisible.ok());
  EXPECT_TRUE(entoureUneFois(illisible.faute().texte(), fmt::format("lecture {}", fichier)));
}

// The first ".mae" wins even over a later ".gcm", in any case of letters. Among ".gcm" files the
// last in byte order wins: "a.gcm" comes after "C.GCM" because capitals sort first.
TEST(TrouverDossier, MaePrefereSinonDernierGcm) {
  struct Cas {
    std::vector<std::string_view> fichiers;
    std::string_view attendu;
  };
  for (const Cas& c : {
           Cas{{"b.mae", "a.gcm", "c.gcm", "d.mae"}, "b.mae"},
           Cas{{"a.gcm", "c.gcm"}, "c.gcm"},
           Cas{{"a.gcm", "C.GCM"}, "a.gcm"},
           Cas{{"z.gcm", "Y.MAE"}, "Y.MAE"},
       }) {
    DossierTemporaire t;
    for (std::string_view f : c.fichiers) {
      t.fichier(fmt::format("om/{}", f));
    }
    // A folder that would sort first as "a.mae": it must not be taken for a company file.
    t.dossier("om/a.mae");
    auto dossier = TrouverDossier(t / "om");
    ASSERT_TRUE(dossier.ok()) << dossier.faute().texte();
    // The mode is "mae" for a ".gcm" file too.
    EXPECT_EQ(dossier->mode, "mae");
    EXPECT_EQ(dossier->chemin, t / fmt::format("om/{}", c.attendu));
  }
}

TEST(TrouverDossier, EchecsSansFichierOuSansDossier) {
  DossierTemporaire t;
  const std::string om = t.dossier("om");
  // A "spc.json" does not count as a company file, so the folder is still without one.
  t.fichier("om/spc.json");
  auto aucun = TrouverDossier(om);
  ASSERT_FALSE(aucun.ok());
  EXPECT_EQ(aucun.faute().texte(),
            fmt::format("aucun fichier dossier (.mae/.gcm) trouvé dans {}", om));

  auto absent = TrouverDossier(t / "absent");
  ASSERT_FALSE(absent.ok());
  EXPECT_TRUE(entoureUneFois(absent.faute().texte(), fmt::format("lecture {}", t / "absent")));
}

// Kept for the folder between requests, found again when something else changes the folder;
// this process's own moves out of it keep what was found.
TEST(DossierRetenu, GardeTantQueLeDossierNeChangePasDAilleurs) {
  DossierTemporaire t;
  const std::string om = t.dossier("om");
  t.fichier("om/b.gcm");
  t.fichier("om/r1.json");
  // Gives an empty name on failure, so the comparison by the caller fails too instead of reading a
  // missing result.
  auto trouve = [&] {
    auto d = DossierRetenu(om);
    EXPECT_TRUE(d.ok()) << d.faute().texte();
    return d.ok() ? plateforme::nomDe(d->chemin) : std::string();
  };
  EXPECT_EQ(trouve(), "b.gcm");
  // A ".mae" appears and wins over the ".gcm" kept so far, which shows that the folder was
  // searched again.
  t.fichier("om/c.mae");
  EXPECT_EQ(trouve(), "c.mae");
  // The process's own move changes the folder as well, by taking r1 out and creating "archives";
  // the answer must stay the same.
  ASSERT_TRUE(Archiver(t / "om/r1.json").ok());
  EXPECT_EQ(trouve(), "c.mae");
  std::filesystem::remove(std::filesystem::path(t / "om/c.mae"));
  EXPECT_EQ(trouve(), "b.gcm");
  // With no company file left, the search fails rather than giving the one kept before.
  std::filesystem::remove(std::filesystem::path(t / "om/b.gcm"));
  EXPECT_FALSE(DossierRetenu(om).ok());
}

// A folder replaced under the same path, removed or moved aside, is searched again: what was
// found in the one before is not kept for it.
TEST(DossierRetenu, UnDossierRemplaceSousLeMemeCheminEstRelu) {
  // Both ways to lose the folder are tried: moved aside, where the old "a.mae" still exists
  // elsewhere, and removed with its content.
  for (const bool renomme : {false, true}) {
    DossierTemporaire t;
    const std::string om = t.dossier("om");
    t.fichier("om/a.mae");
    auto d = DossierRetenu(om);
    ASSERT_TRUE(d.ok()) << d.faute().texte();
    EXPECT_EQ(plateforme::nomDe(d->chemin), "a.mae");
    const std::filesystem::path ancien(t / "om");
    if (renomme) {
      std::filesystem::rename(ancien, std::filesystem::path(t / "ancien"));
    } else {
      std::filesystem::remove_all(ancien);
    }
    // Creates "om" anew with just a ".gcm". An answer kept from the old folder would show as
    // "a.mae".
    t.fichier("om/b.gcm");
    d = DossierRetenu(om);
    ASSERT_TRUE(d.ok()) << d.faute().texte();
    EXPECT_EQ(plateforme::nomDe(d->chemin), "b.gcm") << (renomme ? "renommé" : "supprimé");
  }
}

TEST(ResoudreConnexion, SpcUtilisableGagneSurLeFichierDossier) {
  DossierTemporaire t;
  enregistrerIdentifiants(t, "soc");
  t.fichier("soc/om/BIJOU.mae");
  // The key "SERVEURSQL" is matched whatever its case and the unknown "x" is passed over. The
  // single "baseSQL" fills both `baseCompta` and `baseGescom`, and no company file path is set
  // although "BIJOU.mae" is there.
  t.fichier("soc/om/spc.json",
            R"({"companyName":"Bijou","SERVEURSQL":"srv\\sage","baseSQL":"BIJOU","x":1})");

  auto connexion = ResoudreConnexion(t / "soc/om");
  ASSERT_TRUE(connexion.ok()) << connexion.faute().texte();
  model::Connexion attendu;
  attendu.mode = "server";
  attendu.serveur = "srv\\sage";
  attendu.baseCompta = attendu.baseGescom = "BIJOU";
  attendu.companyName = "Bijou";
  attendu.login = "Gérant";
  attendu.motDePasse = "mdp";
  EXPECT_EQ(*connexion, attendu);
}

TEST(ResoudreConnexion, SpcInutilisableDonneLeFichierDossier) {
  // Three ways to be unusable: a missing field, text that is no JSON, and an empty field. Each
  // must lead to the company file without a failure, and leave no server or company name behind
  // from the partly filled "spc.json".
  for (std::string_view spc : {R"({"serveurSQL":"srv","baseSQL":"B"})", "pas du json",
                               R"({"companyName":"C","serveurSQL":"srv","baseSQL":""})"}) {
    DossierTemporaire t;
    enregistrerIdentifiants(t, "soc");
    t.fichier("soc/om/BIJOU.gcm");
    t.fichier("soc/om/spc.json", spc);
    EXPECT_FALSE(lireMetaSPC(t / "soc/om").utilisable) << spc;

    auto connexion = ResoudreConnexion(t / "soc/om");
    ASSERT_TRUE(connexion.ok()) << connexion.faute().texte();
    EXPECT_EQ(connexion->mode, "mae");
    EXPECT_EQ(connexion->mae, t / "soc/om/BIJOU.gcm");
    EXPECT_EQ(connexion->serveur, "");
    EXPECT_EQ(connexion->companyName, "");
    EXPECT_EQ(connexion->login, "Gérant");
  }
}

TEST(ResoudreConnexion, IdentifiantsLusAvantTout) {
  DossierTemporaire t;
  t.fichier("soc/om/BIJOU.mae");
  t.fichier("soc/om/spc.json", R"({"companyName":"B","serveurSQL":"s","baseSQL":"b"})");
  // Both "spc.json" and the company file would do, so the failure shows that credentials are
  // needed first.
  auto sansIdentifiants = ResoudreConnexion(t / "soc/om");
  ASSERT_FALSE(sansIdentifiants.ok());
  EXPECT_TRUE(
      entoureUneFois(sansIdentifiants.faute().texte(),
                     fmt::format("{}lecture {}", messageIdentifiants, t / "soc/chat/secrets.dat")));

  // The reverse case: credentials are there but neither "spc.json" nor a company file is, and the
  // failure is that of the company file search.
  enregistrerIdentifiants(t, "autre");
  auto sansDossier = ResoudreConnexion(t.dossier("autre/om"));
  ASSERT_FALSE(sansDossier.ok());
  EXPECT_EQ(sansDossier.faute().texte(),
            fmt::format("aucun fichier dossier (.mae/.gcm) trouvé dans {}", t / "autre/om"));
}

// A folder without "spc.json" is not looked at for one again until the folder changes; one that
// is there is read each time, its content being able to change in place.
TEST(ResoudreConnexion, SpcAbsentGardeTantQueLeDossierNeChangePas) {
  DossierTemporaire t;
  enregistrerIdentifiants(t, "soc");
  t.fichier("soc/om/BIJOU.mae");
  // Joins mode and company name, so that one comparison tells which source was used and which
  // content of "spc.json" was read.
  auto mode = [&] {
    auto c = ResoudreConnexion(t / "soc/om");
    EXPECT_TRUE(c.ok()) << c.faute().texte();
    return c.ok() ? c->mode + ":" + c->companyName : std::string();
  };
  EXPECT_EQ(mode(), "mae:");
  // The second call may rely on the absence noted by the first; the file created next must end
  // that.
  EXPECT_EQ(mode(), "mae:");
  t.fichier("soc/om/spc.json", R"({"companyName":"B","serveurSQL":"s","baseSQL":"b"})");
  EXPECT_EQ(mode(), "server:B");
  // The new content has the same length as the old one and differs by one letter of the company
  // name, so the size cannot reveal the change.
  t.fichier("soc/om/spc.json", R"({"companyName":"C","serveurSQL":"s","baseSQL":"b"})");
  EXPECT_EQ(mode(), "server:C");
  std::filesystem::remove(std::filesystem::path(t / "soc/om/spc.json"));
  EXPECT_EQ(mode(), "mae:");
}

// The working folder stands for both the request folder and its parent.
TEST(ResoudreConnexion, NomSeulResoluDansLeDossierDeTravail) {
  DossierTemporaire t;
  // With "." as the company, the credentials go into "chat" directly under the temporary folder,
  // which is the working folder during the calls below.
  enregistrerIdentifiants(t, ".");
  t.fichier("BIJOU.mae");
  t.fichier("commande.json", "{}");
  const std::filesystem::path ancien = std::filesystem::current_path();
  // Built from a `std::u8string` so that the path is taken as UTF-8 on every platform, not in the
  // system's narrow encoding.
  std::filesystem::current_path(
      std::filesystem::path(std::u8string(t.chemin().begin(), t.chemin().end())));

  const std::string dossier = plateforme::dossierDe("commande.json");
  auto connexion = ResoudreConnexion(dossier);
  const Statut archive = Archiver("commande.json");
  // Restored before the assertions: a fatal one leaves the test at once, and the process would
  // otherwise stay in the temporary folder.
  std::filesystem::current_path(ancien);

  ASSERT_TRUE(connexion.ok()) << connexion.faute().texte();
  // The company file is named relative to ".", not by an absolute path.
  EXPECT_EQ(connexion->mae, joindre(".", "BIJOU.mae"));
  ASSERT_TRUE(archive.ok()) << archive.faute().texte();
  EXPECT_TRUE(plateforme::lireFichier(t / "archives/commande.json").ok());
}

} // namespace
} // namespace vandrake::pending
