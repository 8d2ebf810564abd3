/*
 * Checks the JSON form of the model records in both directions: answers and worker lines are
 * written and compared as exact text, and requests, credentials and company settings are read from
 * literal JSON. The expected strings fix key order, omitted fields and escaping, so a change to
 * any of these in a record's field list shows up here.
 */
#include <gtest/gtest.h>

#include "model/connexion.h"
#include "model/dossiers.h"
#include "model/reponse.h"
#include "model/requete.h"
#include "model/travailleur.h"

namespace vandrake::model {
namespace {

// A failed write is reported with its own message, then the empty string lets the test go on to
// its comparison.
std::string ecrit(const auto& valeur) {
  Resultat<std::string> texte = json::ecrire(valeur);
  EXPECT_TRUE(texte.ok()) << texte.faute().texte();
  return texte.ok() ? *texte : "";
}

TEST(Reponse, Succes) {
  Reponse r{.ok = true, .dureeMs = 12};
  EXPECT_EQ(ecrit(r), R"({"ok":true,"dureeMs":12})");
}

TEST(Reponse, EchecAvecMessage) {
  Reponse r = Echec("FICHIER_INTROUVABLE", "fichier <chemin> & co");
  EXPECT_EQ(r.dureeMs, 0);
  r.message = "m";
  r.dureeMs = 7;
  EXPECT_EQ(ecrit(r),
            R"({"ok":false,"erreurs":[{"code":"FICHIER_INTROUVABLE",)"
            R"("message":"fichier \u003cchemin\u003e \u0026 co"}],"message":"m","dureeMs":7})");
}

TEST(Reponse, TousLesChampsDansLOrdre) {
  Reponse r{.ok = true,
            .piece = "FA001",
            .ecritures = {{1, "E1"}},
            .echeances = {{"", 150.5}, {"2026-01-31", 0}},
            .identifiant = "CL1",
            .message = "ok",
            .dureeMs = 3};
  // The empty date of the first instalment is left out, while the zero amount of the second is
  // still written.
  EXPECT_EQ(ecrit(r), R"({"ok":true,"piece":"FA001","ecritures":[{"ligne":1,"numero":"E1"}],)"
                      R"("echeances":[{"montant":150.5},{"date":"2026-01-31","montant":0}],)"
                      R"("identifiant":"CL1","message":"ok","dureeMs":3})");
}

TEST(Reponse, MontantNonFiniEchoue) {
  // JSON has no notation for NaN, so the whole write must fail.
  Reponse r{.ok = true, .echeances = {{"", std::numeric_limits<double>::quiet_NaN()}}};
  EXPECT_FALSE(json::ecrire(r).ok());
}

TEST(RequeteFichier, EnveloppeEtDonnees) {
  RequeteFichier absente;
  // The upper-case key still fills methode, and a missing data stays distinct from an explicit
  // null.
  ASSERT_TRUE(json::lire(R"({"METHODE":"compta.ecriture.create"})", absente).ok());
  EXPECT_EQ(absente.methode, "compta.ecriture.create");
  EXPECT_TRUE(absente.data.absent());

  RequeteFichier nulle;
  ASSERT_TRUE(json::lire(R"({"methode":"m","data":null})", nulle).ok());
  EXPECT_EQ(nulle.data.texte(), "null");
  metaSPC meta;
  // Reading null into a record succeeds and leaves its fields empty.
  ASSERT_TRUE(json::lire(nulle.data.texte(), meta).ok());
  EXPECT_EQ(meta.companyName, "");
}

TEST(Travailleur, LignesDuProtocole) {
  demandeTravailleur demande;
  ASSERT_TRUE(json::lire(R"({"Fichier":"C:\\om\\r.json"})", demande).ok());
  EXPECT_EQ(demande.fichier, "C:\\om\\r.json");
  EXPECT_EQ(ecrit(Pret{.version = "1.2.18"}), R"({"pret":true,"version":"1.2.18"})");
  std::vector<resultatBalayage> balayage{{"a.json", Reponse{.ok = true, .dureeMs = 1}}};
  EXPECT_EQ(ecrit(balayage), R"([{"fichier":"a.json","reponse":{"ok":true,"dureeMs":1}}])");
}

TEST(Dossiers, IdentifiantsEtDescription) {
  SocieteCredentials cred;
  ASSERT_TRUE(json::lire(R"({"LOGIN":"u","motdepasse":"p"})", cred).ok());
  EXPECT_EQ(cred.login, "u");
  EXPECT_EQ(cred.motDePasse, "p");
  metaSPC meta;
  ASSERT_TRUE(json::lire(R"({"companyName":"S","serveurSQL":"X","baseSQL":"B"})", meta).ok());
  EXPECT_EQ(meta.baseSQL, "B");
}

} // namespace
} // namespace vandrake::model
