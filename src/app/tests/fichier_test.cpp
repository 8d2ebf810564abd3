// One-file mode: the pipeline's responses, logs, archives and warnings.
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "app/tests/arbre.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "plateforme/tests/essai.h"

namespace vandrake::essais {
namespace {

using essai::entoureUneFois;
using nlohmann::json;

// A request that succeeds in any company created with its credentials; the raw string is split in
// two literals that the compiler joins.
const char* const collaborateur = R"({"methode":"compta.collaborateur.create",)"
                                  R"("data":{"matricule":"M001","nom":"Durand","prenom":"Marie"}})";

// Call this only on a failed answer: with a constant JSON value, operator[] requires the key to
// exist. The same holds for `message`.
std::string code(const json& reponse) {
  return reponse["erreurs"][0]["code"];
}
std::string message(const json& reponse) {
  return reponse["erreurs"][0]["message"];
}

class Fichier : public EssaiProgramme {};

// A missing path is answered, and its log, named after it, holds the result line alone and goes to
// the failed logs, in both modes that name a path; no archive folder is created beside it.
TEST_F(Fichier, UnFichierAbsentEstIntrouvableEtGardeSonJournal) {
  // No company is created, so `dossiers` itself is missing; the checks below use this to show that
  // no archive folder was made on the way.
  const std::string absent = arbre.chemin("dossiers/A/om/absent.json");
  Execution e = arbre.lancer({absent});

  EXPECT_EQ(e.statut, 1);
  json r = e.reponse();
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(code(r), "FICHIER_INTROUVABLE");
  EXPECT_TRUE(entoureUneFois(message(r), "lecture " + absent));
  EXPECT_TRUE(r["dureeMs"].is_number_integer());
  // The failed move is told once, inside the warning.
  const std::string tete = "avertissement: archivage de " + absent + " impossible (";
  // An ASSERT, because the substr below relies on both the opening text and the closing characters
  // being there.
  ASSERT_TRUE(e.erreur.starts_with(tete) && e.erreur.ends_with(")\n")) << e.erreur;
  // The move names the cleaned path, separators of the platform.
  const std::string propre = plateforme::nettoyer(absent);
  const std::string cible = plateforme::joindre(plateforme::dossierDe(propre), "archives_erreurs");
  // Keeps what lies between the parentheses: the 2 taken off is for the final ")" and the line
  // break.
  EXPECT_TRUE(entoureUneFois(e.erreur.substr(tete.size(), e.erreur.size() - tete.size() - 2),
                             "déplacement " + propre + " vers " + cible));
  EXPECT_FALSE(arbre.existe("dossiers"));
  EXPECT_EQ(arbre.noms("logs"), std::vector<std::string>{});
  std::vector<std::string> logs = arbre.noms("logs_erreurs");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_TRUE(logs[0].starts_with("absent_")) << logs[0];
  // The log equals the prefix followed by the exact standard output, line break included, so both
  // come from one text.
  EXPECT_EQ(arbre.lire("logs_erreurs/" + logs[0]), "[RESULTAT] " + e.sortie);

  // In worker mode the request arrives as one JSON line on the standard input instead of as an
  // argument.
  Execution travailleur = arbre.lancer({"--worker"}, json{{"fichier", absent}}.dump() + "\n");
  EXPECT_TRUE(contientTexte(travailleur.erreur, tete)) << travailleur.erreur;
  const std::string marque = "@@VANDRAKE@@ ";
  // Searching from the end finds the answer, whatever marked lines were printed before it.
  const std::size_t debut = travailleur.sortie.rfind(marque);
  ASSERT_NE(debut, std::string::npos) << travailleur.sortie;
  const std::string resultat = "[RESULTAT] " + travailleur.sortie.substr(debut + marque.size());
  std::vector<std::string> contenus;
  // The two log names differ only after "absent_", so the worker's log is searched for by content,
  // not by position.
  for (const std::string& nom : arbre.noms("logs_erreurs")) {
    contenus.push_back(arbre.lire("logs_erreurs/" + nom));
  }
  EXPECT_EQ(contenus.size(), 2u);
  EXPECT_TRUE(contient(contenus, resultat)) << resultat;
  EXPECT_FALSE(arbre.existe("dossiers"));
}

// A path that is not a request file (a folder, the company file, the credentials, a reserved
// name) is refused, and nothing is moved or created: every later request still finds them.
TEST_F(Fichier, CeQuiNEstPasUneDemandeNEstNiDeplaceNiJournalise) {
  arbre.creerSociete({.nom = "A"});
  // "{}" is readable as a request and would be answered METHODE_INCONNUE under an ordinary name,
  // so these two refusals come from the name alone.
  arbre.demande("A", "spc.json", "{}");
  arbre.demande("A", "A.mae.journal", "{}");
  // Taken before the first run, as the reference for the check that nothing in "om" was moved or
  // added.
  const std::vector<std::string> om = arbre.noms("dossiers/A/om");
  const struct {
    const char* chemin;
    const char* code;
  } cas[] = {
      {"dossiers", "FICHIER_INTROUVABLE"},
      {"dossiers/A", "FICHIER_INTROUVABLE"},
      {"dossiers/A/om", "FICHIER_INTROUVABLE"},
      {"dossiers/A/om/A.mae", "FICHIER_REFUSE"},
      {"dossiers/A/om/A.mae.journal", "FICHIER_REFUSE"},
      {"dossiers/A/om/spc.json", "FICHIER_REFUSE"},
      {"dossiers/A/chat/secrets.dat", "FICHIER_REFUSE"},
  };
  // Folders are answered as not found, while existing files that are not requests are refused.
  // Both messages quote the path as it was given.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.chemin);
    Execution e = arbre.lancer({c.chemin});
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(code(e.reponse()), c.code);
    EXPECT_TRUE(message(e.reponse()).find(c.chemin) != std::string::npos) << message(e.reponse());
    // No warning either: unlike for a missing file, no archiving is attempted.
    EXPECT_EQ(e.erreur, "");
  }
  Execution travailleur = arbre.lancer({"--worker"}, R"({"fichier":"dossiers"})"
                                                     "\n");
  EXPECT_TRUE(contientTexte(travailleur.sortie, "FICHIER_INTROUVABLE")) << travailleur.sortie;
  EXPECT_FALSE(arbre.existe("logs"));
  EXPECT_FALSE(arbre.existe("logs_erreurs"));
  EXPECT_EQ(arbre.noms("dossiers"), std::vector<std::string>{"A"});
  EXPECT_EQ(arbre.noms("dossiers/A"), (std::vector<std::string>{"chat", "om"}));
  EXPECT_EQ(arbre.noms("dossiers/A/om"), om);
  // An ordinary request still succeeds, which needs the company file and the credentials to be
  // intact.
  Execution apres = arbre.lancer({arbre.demande("A", "r.json", collaborateur)});
  EXPECT_EQ(apres.reponse()["ok"], true) << apres.sortie;
}

// The key that protects the credentials on Linux is never a request, under any name it is given
// (its path, a link or a second name in "om"): refused, left in place, nothing logged, so that
// every company still opens. A file that is not JSON leaves none of its bytes in an answer or a
// log.
TEST_F(Fichier, LaCleDeProtectionNEstJamaisUneDemande) {
  // An absolute path starts with a slash on Linux but with a drive on Windows, so the root of the
  // tree tells the platforms apart.
  if (!arbre.racine().starts_with('/')) {
    GTEST_SKIP() << "clé de protection des identifiants sous Linux seulement";
  }
  arbre.creerSociete({.nom = "A"});
  const std::optional<std::string> xdg = plateforme::variableEnvironnement("XDG_CONFIG_HOME");
  // An unset or empty XDG_CONFIG_HOME falls back to `.config` under HOME, which must then be set.
  // With HOME=/home/u the key is /home/u/.config/vandrake/cle-secrets.
  const std::string configuration =
      xdg && !xdg->empty()
          ? *xdg
          : plateforme::joindre(*plateforme::variableEnvironnement("HOME"), ".config");
  const std::string cle =
      plateforme::joindre(plateforme::joindre(configuration, "vandrake"), "cle-secrets");
  // This is the key of the account that runs the test, not a copy; its bytes are kept to be
  // compared after the runs.
  Resultat<std::string> octets = plateforme::lireFichier(cle);
  ASSERT_TRUE(octets && !octets->empty()) << cle;
  // A hard link is the same file under another name, with no link to follow, so comparing paths
  // can't reveal it. It needs the key and the tree on one file system; otherwise this call throws.
  std::filesystem::create_hard_link(cle, arbre.chemin("dossiers/A/om/double.json"));
  std::filesystem::create_symlink(cle, arbre.chemin("dossiers/A/om/lien.json"));
  const std::vector<std::string> om = arbre.noms("dossiers/A/om");

  std::vector<json> reponses;
  // The symbolic link is not named here; the scan below covers it, along with a second try of the
  // hard link.
  for (const std::string& chemin : {cle, std::string("dossiers/A/om/double.json")}) {
    Execution e = arbre.lancer({chemin});
    EXPECT_EQ(e.erreur, "") << chemin;
    reponses.push_back(e.reponse());
  }
  Execution travailleur = arbre.lancer({"--worker"}, json{{"fichier", cle}}.dump() + "\n");
  // After its ready line, the worker's one answer: "@@VANDRAKE@@ <json>".
  const std::size_t ligne = travailleur.sortie.rfind("@@VANDRAKE@@ ");
  ASSERT_NE(ligne, std::string::npos) << travailleur.sortie;
  // 13 is the length of the marker with its space: 2 + 8 + 2 + 1.
  reponses.push_back(json::parse(travailleur.sortie.substr(ligne + 13)));
  Execution balayage = arbre.lancer({});
  // One answer for each of the two links; the company file in the same folder is not listed.
  ASSERT_EQ(balayage.reponse().size(), 2u) << balayage.sortie;
  for (const json& b : balayage.reponse()) {
    reponses.push_back(b["reponse"]);
  }
  // Five answers: two from one-file runs, one from the worker and two from the scan.
  for (const json& r : reponses) {
    EXPECT_EQ(code(r), "FICHIER_REFUSE") << r;
    EXPECT_TRUE(contientTexte(message(r), "clé de protection")) << r;
  }
  EXPECT_EQ(*plateforme::lireFichier(cle), *octets);
  EXPECT_EQ(arbre.noms("dossiers/A/om"), om);
  // Must be checked before the next run, whose failure does create `logs_erreurs`.
  EXPECT_FALSE(arbre.existe("logs_erreurs"));

  // The escape ends at "Q", which is not a hexadecimal digit, so the content is "Kx9", one control
  // byte and "Qz".
  const std::string binaire = arbre.demande("A", "binaire.json", "Kx9\x01Qz");
  Execution illisible = arbre.lancer({binaire});
  EXPECT_EQ(code(illisible.reponse()), "JSON_INVALIDE");
  EXPECT_FALSE(contientTexte(illisible.sortie, "Kx9")) << illisible.sortie;
  for (const std::string& etape : arbre.journal("logs_erreurs", "binaire")) {
    EXPECT_FALSE(contientTexte(etape, "Kx9")) << etape;
  }
  // The credentials can still be read, so the key still works after all the refusals.
  EXPECT_EQ(arbre.lancer({arbre.demande("A", "r.json", collaborateur)}).reponse()["ok"], true);
}

// "." and ".." are taken out of the path before the company is derived from it, and a relative
// path is taken from the working folder; the texts keep the path as given.
TEST_F(Fichier, UnCheminRelatifOuAvecPointsMeneALaSociete) {
  arbre.creerSociete({.nom = "A"});
  arbre.demande("A", "a.json", collaborateur);
  arbre.demande("A", "b.json", collaborateur);
  EXPECT_EQ(arbre.lancer({"dossiers/A/om/./a.json"}).reponse()["ok"], true);
  // Nothing here creates `sous`. On Linux, opening this path as written would fail, so success
  // shows that ".." was removed from the text first.
  EXPECT_EQ(arbre.lancer({"dossiers/A/om/sous/../b.json"}).reponse()["ok"], true);
  EXPECT_EQ(arbre.noms("dossiers/A/om/archives"), (std::vector<std::string>{"a.json", "b.json"}));

  arbre.demande("A", "c.json", collaborateur);
  // Changes the working folder of the runs that follow, so it comes after the two whose paths
  // start at `dossiers`.
  arbre.travaillerDans("dossiers/A/om");
  EXPECT_EQ(arbre.lancer({"c.json"}).reponse()["ok"], true);
  Execution absent = arbre.lancer({"absent.json"});
  // The cleaned path is used for the work, but the message and the warning repeat the short name
  // that was typed.
  EXPECT_TRUE(message(absent.reponse()).starts_with("lecture absent.json: "));
  EXPECT_TRUE(absent.erreur.starts_with("avertissement: archivage de absent.json impossible ("));
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives/c.json"));
  // One log for each success, a, b and c; the log of the missing file is not among them.
  EXPECT_EQ(arbre.noms("dossiers/A/om/logs").size(), 3u);
}

TEST_F(Fichier, UnContenuQuiNEstPasUnObjetEnveloppeEstUnJsonInvalide) {
  arbre.creerSociete({.nom = "A"});
  // Two of these are well-formed JSON of the wrong shape: a list instead of an object, and a
  // number as method. The "bom" case is "{}" behind a UTF-8 byte order mark; without those three
  // bytes it would get as far as the method lookup.
  const struct {
    const char* nom;
    std::string contenu;
  } cas[] = {
      {"liste", R"([{"methode":"compta.collaborateur.create"}])"},
      {"tronque", R"({"methode":"compta.collaborateur.create","data":{)"},
      {"bom", "\xEF\xBB\xBF{}"},
      {"methode_nombre", R"({"methode":12})"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string fichier = std::string(c.nom) + ".json";
    Execution e = arbre.lancer({arbre.demande("A", fichier, c.contenu)});
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(code(e.reponse()), "JSON_INVALIDE");
    // The archived file keeps its bytes as received, byte order mark included.
    EXPECT_EQ(arbre.lire("dossiers/A/om/archives_erreurs/" + fichier), c.contenu);
    EXPECT_FALSE(arbre.existe("dossiers/A/om/" + fichier));
    // No connection was resolved: the log lies beside the executable.
    EXPECT_EQ(arbre.journal("logs_erreurs", c.nom).size(), 1u);
  }
}

TEST_F(Fichier, UnObjetVideOuvreLaConnexionPuisLaMethodeEstInconnue) {
  arbre.creerSociete({.nom = "A"});
  // A missing `methode` is read as an empty name, not as invalid JSON. The connection is opened
  // before the method is looked up, so the log goes to the company's folder.
  Execution e = arbre.lancer({arbre.demande("A", "vide.json", "{}")});

  EXPECT_EQ(e.statut, 1);
  EXPECT_EQ(code(e.reponse()), "METHODE_INCONNUE");
  EXPECT_EQ(message(e.reponse()), R"(méthode "" non supportée (voir docs/METHODES.md))");
  std::vector<std::string> lignes = arbre.journal("dossiers/A/om/logs_erreurs", "vide");
  ASSERT_EQ(lignes.size(), 5u);
  // The last line is left out because the result holds a duration that varies. The first expected
  // line spells out the version and build date, so it must change with them.
  EXPECT_EQ(std::vector(lignes.begin(), lignes.end() - 1),
            (std::vector<std::string>{"Vandrake 1.2.18 (build 2026-11-09)", "Méthode demandée: ",
                                      "Connexion Sage (mode=mae)", "Connexion Sage établie"}));
  EXPECT_TRUE(lignes.back().starts_with("[RESULTAT] {\"ok\":false")) << lignes.back();
}

TEST_F(Fichier, SansIdentifiantsLaConnexionEstInconnueEtLeJournalBesideLExecutable) {
  arbre.creerSociete({.nom = "A", .identifiants = false});
  Execution e = arbre.lancer({arbre.demande("A", "sans.json", collaborateur)});

  EXPECT_EQ(e.statut, 1);
  EXPECT_EQ(code(e.reponse()), "CONNEXION_INCONNUE");
  // Builds the expected path from the cleaned "om" folder: up to its parent, then down to `chat`,
  // which gives `dossiers/A/chat/secrets.dat` with the platform's separators.
  const std::string secrets = plateforme::joindre(
      plateforme::joindre(
          plateforme::dossierDe(plateforme::nettoyer(arbre.chemin("dossiers/A/om"))), "chat"),
      "secrets.dat");
  EXPECT_TRUE(entoureUneFois(message(e.reponse()),
                             "identifiants Sage introuvables (configurez-les via zerkachat, "
                             "bouton Paramètres) : lecture " +
                                 secrets));
  // The log holds the result line alone and stays beside the program, since no company was
  // resolved. The request is still archived beside its own folder, as that needs only its path.
  EXPECT_EQ(arbre.journal("logs_erreurs", "sans").size(), 1u);
  EXPECT_FALSE(arbre.existe("dossiers/A/om/logs"));
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives_erreurs/sans.json"));
}

TEST_F(Fichier, EnModeMaeLesJournauxEtArchivesSuiventLIssue) {
  arbre.creerSociete({.nom = "A"});
  Execution succes = arbre.lancer({arbre.demande("A", "bon.json", collaborateur)});
  // The method is known but its data is empty, so the failure comes after the connection is
  // established.
  Execution echec = arbre.lancer({arbre.demande(
      "A", "mauvais.json", R"({"methode":"compta.collaborateur.create","data":{}})")});

  EXPECT_EQ(succes.statut, 0);
  EXPECT_EQ(succes.reponse()["ok"], true);
  EXPECT_EQ(echec.statut, 1);
  EXPECT_EQ(arbre.noms("dossiers/A/om/archives"), std::vector<std::string>{"bon.json"});
  EXPECT_EQ(arbre.noms("dossiers/A/om/archives_erreurs"), std::vector<std::string>{"mauvais.json"});
  EXPECT_EQ(arbre.journal("dossiers/A/om/logs", "bon").size(), 7u);
  // One line more than for an unknown method, which stops at 5, and one fewer than for the
  // success.
  EXPECT_EQ(arbre.journal("dossiers/A/om/logs_erreurs", "mauvais").size(), 6u);
  // Only the successful log is here: the failed one does not stay in `logs`.
  EXPECT_EQ(arbre.noms("dossiers/A/om/logs").size(), 1u);
  EXPECT_FALSE(arbre.existe("logs"));
  EXPECT_EQ(succes.erreur, "");
  EXPECT_EQ(echec.erreur, "");
}

TEST_F(Fichier, UneSocieteEtUneDemandeAuxNomsAccentuesSontTraiteesEtArchivees) {
  // The name has a space and characters of two bytes in UTF-8. It must come through the argument,
  // the folders, the archive and the log unchanged.
  arbre.creerSociete({.nom = "Société Générale"});
  Execution e = arbre.lancer({arbre.demande("Société Générale", "commande-é.json", collaborateur)});

  EXPECT_EQ(e.statut, 0) << e.sortie << e.erreur;
  EXPECT_EQ(e.reponse()["ok"], true);
  EXPECT_EQ(arbre.noms("dossiers/Société Générale/om/archives"),
            std::vector<std::string>{"commande-é.json"});
  std::vector<std::string> lignes =
      arbre.journal("dossiers/Société Générale/om/logs", "commande-é");
  EXPECT_TRUE(contient(lignes, "Connexion Sage établie"));
  EXPECT_EQ(e.erreur, "");
}

TEST_F(Fichier, UnJournalImpossibleACreerNEmpechePasLaDemande) {
  arbre.creerSociete({.nom = "A"});
  // A file where the log folder should be.
  arbre.ecrire("dossiers/A/om/logs", "");
  // A success and a failure are both tried, because a failure would also have its log sent to the
  // failed logs.
  const struct {
    const char* fichier;
    const char* contenu;
    int statut;
    const char* archive;
  } cas[] = {
      {"bon.json", collaborateur, 0, "archives"},
      {"vide.json", "{}", 1, "archives_erreurs"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.fichier);
    Execution e = arbre.lancer({arbre.demande("A", c.fichier, c.contenu)});
    EXPECT_EQ(e.statut, c.statut);
    EXPECT_TRUE(e.reponse().is_object());
    EXPECT_TRUE(e.erreur.starts_with("avertissement: log désactivé (")) << e.erreur;
    // Without a log there is nothing to move, so the failure gives no second warning and, as
    // checked at the end, no `logs_erreurs` folder.
    EXPECT_FALSE(contientTexte(e.erreur, "déplacement du log")) << e.erreur;
    EXPECT_TRUE(arbre.existe("dossiers/A/om/" + std::string(c.archive) + "/" + c.fichier));
  }
  EXPECT_FALSE(arbre.existe("dossiers/A/om/logs_erreurs"));
}

TEST_F(Fichier, UneConnexionSageRefuseeEstArchiveeEnErreur) {
  // The credentials are found but hold a password the company does not accept, so the code is
  // CONNEXION_SAGE and not CONNEXION_INCONNUE.
  arbre.creerSociete({.nom = "A", .motDePasseStocke = "Faux-Mdp-5522"});
  Execution e = arbre.lancer({arbre.demande("A", "refus.json", collaborateur)});

  EXPECT_EQ(e.statut, 1);
  json r = e.reponse();
  EXPECT_EQ(code(r), "CONNEXION_SAGE");
  EXPECT_TRUE(message(r).starts_with("ouverture connexion Compta: Open(): ")) << message(r);
  EXPECT_TRUE(r["dureeMs"].is_number_integer());
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives_erreurs/refus.json"));
  std::vector<std::string> lignes = arbre.journal("dossiers/A/om/logs_erreurs", "refus");
  // One line fewer than for an unknown method: the attempt is logged, but not an established
  // connection. The log is in the company's folder, since the connection was resolved before it
  // was refused.
  ASSERT_EQ(lignes.size(), 4u);
  EXPECT_EQ(lignes[2], "Connexion Sage (mode=mae)");
}

TEST_F(Fichier, LeModeTravailleurNeSeReconnaitQueSousSaFormeExacte) {
  // With a capital letter the argument is taken as a file path, so the program runs in one-file
  // mode and answers that no such file exists, instead of waiting for requests on its input.
  Execution e = arbre.lancer({"--Worker"});
  EXPECT_EQ(e.statut, 1);
  EXPECT_EQ(code(e.reponse()), "FICHIER_INTROUVABLE");
  EXPECT_TRUE(contientTexte(message(e.reponse()), "--Worker")) << e.sortie;
}

} // namespace
} // namespace vandrake::essais
