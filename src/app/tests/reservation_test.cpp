// The claim on each request: a request held by another live process is left alone, one whose run
// stopped after the write began is not run again, and an answered request that could not be
// archived keeps its answer instead of reaching Sage again.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

#include "app/tests/arbre.h"
#include "plateforme/verrou.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

const char* const collaborateur = R"({"methode":"compta.collaborateur.create",)"
                                  R"("data":{"matricule":"M001","nom":"Durand","prenom":"Marie"}})";

constexpr std::string_view interrompue =
    "le traitement précédent de cette demande a été interrompu après le début de l'écriture "
    "dans SAGE : vérifiez dans SAGE avant de la déposer à nouveau";

std::string code(const json& reponse) {
  return reponse["erreurs"][0]["code"];
}

class Reservation : public EssaiProgramme {
protected:
  void SetUp() override { arbre.creerSociete({.nom = "A"}); }

  std::size_t collaborateurs() const {
    const json societe = arbre.societe("dossiers/A/om/A.mae");
    return societe.contains("compta")
               ? societe["compta"].value("collaborateurs", json::array()).size()
               : 0;
  }

  // A marker for `nom`, as the run that took it leaves it; held while the result lives.
  std::optional<plateforme::FichierVerrouille> marque(std::string_view nom,
                                                      std::string_view contenu) {
    arbre.ecrire("dossiers/A/om/.en-cours/.garde", "");
    auto cree = plateforme::FichierVerrouille::creer(
        arbre.chemin("dossiers/A/om/.en-cours/" + std::string(nom)), contenu);
    EXPECT_TRUE(cree && *cree);
    return cree && *cree ? std::move(*cree) : std::nullopt;
  }
};

// Held by a live process: answered DEMANDE_EN_COURS by the one-file mode and the worker, left out
// of a scan, untouched, nothing logged.
TEST_F(Reservation, UneDemandeTenueParUnAutreProcessusNEstPasTouchee) {
  arbre.demande("A", "c.json", collaborateur);
  auto tenue = marque("c.json", R"({"processus":1,"debut":"x"})");

  Execution seule = arbre.lancer({"dossiers/A/om/c.json"});
  EXPECT_EQ(seule.statut, 1);
  EXPECT_EQ(code(seule.reponse()), "DEMANDE_EN_COURS");
  Execution travailleur = arbre.lancer({"--worker"}, "{\"fichier\":\"dossiers/A/om/c.json\"}\n");
  EXPECT_TRUE(contientTexte(travailleur.sortie, "DEMANDE_EN_COURS")) << travailleur.sortie;
  Execution balayage = arbre.lancer({});
  EXPECT_EQ(balayage.statut, 0);
  EXPECT_EQ(balayage.reponse(), json::array());

  EXPECT_EQ(arbre.lire("dossiers/A/om/c.json"), collaborateur);
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives_erreurs"));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/logs"));
  EXPECT_EQ(collaborateurs(), 0u);

  tenue.reset(); // its holder goes: the next run finds an interrupted request
  EXPECT_EQ(code(arbre.lancer({"dossiers/A/om/c.json"}).reponse()), "DEMANDE_INTERROMPUE");
}

// Left unlocked (the process died, whatever the marker holds): not run again, answered with the
// exact text, logged, moved to the error archives, marker removed; a scan lists it once.
TEST_F(Reservation, UneDemandeInterrompueNEstPasRejouee) {
  const struct {
    const char* nom;
    const char* contenu;
  } cas[] = {{"complet.json", R"({"processus":4242,"debut":"2026-01-01 10:00:00.000"})"},
             {"vide.json", ""},
             {"coupe.json", R"({"processus":42,"rep)"}};
  for (const auto& c : cas) {
    arbre.demande("A", c.nom, collaborateur);
    marque(c.nom, c.contenu); // released at once
  }
  Execution balayage = arbre.lancer({});
  json resultats = balayage.reponse();
  ASSERT_EQ(resultats.size(), 3u) << balayage.sortie;
  for (const json& r : resultats) {
    SCOPED_TRACE(r.dump());
    EXPECT_EQ(code(r["reponse"]), "DEMANDE_INTERROMPUE");
    EXPECT_EQ(r["reponse"]["erreurs"][0]["message"], interrompue);
  }
  for (const auto& c : cas) {
    EXPECT_EQ(arbre.lire("dossiers/A/om/archives_erreurs/" + std::string(c.nom)), collaborateur);
  }
  EXPECT_EQ(arbre.marques("dossiers/A/om"), std::vector<std::string>{".garde"});
  EXPECT_EQ(collaborateurs(), 0u);
  const std::vector<std::string> etapes = arbre.journal("dossiers/A/om/logs_erreurs", "complet");
  EXPECT_TRUE(contient(etapes, "Marque d'un traitement précédent (processus 4242, début "
                               "2026-01-01 10:00:00.000)"))
      << testing::PrintToString(etapes);
}

// What a process killed in the middle leaves in its slot of the company's shared file of claims:
// a request begun is answered DEMANDE_INTERROMPUE, not run again; an archived one whose answer
// was not delivered gets that answer when its path is sent again. Nothing is left after.
TEST_F(Reservation, UneCaseLaisseeParUnProcessusTueEstRetrouvee) {
  arbre.demande("A", "c.json", collaborateur);
  arbre.demande("A", "archives/d.json", collaborateur);
  const std::string debut = R"(","processus":4242,"debut":"2026-01-01 10:00:00.000","jour":1})";
  std::string cases = std::string(R"({"demande":"c.json)") + debut + "\n";
  cases.resize(8192, '\0');
  cases += std::string(R"({"demande":"d.json)") + debut + "\n" +
           R"({"reponse":{"ok":true,"identifiant":"M777","dureeMs":3}})" + "\n";
  arbre.ecrire("dossiers/A/om/.en-cours/.reclamations", cases + '\0');

  EXPECT_EQ(code(arbre.lancer({"dossiers/A/om/c.json"}).reponse()), "DEMANDE_INTERROMPUE");
  Execution travailleur = arbre.lancer({"--worker"}, "{\"fichier\":\"dossiers/A/om/d.json\"}\n");
  EXPECT_TRUE(contientTexte(travailleur.sortie, R"({"ok":true,"identifiant":"M777")"))
      << travailleur.sortie;

  EXPECT_EQ(arbre.lire("dossiers/A/om/archives_erreurs/c.json"), collaborateur);
  EXPECT_TRUE(contient(arbre.journal("dossiers/A/om/logs_erreurs", "c"),
                       "Marque d'un traitement précédent (processus 4242, début "
                       "2026-01-01 10:00:00.000)"));
  EXPECT_TRUE(arbre.marques("dossiers/A/om").empty());
  EXPECT_EQ(arbre.lancer({}).reponse(), json::array());
  EXPECT_EQ(collaborateurs(), 0u);
}

// Answered, then the move fails ("archives" cannot be a folder): the marker keeps the answer;
// the next runs repeat it without calling Sage, retry the move, and say so.
TEST_F(Reservation, UneReponseDonneeSansArchivageEstRepeteeSansRappelerSage) {
  arbre.demande("A", "c.json", collaborateur);
  arbre.ecrire("dossiers/A/om/archives", "un fichier à la place du dossier");

  Execution premiere = arbre.lancer({"dossiers/A/om/c.json"});
  ASSERT_EQ(premiere.statut, 0) << premiere.sortie;
  json reponse = premiere.reponse();
  EXPECT_TRUE(contientTexte(premiere.erreur, "archivage de dossiers/A/om/c.json impossible"));
  EXPECT_TRUE(arbre.existe("dossiers/A/om/.en-cours/c.json"));

  for (const auto& arguments :
       {std::vector<std::string>{"dossiers/A/om/c.json"}, std::vector<std::string>{}}) {
    Execution encore = arbre.lancer(arguments);
    json r = arguments.empty() ? encore.reponse()[0]["reponse"] : encore.reponse();
    EXPECT_EQ(r["ok"], true) << encore.sortie;
    EXPECT_EQ(r["identifiant"], reponse["identifiant"]);
    EXPECT_TRUE(contientTexte(encore.erreur, "réponse déjà donnée par un traitement précédent"))
        << encore.erreur;
    EXPECT_EQ(collaborateurs(), 1u);
  }
  EXPECT_EQ(arbre.lire("dossiers/A/om/c.json"), collaborateur);

  std::remove(arbre.chemin("dossiers/A/om/archives").c_str());
  Execution derniere = arbre.lancer({"dossiers/A/om/c.json"});
  EXPECT_EQ(derniere.statut, 0);
  EXPECT_EQ(arbre.lire("dossiers/A/om/archives/c.json"), collaborateur);
  EXPECT_TRUE(arbre.marques("dossiers/A/om").empty());
  EXPECT_EQ(collaborateurs(), 1u);
}

// Held by the program that drops it, without sharing its deletion (a file it still reads): read
// and answered all the same. On Windows its move fails while it is held, the answer kept as for
// any move that fails, and the request is archived once let go.
TEST_F(Reservation, UneDemandeTenueParSonDeposantEstTraiteePuisArchiveeUneFoisLachee) {
  const std::string chemin = arbre.demande("A", "c.json", collaborateur);
  std::optional<std::ifstream> tenue(
      std::in_place, std::filesystem::path(std::u8string(chemin.begin(), chemin.end())));
  ASSERT_TRUE(tenue->is_open());

  Execution premiere = arbre.lancer({"dossiers/A/om/c.json"});
  ASSERT_EQ(premiere.statut, 0) << premiere.sortie << premiere.erreur;
  EXPECT_EQ(collaborateurs(), 1u);
#ifdef _WIN32
  EXPECT_TRUE(contientTexte(premiere.erreur, "archivage de dossiers/A/om/c.json impossible"))
      << premiere.erreur;
  tenue.reset();
  Execution encore = arbre.lancer({"dossiers/A/om/c.json"});
  EXPECT_EQ(encore.reponse()["identifiant"], premiere.reponse()["identifiant"]) << encore.sortie;
  EXPECT_EQ(collaborateurs(), 1u);
#else
  EXPECT_EQ(premiere.erreur, "");
#endif
  EXPECT_EQ(arbre.lire("dossiers/A/om/archives/c.json"), collaborateur);
  EXPECT_TRUE(arbre.marques("dossiers/A/om").empty());
}

// Failing before any write takes no claim; a claim taken is gone once the request is archived,
// and never reaches the archives or a scan's output.
TEST_F(Reservation, SeuleUneEcritureLaisseUneTraceEtElleDisparaitALArchivage) {
  arbre.demande("A", "mauvais.json", "{");
  arbre.demande("A", "controle.json",
                R"({"methode":"compta.collaborateur.create","data":{"matricule":"M9"}})");
  arbre.demande("A", "bon.json", collaborateur);
  Execution balayage = arbre.lancer({});
  json resultats = balayage.reponse();
  ASSERT_EQ(resultats.size(), 3u);
  EXPECT_EQ(resultats[0]["reponse"]["ok"], true); // bon.json
  EXPECT_EQ(arbre.noms("dossiers/A/om/archives"), std::vector<std::string>{"bon.json"});
  EXPECT_EQ(arbre.noms("dossiers/A/om/archives_erreurs"),
            (std::vector<std::string>{"controle.json", "mauvais.json"}));
  EXPECT_TRUE(arbre.marques("dossiers/A/om").empty());

  // A marker named as a request is no request.
  arbre.ecrire("dossiers/A/om/.en-cours/x.json", "{}");
  EXPECT_EQ(code(arbre.lancer({"dossiers/A/om/.en-cours/x.json"}).reponse()), "FICHIER_REFUSE");
}

// A marker left by a run stopped between the archive move and the removal of its marker: a scan
// removes it, so a request dropped again under that name is run as a new one. A marker a live
// process holds stays.
TEST_F(Reservation, UneMarqueSansSaDemandeEstRetireeParUnBalayage) {
  marque("partie.json", R"({"processus":1,"debut":"x"})"); // its process gone at once
  auto tenue = marque("tenue.json", R"({"processus":1,"debut":"x"})");
  arbre.demande("A", "c.json", collaborateur);

  Execution balayage = arbre.lancer({});
  ASSERT_EQ(balayage.reponse().size(), 1u) << balayage.sortie;
  EXPECT_EQ(balayage.reponse()[0]["reponse"]["ok"], true) << balayage.sortie;
  EXPECT_EQ(arbre.marques("dossiers/A/om"), (std::vector<std::string>{".garde", "tenue.json"}));

  arbre.demande("A", "partie.json",
                R"({"methode":"compta.collaborateur.create",)"
                R"("data":{"matricule":"M002","nom":"Martin","prenom":"Paul"}})");
  Execution nouvelle = arbre.lancer({"dossiers/A/om/partie.json"});
  EXPECT_EQ(nouvelle.reponse()["ok"], true) << nouvelle.sortie;
  EXPECT_EQ(collaborateurs(), 2u);
}

} // namespace
} // namespace vandrake::essais
