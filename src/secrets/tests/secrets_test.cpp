/*
 * Exercises the credentials file from both ends: through the library's save and load functions,
 * and by running the command-line tool as a child process, then reading its file back with
 * Charger. Every test works in its own temporary folder. Besides the values, the tests check that
 * the password appears neither in the stored bytes nor in failure texts.
 */
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "plateforme/tests/essai.h"
#include "secrets/secrets.h"

namespace vandrake::secrets {
namespace {

using essai::contient;
using essai::DossierTemporaire;
using essai::entoureUneFois;

// Holds a non-ASCII letter, so a round trip also covers the text encoding. The same text is
// searched for in files and messages to detect a leak.
constexpr std::string_view motDePasse = "s3cr3t-é";

// ASSERT macros need a void function, so a failure here is recorded by EXPECT and the caller goes
// on with an empty text.
std::string proteges(std::string_view clair) {
  auto p = proteger(clair);
  EXPECT_TRUE(p.ok()) << p.faute().texte();
  return p.ok() ? *p : std::string();
}

TEST(Secrets, EnregistrerPuisCharger) {
  DossierTemporaire t;
  // None of these folders exists yet: Enregistrer has to create the whole chain, accents and space
  // included.
  const std::string chemin = t / "dossiers/Société Générale/chat/secrets.dat";
  ASSERT_TRUE(Enregistrer(chemin, {"Gérant", std::string(motDePasse)}).ok());

  auto identifiants = Charger(chemin);
  ASSERT_TRUE(identifiants.ok()) << identifiants.faute().texte();
  EXPECT_EQ(identifiants->login, "Gérant");
  EXPECT_EQ(identifiants->motDePasse, motDePasse);
  EXPECT_FALSE(contient(*plateforme::lireFichier(chemin), motDePasse));
}

TEST(Secrets, CleManquanteDonneUnTexteVide) {
  DossierTemporaire t;
  // Two rules in one file: the key "LOGIN" fills login, so case does not matter, and the missing
  // password is not an error.
  auto identifiants = Charger(t.fichier("secrets.dat", proteges(R"({"LOGIN":"u"})")));
  ASSERT_TRUE(identifiants.ok()) << identifiants.faute().texte();
  EXPECT_EQ(identifiants->login, "u");
  EXPECT_EQ(identifiants->motDePasse, "");
}

// Each file is built to fail at one given step. Empty or unsealed content stops at unsealing,
// while properly sealed content that is truncated, or has a number for the password, gets as far
// as decoding. The text must start with that step and the path.
TEST(Secrets, ChaqueEtapeASonTexteSansJamaisLeContenu) {
  DossierTemporaire t;
  // The doubled brace is an escape that yields a single one. The result ends right after the
  // password, with no closing quote or brace, so a decoder that quoted its input would reveal it.
  const std::string tronque = fmt::format(R"({{"login":"u","motDePasse":"{})", motDePasse);
  struct Cas {
    std::string nom, contenu, etape;
  };
  for (const Cas& c : {
           Cas{"vide.dat", "", "déchiffrement"},
           Cas{"clair.dat", tronque, "déchiffrement"},
           Cas{"tronque.dat", proteges(tronque), "décodage"},
           Cas{"nombre.dat", proteges(R"({"motDePasse":12345})"), "décodage"},
       }) {
    const std::string chemin = t.fichier(c.nom, c.contenu);
    auto identifiants = Charger(chemin);
    ASSERT_FALSE(identifiants.ok()) << c.nom;
    const std::string& texte = identifiants.faute().texte();
    EXPECT_TRUE(texte.starts_with(fmt::format("{} {}: ", c.etape, chemin))) << texte;
    EXPECT_FALSE(contient(texte, motDePasse));
    EXPECT_FALSE(contient(texte, "12345"));
  }

  // A missing file fails one step earlier, at reading, and the path must not be wrapped twice.
  const std::string absent = t / "absent.dat";
  auto identifiants = Charger(absent);
  ASSERT_FALSE(identifiants.ok());
  EXPECT_TRUE(entoureUneFois(identifiants.faute().texte(), fmt::format("lecture {}", absent)));
}

// The code stays -1 when the tool could not be run, which differs from its own exit codes 0 and 1.
struct Sortie {
  int code = -1;
  std::string erreur;
};

// Runs the tool with `entree` on its standard input.
Sortie lancerOutil(const DossierTemporaire& t, std::string_view cible, std::string_view entree) {
  const plateforme::Redirections flux{t.fichier("entree.json", entree), "", t / "erreur.txt"};
  auto code = plateforme::executer({VANDRAKE_OUTIL_SECRETS, std::string(cible)}, flux);
  EXPECT_TRUE(code.ok()) << code.faute().texte();
  auto erreur = plateforme::lireFichier(flux.erreur);
  return {code.ok() ? *code : -1, erreur.ok() ? *erreur : std::string()};
}

// What is kept for the process is the file as it stands: a rewrite is read again, a file written
// just now is not kept (a second write within one tick of the file clock keeps its stamp), and a
// failure is not kept either.
TEST(Secrets, ChargerRetenuSuitLeFichier) {
  namespace fs = std::filesystem;
  DossierTemporaire t;
  const std::string chemin = t / "secrets.dat";
  // Dates in the past make the file old enough to be kept; with the current time ChargerRetenu
  // would read it again at each call and the test would prove nothing about stale entries.
  const auto ilYA = [](int secondes) {
    return fs::file_time_type::clock::now() - std::chrono::seconds(secondes);
  };
  // Rewritten in place: same file, and the same size for passwords of one length.
  const auto ecrire = [&](std::string_view mdp, fs::file_time_type date) {
    ASSERT_TRUE(plateforme::ecrireFichier(
        chemin, proteges(fmt::format(R"({{"login":"u","motDePasse":"{}"}})", mdp))));
    fs::last_write_time(chemin, date);
  };
  // Gives the password or the failure text, so one helper serves both kinds of check.
  const auto charge = [&] {
    auto identifiants = ChargerRetenu(chemin);
    return identifiants ? identifiants->motDePasse : identifiants.faute().texte();
  };

  // The file does not exist yet. If this failure were kept, the load after the first write would
  // return it instead of "mdp-un".
  EXPECT_TRUE(charge().starts_with("lecture ")) << charge();
  ecrire("mdp-un", ilYA(10));
  EXPECT_EQ(charge(), "mdp-un");
  // Both passwords have six characters and the file is rewritten in place, so the date, moved from
  // ten to five seconds ago, is what reveals the change.
  ecrire("mdp-de", ilYA(5));
  EXPECT_EQ(charge(), "mdp-de");

  // Written just now, then rewritten within the same tick (its stamp put back as it was read).
  ASSERT_TRUE(
      plateforme::ecrireFichier(chemin, proteges(R"({"login":"u","motDePasse":"mdp-tr"})")));
  // The stamp is saved so that the next write can put it back. Size, date and identity then match
  // those of the "mdp-tr" file, and "mdp-qu" is returned only if the load in between kept nothing.
  const fs::file_time_type ecrit = fs::last_write_time(chemin);
  EXPECT_EQ(charge(), "mdp-tr");
  ecrire("mdp-qu", ecrit);
  EXPECT_EQ(charge(), "mdp-qu");
}

TEST(OutilSecrets, EcritCeQueChargerRelit) {
  DossierTemporaire t;
  const std::string cible = t / "Société Générale/chat/secrets.dat";
  const Sortie s =
      lancerOutil(t, cible, fmt::format(R"({{"login":"Gérant","motDePasse":"{}"}})", motDePasse));
  ASSERT_EQ(s.code, 0) << s.erreur;
  EXPECT_FALSE(contient(s.erreur, motDePasse));

  auto identifiants = Charger(cible);
  ASSERT_TRUE(identifiants.ok()) << identifiants.faute().texte();
  EXPECT_EQ(identifiants->login, "Gérant");
  EXPECT_EQ(identifiants->motDePasse, motDePasse);
}

TEST(OutilSecrets, RefuseUneEntreeInvalideSansLaMontrer) {
  DossierTemporaire t;
  const std::string cible = t / "chat/secrets.dat";
  // The first input is cut inside the password; the second is well-formed JSON but an array, not
  // an object. Both must be refused before anything is written, hence the check that the target
  // cannot be read.
  for (const std::string& entree :
       {fmt::format(R"({{"login":"u","motDePasse":"{})", motDePasse), std::string("[1]")}) {
    const Sortie s = lancerOutil(t, cible, entree);
    EXPECT_EQ(s.code, 1) << entree;
    EXPECT_TRUE(s.erreur.starts_with("vandrake-secrets: ")) << s.erreur;
    EXPECT_FALSE(contient(s.erreur, motDePasse));
    EXPECT_FALSE(plateforme::lireFichier(cible).ok());
  }
  EXPECT_EQ(lancerOutil(t, "", "{}").code, 1);
}

} // namespace
} // namespace vandrake::secrets
