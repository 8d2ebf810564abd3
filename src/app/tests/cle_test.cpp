// Requests that carry an idempotency key ("cle"): a key that wrote answers its recorded answer
// again and writes nothing more; the same key with other data is refused; a request refused
// before any write keeps no key; two runs of one key at once write once. And the answer of a
// request archived by a run that stopped before the answer was written, given again to its path.
#include <chrono>
#include <gtest/gtest.h>

#include "app/tests/arbre.h"
#include "plateforme/verrou.h"
#include "texte/empreinte.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

std::string code(const json& reponse) {
  return reponse.contains("erreurs") ? std::string(reponse["erreurs"][0]["code"]) : "ok";
}

json sansDuree(json reponse) {
  reponse.erase("dureeMs");
  return reponse;
}

std::int64_t aujourdhui() {
  return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())
      .time_since_epoch()
      .count();
}

class Cle : public EssaiProgramme {
protected:
  void SetUp() override { creer(json::array()); }

  void creer(const json& fautes) {
    arbre.creerSociete({.nom = "A", .donnees = {{"fautes", fautes}}});
  }

  static std::string demande(std::string_view matricule, std::string_view nom,
                             const json& cle = "commande-1") {
    json d = {{"methode", "compta.collaborateur.create"},
              {"data", {{"matricule", matricule}, {"nom", nom}, {"prenom", "Marie"}}}};
    if (!cle.is_discarded()) {
      d["cle"] = cle;
    }
    return d.dump();
  }

  std::size_t collaborateurs() const {
    const json societe = arbre.societe("dossiers/A/om/A.mae");
    return societe.contains("compta")
               ? societe["compta"].value("collaborateurs", json::array()).size()
               : 0;
  }

  json une(std::string_view nom) {
    Execution e = arbre.lancer({"dossiers/A/om/" + std::string(nom)});
    return e.reponse();
  }

  // The entry of `cle` in the store, held as by a live process while the result lives.
  std::optional<plateforme::FichierVerrouille> entreeTenue(std::string_view cle,
                                                           std::string_view contenu) {
    arbre.ecrire("dossiers/A/om/.cles/.garde", "");
    auto cree = plateforme::FichierVerrouille::creer(
        arbre.chemin("dossiers/A/om/.cles/" + texte::sha256(cle) + ".cle"), contenu);
    EXPECT_TRUE(cree && *cree);
    return cree && *cree ? std::move(*cree) : std::nullopt;
  }
};

// Sent again as another file, in each mode: the recorded answer, nothing written, logged and
// archived as the first; with other data the key is refused.
TEST_F(Cle, UneCleQuiAEcritRepondSaReponseSansRienReecrire) {
  const std::string texte = demande("M001", "Durand");
  arbre.demande("A", "a.json", texte);
  const json premiere = une("a.json");
  ASSERT_EQ(premiere["ok"], true) << premiere.dump();

  arbre.demande("A", "b.json", texte);
  arbre.demande("A", "c.json", texte);
  arbre.demande("A", "d.json", texte);
  const json b = une("b.json");
  const Execution travailleur =
      arbre.lancer({"--worker"}, "{\"fichier\":\"dossiers/A/om/c.json\"}\n");
  const std::string ligne = travailleur.sortie.substr(travailleur.sortie.rfind("@@VANDRAKE@@ ") +
                                                      std::string_view("@@VANDRAKE@@ ").size());
  const json balayage = arbre.lancer({}).reponse();
  ASSERT_EQ(balayage.size(), 1u) << balayage.dump();
  for (const json& r : {b, json::parse(ligne), balayage[0]["reponse"]}) {
    EXPECT_EQ(sansDuree(r), sansDuree(premiere));
  }
  EXPECT_EQ(collaborateurs(), 1u);
  EXPECT_EQ(arbre.noms("dossiers/A/om/archives"),
            (std::vector<std::string>{"a.json", "b.json", "c.json", "d.json"}));
  const std::vector<std::string> etapes = arbre.journal("dossiers/A/om/logs", "b");
  ASSERT_EQ(etapes.size(), 3u) << testing::PrintToString(etapes);
  EXPECT_EQ(etapes[0], "Vandrake 1.2.18 (build 2026-11-09)");
  EXPECT_TRUE(etapes[1].starts_with("Demande déjà traitée (clé \"commande-1\", le 20"))
      << etapes[1];

  arbre.demande("A", "autre.json", demande("M002", "Martin"));
  const json autre = une("autre.json");
  EXPECT_EQ(code(autre), "CLE_DEJA_UTILISEE");
  const std::string message = autre["erreurs"][0]["message"];
  EXPECT_TRUE(message.starts_with("la clé \"commande-1\" a déjà servi le 20") &&
              message.ends_with(" pour une autre demande"))
      << message;
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives_erreurs/autre.json"));
  EXPECT_EQ(collaborateurs(), 1u);
}

// A failure after the write began is the key's answer too: repeated, Sage not called again.
TEST_F(Cle, UnEchecApresLEcritureEstRepeteSansRappelerSage) {
  // The matricule is set, the collaborator written, then its matricule read back: that read fails.
  creer(json::array({{{"espece", "Collaborateur"},
                      {"membre", "Matricule"},
                      {"apres", 1},
                      {"echec", "Relecture refusée."}}}));
  const std::string texte = demande("M001", "Durand");
  arbre.demande("A", "a.json", texte);
  const json premiere = une("a.json");
  ASSERT_EQ(code(premiere), "SAGE_MATRICULE_RELECTURE") << premiere.dump();
  ASSERT_EQ(collaborateurs(), 1u);

  creer(json::array());
  arbre.demande("A", "b.json", texte);
  EXPECT_EQ(sansDuree(une("b.json")), sansDuree(premiere));
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives_erreurs/b.json"));
  const std::vector<std::string> etapes = arbre.journal("dossiers/A/om/logs_erreurs", "b");
  ASSERT_EQ(etapes.size(), 3u) << testing::PrintToString(etapes); // no connection to Sage
  EXPECT_TRUE(etapes[1].starts_with("Demande déjà traitée")) << etapes[1];
  EXPECT_EQ(collaborateurs(), 0u); // the company laid again stays as it was laid
}

// A Sage step that fails before the first write keeps no key, as a refusal of the checks: the
// same request, sent again once Sage accepts it, writes.
TEST_F(Cle, UnEchecAvantLaPremiereEcritureNeGardePasSaCle) {
  creer(json::array(
      {{{"espece", "Collaborateur"}, {"membre", "Write"}, {"echec", "Enregistrement refusé."}}}));
  const std::string texte = demande("M001", "Durand");
  arbre.demande("A", "a.json", texte);
  const json premiere = une("a.json");
  ASSERT_EQ(code(premiere), "SAGE_WRITE") << premiere.dump();
  std::vector<std::string> entrees = arbre.noms("dossiers/A/om/.cles");
  std::erase_if(entrees, [](const std::string& nom) { return !nom.ends_with(".cle"); });
  EXPECT_TRUE(entrees.empty()) << testing::PrintToString(entrees);

  creer(json::array());
  arbre.demande("A", "b.json", texte);
  EXPECT_EQ(une("b.json")["ok"], true);
  EXPECT_EQ(collaborateurs(), 1u);
}

// Refused before any write: nothing kept, so the corrected request with the same key writes.
// A key that is not a text of 1 to 200 bytes is refused before anything else.
TEST_F(Cle, UneDemandeRefuseeAvantEcritureNeGardePasSaCle) {
  arbre.demande("A", "sans-cle.json", demande("M000", "Sans", json(json::value_t::discarded)));
  EXPECT_EQ(une("sans-cle.json")["ok"], true);
  EXPECT_FALSE(arbre.existe("dossiers/A/om/.cles"));

  arbre.demande("A", "refusee.json", demande("M001", ""));
  EXPECT_EQ(une("refusee.json")["ok"], false);
  arbre.demande("A", "corrigee.json", demande("M001", "Durand"));
  EXPECT_EQ(une("corrigee.json")["ok"], true);
  EXPECT_EQ(collaborateurs(), 2u);

  const json invalides[] = {"",   std::string(201, 'k'), 5,
                            true, json::array({"k"}),    json::object({{"k", 1}})};
  int i = 0;
  for (const json& cle : invalides) {
    SCOPED_TRACE(cle.dump());
    const std::string nom = "invalide-" + std::to_string(i++) + ".json";
    arbre.demande("A", nom, demande("M9", "Invalide", cle));
    const json r = une(nom);
    EXPECT_EQ(code(r), "CLE_INVALIDE");
    EXPECT_TRUE(arbre.existe("dossiers/A/om/archives_erreurs/" + nom));
  }
  std::vector<std::string> entrees = arbre.noms("dossiers/A/om/.cles");
  std::erase_if(entrees, [](const std::string& nom) { return !nom.ends_with(".cle"); });
  EXPECT_EQ(entrees, std::vector<std::string>{texte::sha256("commande-1") + ".cle"});
  // An entry of the store named as a request is no request.
  arbre.ecrire("dossiers/A/om/.cles/x.json", demande("M9", "Entree"));
  EXPECT_EQ(code(une(".cles/x.json")), "FICHIER_REFUSE");

  arbre.demande("A", "longue.json", demande("M200", "Longue", std::string(200, 'k')));
  arbre.demande("A", "nulle.json", demande("M300", "Nulle", nullptr));
  EXPECT_EQ(une("longue.json")["ok"], true);
  EXPECT_EQ(une("nulle.json")["ok"], true);
  EXPECT_EQ(collaborateurs(), 4u);
}

// Two files of one key handled by two processes at once: one writes, the other answers the
// same or DEMANDE_EN_COURS and, sent again, the same.
TEST_F(Cle, DeuxDemandesDUneCleEnMemeTempsNEcriventQuUneFois) {
  for (int tour = 0; tour < 4; ++tour) {
    SCOPED_TRACE(tour);
    const std::string n = std::to_string(tour);
    const std::string texte = demande("M00" + n, "Durand-" + n, "cle-" + n);
    arbre.demande("A", "a" + n + ".json", texte);
    arbre.demande("A", "b" + n + ".json", texte);
    std::vector<Execution> runs = arbre.lancerEnsemble(
        {{"dossiers/A/om/a" + n + ".json"}, {"dossiers/A/om/b" + n + ".json"}});
    std::vector<json> reponses = {runs[0].reponse(), runs[1].reponse()};
    EXPECT_EQ(collaborateurs(), static_cast<std::size_t>(tour + 1));
    for (int i = 0; i < 2; ++i) {
      if (code(reponses[i]) == "DEMANDE_EN_COURS") {
        reponses[i] = une((i == 0 ? "a" : "b") + n + ".json");
      }
    }
    EXPECT_EQ(reponses[0]["ok"], true) << reponses[0].dump();
    EXPECT_EQ(sansDuree(reponses[0]), sansDuree(reponses[1]));
  }
  EXPECT_EQ(collaborateurs(), 4u);
}

// An entry held by a live process: DEMANDE_EN_COURS, the file left alone. Its process gone
// before answering: DEMANDE_INTERROMPUE, which becomes the key's answer.
TEST_F(Cle, UneCleTenueRepondEnCoursPuisInterrompue) {
  auto tenue = entreeTenue("commande-1", R"({"cle":"commande-1","processus":1})");
  const std::string texte = demande("M001", "Durand");
  arbre.demande("A", "a.json", texte);
  EXPECT_EQ(code(une("a.json")), "DEMANDE_EN_COURS");
  EXPECT_EQ(arbre.lire("dossiers/A/om/a.json"), texte);
  EXPECT_TRUE(arbre.noms("dossiers/A/om/logs").empty());

  tenue.reset();
  EXPECT_EQ(code(une("a.json")), "DEMANDE_INTERROMPUE");
  arbre.demande("A", "b.json", demande("M001", "Durand"));
  EXPECT_EQ(code(une("b.json")), "DEMANDE_INTERROMPUE");
  arbre.demande("A", "c.json", demande("M002", "Autre"));
  EXPECT_EQ(code(une("c.json")), "DEMANDE_INTERROMPUE"); // its data unknown: served all the same
  EXPECT_EQ(collaborateurs(), 0u);
}

// Entries past the retention ("conservationClesJours" of spc.json, 90 days otherwise) are
// removed as the store is opened; the key then writes again.
TEST_F(Cle, LesClesAuDelaDeLaConservationSontPurgees) {
  const std::int64_t jour = aujourdhui();
  auto entree = [&](std::string_view cle, std::int64_t age) {
    return json{{"cle", cle},
                {"methode", "compta.collaborateur.create"},
                {"empreinte", "x"},
                {"date", "2026-01-01 10:00:00"},
                {"jour", jour - age},
                {"processus", 1},
                {"reponse", {{"ok", true}, {"identifiant", "ancien"}, {"dureeMs", 1}}}}
        .dump();
  };
  entreeTenue("vieille", entree("vieille", 10));
  entreeTenue("recente", entree("recente", 3));
  arbre.ecrire("dossiers/A/om/spc.json", R"({"conservationClesJours":5})");

  arbre.demande("A", "a.json", demande("M001", "Durand", "vieille"));
  EXPECT_EQ(une("a.json")["ok"], true);
  EXPECT_EQ(collaborateurs(), 1u);
  arbre.demande("A", "b.json", demande("M002", "Martin", "recente"));
  EXPECT_EQ(code(une("b.json")), "CLE_DEJA_UTILISEE");
  EXPECT_FALSE(
      arbre.existe("dossiers/A/om/.cles/" + texte::sha256("vieille") + ".cle") &&
      arbre.lire("dossiers/A/om/.cles/" + texte::sha256("vieille") + ".cle").find("ancien") !=
          std::string::npos);
}

// The state a run leaves when it stops after archiving a written request and before writing its
// answer: the request in "archives", its marker holding the answer.
class Livraison : public Cle {
protected:
  void archivee(std::string_view nom, const json& reponse, std::int64_t jour) {
    const std::string texte = demande("M001", "Durand", json(json::value_t::discarded));
    arbre.demande("A", "archives/" + std::string(nom), texte);
    const json envoi = json::parse(texte);
    std::string methodeEtData = envoi["methode"];
    methodeEtData += '\0' + envoi["data"].dump();
    arbre.ecrire("dossiers/A/om/.en-cours/" + std::string(nom),
                 json{{"processus", 4242},
                      {"debut", "2026-12-24 10:00:00.000"},
                      {"jour", jour},
                      {"reponse", reponse},
                      {"empreinte", texte::sha256(methodeEtData)}}
                     .dump());
  }

  const json reussie = json::parse(R"({"ok":true,"identifiant":"M001","dureeMs":7})");
  const json echouee = json::parse(
      R"({"ok":false,"erreurs":[{"code":"SAGE_WRITE","message":"refusé"}],"dureeMs":7})");
};

// Sent again by its path, in the one-file mode and to the worker: the kept answer, code and
// texts as they were, logged as a repeat; the marker then goes, and a third sending finds
// nothing. Sage is not called.
TEST_F(Livraison, UneReponseNonRendueEstRendueAuMemeChemin) {
  archivee("seule.json", reussie, aujourdhui());
  archivee("echec.json", echouee, aujourdhui());
  archivee("travailleur.json", reussie, aujourdhui());

  const Execution seule = arbre.lancer({"dossiers/A/om/seule.json"});
  EXPECT_EQ(seule.statut, 0);
  EXPECT_EQ(sansDuree(seule.reponse()), sansDuree(reussie));
  const Execution echec = arbre.lancer({"dossiers/A/om/echec.json"});
  EXPECT_EQ(echec.statut, 1);
  EXPECT_EQ(sansDuree(echec.reponse()), sansDuree(echouee));
  const Execution travailleur =
      arbre.lancer({"--worker"}, "{\"fichier\":\"dossiers/A/om/travailleur.json\"}\n");
  EXPECT_TRUE(contientTexte(travailleur.sortie, R"({"ok":true,"identifiant":"M001","dureeMs":)"))
      << travailleur.sortie;

  EXPECT_TRUE(arbre.marques("dossiers/A/om").empty());
  const std::vector<std::string> etapes = arbre.journal("dossiers/A/om/logs_erreurs", "echec");
  EXPECT_TRUE(contient(etapes, "Demande déjà archivée, sa réponse répétée (traitement du "
                               "processus 4242, début 2026-12-24 10:00:00.000)"))
      << testing::PrintToString(etapes);
  EXPECT_EQ(code(une("seule.json")), "FICHIER_INTROUVABLE");
  EXPECT_EQ(collaborateurs(), 0u);
}

// Dropped again under its name: the same bytes get the kept answer and are archived without
// reaching Sage; other bytes are another request, run as such. A scan keeps a kept answer for
// its resend while the company keeps its keys, and removes it after.
TEST_F(Livraison, UneReponseNonRendueResteJusquALaDemandeOuALaFinDeLaConservation) {
  archivee("meme.json", reussie, aujourdhui());
  archivee("autre.json", reussie, aujourdhui());
  archivee("perimee.json", reussie, aujourdhui() - 91);

  arbre.demande("A", "meme.json", demande("M001", "Durand", json(json::value_t::discarded)));
  arbre.demande("A", "autre.json", demande("M002", "Martin", json(json::value_t::discarded)));
  const json balayage = arbre.lancer({}).reponse();
  ASSERT_EQ(balayage.size(), 2u) << balayage.dump();
  EXPECT_EQ(sansDuree(balayage[1]["reponse"]), sansDuree(reussie)); // meme.json
  EXPECT_EQ(balayage[0]["reponse"]["ok"], true);                    // autre.json, written
  EXPECT_NE(balayage[0]["reponse"]["identifiant"], "M001");
  EXPECT_EQ(collaborateurs(), 1u);
  EXPECT_TRUE(arbre.marques("dossiers/A/om").empty());

  archivee("gardee.json", reussie, aujourdhui());
  EXPECT_EQ(arbre.lancer({}).reponse(), json::array());
  EXPECT_EQ(arbre.marques("dossiers/A/om"), std::vector<std::string>{"gardee.json"});
}

} // namespace
} // namespace vandrake::essais
