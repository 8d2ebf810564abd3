/*
 * Checks the step log from the file name down to the bytes on disk. The first tests call the pure
 * formatting functions directly. The later ones create real logs in a temporary folder and compare
 * whole file contents, which also catches a missing or extra line. They pass a fixed clock to the
 * logger, so that names and time stamps are known in advance and two logs can be made to collide
 * on purpose.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "applog/logger.h"
#include "json/json.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/tests/essai.h"
#include "texte/format.h"

namespace vandrake::applog {
namespace {

using essai::DossierTemporaire;
using plateforme::HeureLocale;

// The 7 milliseconds show in step lines as ".007" but not in the log's name, which stops at the
// seconds: "20240331_140509".
HeureLocale finMars() {
  return {2024, 3, 31, 14, 5, 9, 7};
}

TEST(Logger, NomDuLog) {
  struct Cas {
    std::string_view requete, nom;
  };
  for (const Cas& c : {
           Cas{"dossiers/soc/om/commande-42.json", "commande-42_20240331_140509.log"},
           Cas{"commande", "commande_20240331_140509.log"},
           Cas{"a.b.json", "a.b_20240331_140509.log"},
           Cas{"om/commande-é.json", "commande-é_20240331_140509.log"},
       }) {
    EXPECT_EQ(nomDuLog(c.requete, finMars()), c.nom) << c.requete;
  }
  // Padding holds for the year too: 987 becomes "0987", which keeps the date part at eight digits.
  EXPECT_EQ(nomDuLog("x.json", {987, 1, 2, 3, 4, 5, 999}), "x_09870102_030405.log");
}

TEST(Logger, LigneEtape) {
  EXPECT_EQ(ligneEtape({2024, 3, 31, 9, 5, 7, 42}, "Méthode demandée: x"),
            "[09:05:07.042] Méthode demandée: x\n");
  // An empty text still leaves the space that follows the bracket.
  EXPECT_EQ(ligneEtape({2024, 3, 31, 23, 59, 59, 999}, ""), "[23:59:59.999] \n");
  // A line break in a request value cannot forge another entry.
  EXPECT_EQ(ligneEtape({2024, 3, 31, 9, 5, 7, 42}, "Méthode demandée: a\r\n[RESULTAT] {}"),
            "[09:05:07.042] Méthode demandée: a\\r\\n[RESULTAT] {}\n");
  // Every control character and line separator is escaped, and so is the backslash, so that an
  // escaped line feed differs from a backslash followed by n.
  const std::pair<std::string_view, std::string_view> echappes[] = {
      {"a\\nb", "a\\\\nb"},        {"a\tb\x01\x7f", "a\\u0009b\\u0001\\u007f"},
      {"x\xC2\x85y", "x\\u0085y"}, {"x\xE2\x80\xA8y\xE2\x80\xA9z", "x\\u2028y\\u2029z"},
      {"é\xFFè", "é\xFFè"},
  };
  for (const auto& [texte, attendu] : echappes) {
    EXPECT_EQ(ligneEtape({2024, 3, 31, 9, 5, 7, 42}, texte),
              fmt::format("[09:05:07.042] {}\n", attendu))
        << texte;
  }
}

TEST(Logger, EtapesPuisResultatSansRetourChariot) {
  DossierTemporaire t;
  const std::string dossier = t / "om/logs";
  auto logger = Logger::New(t / "om/commande-42.json", dossier, finMars);
  ASSERT_TRUE(logger.ok()) << logger.faute().texte();
  EXPECT_EQ(logger->Path(), plateforme::joindre(dossier, "commande-42_20240331_140509.log"));

  logger->Etape("Vandrake {} (build {})", "1.2.18", "2026-11-09");
  const std::string etape = "[14:05:09.007] Vandrake 1.2.18 (build 2026-11-09)\n";
  EXPECT_EQ(*plateforme::lireFichier(logger->Path()), etape) << "each line is written at once";

  model::Reponse echec = model::Echec("CODE", "<chemin>");
  echec.dureeMs = 3;
  logger->Resultat(echec);
  // JSON has no infinity, so this response cannot be serialised. The step line that reports it
  // must replace the "[RESULTAT] " prefix already placed in the line buffer.
  model::Reponse infini;
  infini.echeances.push_back({"", INFINITY});
  logger->Resultat(infini);
  logger->Close();
  // A step after Close must leave no trace: the content expected below ends with the serialisation
  // error.
  logger->Etape("après fermeture");

  const std::string resultat =
      "[RESULTAT] {\"ok\":false,\"erreurs\":[{\"code\":\"CODE\",\"message\":"
      "\"\\u003cchemin\\u003e\"}],\"dureeMs\":3}\n";
  // The reason is taken from json::ecrire itself, so the test does not depend on its wording.
  const std::string serialisation =
      fmt::format("[14:05:09.007] erreur de sérialisation du résultat: {}\n",
                  json::ecrire(infini).faute().texte());
  EXPECT_EQ(*plateforme::lireFichier(logger->Path()), etape + resultat + serialisation);
}

TEST(Logger, MemeNomPrendLeNumeroLibreSuivant) {
  DossierTemporaire t;
  auto premier = Logger::New("commande.json", t.chemin(), finMars);
  ASSERT_TRUE(premier.ok());
  premier->Etape("premier");
  premier->Close();
  // The request's folder plays no part in the log's name, so this one collides with the first,
  // whose file still holds the name after Close.
  auto second = Logger::New("om/commande.json", t.chemin(), finMars);
  ASSERT_TRUE(second.ok());
  auto troisieme = Logger::New("commande.json", t.chemin(), finMars);
  ASSERT_TRUE(troisieme.ok());
  EXPECT_EQ(second->Path(), t / "commande_20240331_140509-2.log");
  EXPECT_EQ(troisieme->Path(), t / "commande_20240331_140509-3.log");
  EXPECT_EQ(*plateforme::lireFichier(premier->Path()), "[14:05:09.007] premier\n");
  // Creating a log writes nothing to it.
  EXPECT_EQ(*plateforme::lireFichier(second->Path()), "");
}

TEST(Logger, EchecsDeCreation) {
  DossierTemporaire t;
  // A plain file stands where a parent folder is needed, so the folder cannot be created.
  const std::string bloque = t.fichier("bloque");
  const std::string dossier = plateforme::joindre(bloque, "logs");
  auto sansDossier = Logger::New("c.json", dossier, finMars);
  ASSERT_FALSE(sansDossier.ok());
  EXPECT_TRUE(essai::entoureUneFois(
      sansDossier.faute().texte(),
      fmt::format("création du dossier de logs {}", texte::guillemets(dossier))));

  // A folder bearing the log's own name is a failure, not a name already taken: New must report it
  // instead of moving on to "-2".
  t.dossier("logs/c_20240331_140509.log");
  auto sansFichier = Logger::New("c.json", t / "logs", finMars);
  ASSERT_FALSE(sansFichier.ok());
  EXPECT_TRUE(essai::entoureUneFois(
      sansFichier.faute().texte(),
      fmt::format("création du log {}", texte::guillemets(t / "logs/c_20240331_140509.log"))));
}

} // namespace
} // namespace vandrake::applog
