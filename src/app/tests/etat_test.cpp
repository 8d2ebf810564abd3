// `vandrake --etat`: one tree with one of each situation gives its text, JSON and exit status;
// `--vu` clears one interrupted request and nothing else; `--etat` run during a scan changes
// nothing the scan does.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "app/tests/arbre.h"
#include "plateforme/verrou.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

std::string collaborateur(std::string_view matricule) {
  return json{{"methode", "compta.collaborateur.create"},
              {"data", {{"matricule", matricule}, {"nom", "Durand"}, {"prenom", "Marie"}}}}
      .dump();
}

// A marker left unlocked, as a run that died leaves it. Its process is this test's, which
// started after the recorded start: a reused identifier.
void marqueAbandonnee(Arbre& arbre, std::string_view societe, std::string_view nom) {
  arbre.ecrire("dossiers/" + std::string(societe) + "/om/.en-cours/" + std::string(nom),
               json{{"processus", plateforme::identifiantProcessus()},
                    {"debut", "2001-01-01 10:00:00.000"},
                    {"jour", 11323}}
                   .dump());
}

// The file time of a request moved back by `age`.
void vieillir(Arbre& arbre, std::string_view relatif, std::chrono::seconds age) {
  const fs::path chemin = fs::u8path(arbre.chemin(relatif));
  fs::last_write_time(chemin, fs::last_write_time(chemin) - age);
}

// The failures noted for the requests of `ages` moved back by their age.
void vieillirEchecs(Arbre& arbre, std::string_view societe,
                    const std::map<std::string, std::int64_t>& ages) {
  const std::string journal = "dossiers/" + std::string(societe) + "/om/.etat/echecs.jsonl";
  std::istringstream lignes(arbre.lire(journal));
  std::string reecrit;
  for (std::string ligne; std::getline(lignes, ligne);) {
    json note = json::parse(ligne);
    if (auto age = ages.find(note["nom"]); age != ages.end()) {
      note["instant"] = note["instant"].get<std::int64_t>() - age->second;
    }
    reecrit += note.dump() + "\n";
  }
  arbre.ecrire(journal, reecrit);
}

const json& societe(const json& etat, std::string_view nom) {
  for (const json& s : etat["societes"]) {
    if (s["nom"] == nom) {
      return s;
    }
  }
  static const json absente;
  ADD_FAILURE() << "société " << nom << " absente";
  return absente;
}

// The names of a list, or its codes.
std::vector<std::string> noms(const json& liste) {
  std::vector<std::string> n;
  for (const json& e : liste) {
    n.push_back(e.contains("code") ? e["code"] : e["nom"]);
  }
  return n;
}

// Every file and folder of the tree with its size, in order.
std::vector<std::string> fichiers(const Arbre& arbre) {
  std::vector<std::string> liste;
  for (const auto& f : fs::recursive_directory_iterator(fs::u8path(arbre.chemin("dossiers")))) {
    liste.push_back(f.path().generic_string() + " " +
                    (f.is_regular_file() ? std::to_string(f.file_size()) : ""));
  }
  std::ranges::sort(liste);
  return liste;
}

class Etat : public EssaiProgramme {};

// Calme: handled, nothing to say. Recente: a failure this hour (1). A: an interrupted request, a
// claim whose process is gone, a live claim, an old waiting request, failures of each age (2).
// SansCles: its credentials cannot be resolved (2).
TEST_F(Etat, ChaqueSituationDonneSonTexteSonJsonEtSonStatut) {
  for (const char* nom : {"Calme", "Recente", "A"}) {
    arbre.creerSociete({.nom = nom});
  }
  arbre.creerSociete({.nom = "SansCles", .identifiants = false});
  arbre.demande("Calme", "ok.json", collaborateur("M1"));
  arbre.demande("Recente", "casse.json", "pas du JSON");
  arbre.demande("A", "coupee.json", collaborateur("M2"));
  marqueAbandonnee(arbre, "A", "coupee.json");
  for (const char* nom : {"recent.json", "ancien.json", "perime.json"}) {
    arbre.demande("A", nom, "pas du JSON");
  }
  arbre.demande("A", "inconnue.json", R"({"methode":"compta.rien","data":{}})");
  ASSERT_EQ(arbre.lancer({}).statut, 0);
  vieillirEchecs(
      arbre, "A",
      {{"ancien.json", 3 * 3600}, {"perime.json", 25 * 3600}, {"inconnue.json", 2 * 3600}});

  arbre.demande("A", "abandon.json", collaborateur("M3"));
  marqueAbandonnee(arbre, "A", "abandon.json");
  arbre.demande("A", "tenue.json", collaborateur("M4"));
  auto tenue =
      plateforme::FichierVerrouille::creer(arbre.chemin("dossiers/A/om/.en-cours/tenue.json"),
                                           json{{"processus", plateforme::identifiantProcessus()},
                                                {"debut", "2099-01-01 10:00:00.000"},
                                                {"jour", 0}}
                                               .dump());
  ASSERT_TRUE(tenue && *tenue);
  arbre.demande("A", "attente.json", collaborateur("M5"));
  vieillir(arbre, "dossiers/A/om/attente.json", std::chrono::minutes(40));
  arbre.demande("A", "fraiche.json", collaborateur("M6"));

  Execution e = arbre.lancer({"--etat", "--json"});
  EXPECT_EQ(e.statut, 2) << e.erreur;
  const json etat = e.reponse();
  EXPECT_EQ(etat["statut"], 2);
  EXPECT_EQ(etat["attenteMaximaleMinutes"], 15);
  EXPECT_EQ(etat["societes"].size(), 4u);
  const struct {
    const char* nom;
    int statut;
  } statuts[] = {{"Calme", 0}, {"Recente", 1}, {"A", 2}, {"SansCles", 2}};
  for (const auto& cas : statuts) {
    EXPECT_EQ(societe(etat, cas.nom)["statut"], cas.statut) << cas.nom;
  }
  const json& calme = societe(etat, "Calme");
  EXPECT_EQ(calme["archives"]["fichiers"], 1);
  EXPECT_EQ(calme["archives"]["octets"], collaborateur("M1").size());
  EXPECT_EQ(calme["logs"]["fichiers"], 1);
  EXPECT_EQ(calme["echecs"], json::array());
  EXPECT_TRUE(contientTexte(societe(etat, "SansCles").value("connexion", ""),
                            "identifiants Sage introuvables"));
  EXPECT_EQ(societe(etat, "Recente")["echecs"][0]["derniereHeure"], 1);

  const json& a = societe(etat, "A");
  EXPECT_EQ(a["attente"]["demandes"], 2);
  EXPECT_GE(a["attente"]["plusAncienneSecondes"], 40 * 60);
  ASSERT_EQ(noms(a["interrompues"]), std::vector<std::string>{"coupee.json"});
  EXPECT_EQ(a["interrompues"][0]["methode"], "compta.collaborateur.create");
  EXPECT_EQ(a["interrompues"][0]["debut"], "2001-01-01 10:00:00.000");
  EXPECT_EQ(noms(a["reclamations"]), (std::vector<std::string>{"abandon.json", "tenue.json"}));
  EXPECT_EQ(a["reclamations"][0]["processusVivant"], false);
  EXPECT_EQ(a["reclamations"][1]["processusVivant"], true);
  // The latest code first; the one older than 24 hours and the interruption left out.
  ASSERT_EQ(noms(a["echecs"]), (std::vector<std::string>{"JSON_INVALIDE", "METHODE_INCONNUE"}));
  EXPECT_EQ(a["echecs"][0]["nombre"], 2);
  EXPECT_EQ(a["echecs"][0]["derniereHeure"], 1);
  EXPECT_EQ(a["echecs"][0]["nom"], "recent.json");
  EXPECT_EQ(a["echecs"][0]["complet"], true);
  EXPECT_EQ(a["echecs"][1]["derniereHeure"], 0);
  EXPECT_EQ(a["archivesErreurs"]["fichiers"], 5);

  Execution texte = arbre.lancer({"--etat"});
  EXPECT_EQ(texte.statut, 2);
  for (const char* ligne :
       {"Société A : à voir maintenant\n", "Société Recente : à regarder\n",
        "Société SansCles : à voir maintenant\n  connexion impossible à résoudre : ",
        "  interrompue : coupee.json le ", ", méthode compta.collaborateur.create, processus ",
        "  réclamation abandonnée : abandon.json (processus ", "  en cours : tenue.json (",
        "  en attente : 2 demande(s), la plus ancienne depuis 40 min\n",
        "  échecs JSON_INVALIDE : 2 en 24 h dont 1 dans l'heure ; dernier le ",
        "à voir maintenant : 4 société(s), 1 sans rien à signaler ("}) {
    EXPECT_TRUE(contientTexte(texte.sortie, ligne)) << ligne << "\n" << texte.sortie;
  }
  EXPECT_FALSE(contientTexte(texte.sortie, "Calme")) << texte.sortie;
  EXPECT_FALSE(contientTexte(texte.sortie, "perime.json")) << texte.sortie;

  // Nothing was claimed, moved or answered by the looks.
  EXPECT_TRUE(arbre.existe("dossiers/A/om/abandon.json"));
  EXPECT_EQ(arbre.lire("dossiers/A/om/.en-cours/abandon.json").find("reponse"), std::string::npos);
}

// A tree that only waits is 1, a quiet one 0, a missing folder 3; arguments are checked.
TEST_F(Etat, StatutsDUneFileSansUrgence) {
  arbre.creerSociete({.nom = "A"});
  Execution calme = arbre.lancer({"--etat"});
  EXPECT_EQ(calme.statut, 0);
  EXPECT_TRUE(calme.sortie.starts_with("rien à signaler : 1 société(s), 1 sans rien à signaler ("))
      << calme.sortie;
  EXPECT_EQ(std::ranges::count(calme.sortie, '\n'), 1) << calme.sortie;
  arbre.demande("A", "a.json", collaborateur("M1"));
  EXPECT_EQ(arbre.lancer({"--etat"}).statut, 0);
  vieillir(arbre, "dossiers/A/om/a.json", std::chrono::minutes(16));
  EXPECT_EQ(arbre.lancer({"--etat", "dossiers"}).statut, 1);
  Execution absent = arbre.lancer({"--etat", "nulle-part"});
  EXPECT_EQ(absent.statut, 3);
  EXPECT_TRUE(contientTexte(absent.erreur, "nulle-part")) << absent.erreur;
  EXPECT_EQ(arbre.lancer({"--etat", "dossiers", "autre"}).statut, 3);
  EXPECT_EQ(arbre.lancer({"--etat", "--vu"}).statut, 3);
}

// Two interrupted requests: `--vu` clears the one named, in "om" or in its archive, and touches
// no other file; a request of the other's name written since clears it too.
TEST_F(Etat, VuEffaceUneSeuleDemandeInterrompue) {
  arbre.creerSociete({.nom = "A"});
  for (const char* nom : {"x.json", "y.json"}) {
    arbre.demande("A", nom, collaborateur(nom));
    marqueAbandonnee(arbre, "A", nom);
  }
  ASSERT_EQ(arbre.lancer({}).statut, 0);
  auto interrompues = [&] {
    Execution e = arbre.lancer({"--etat", "--json"});
    return std::pair(e.statut, noms(societe(e.reponse(), "A")["interrompues"]));
  };
  EXPECT_EQ(interrompues(), std::pair(2, std::vector<std::string>{"x.json", "y.json"}));

  const std::vector<std::string> avant = fichiers(arbre);
  Execution vu = arbre.lancer({"--etat", "--vu", "dossiers/A/om/archives_erreurs/x.json"});
  EXPECT_EQ(vu.statut, 0) << vu.erreur;
  EXPECT_EQ(vu.sortie, "x.json marquée vérifiée : elle n'est plus signalée.\n");
  EXPECT_EQ(interrompues(), std::pair(2, std::vector<std::string>{"y.json"}));
  const std::vector<std::string> apres = fichiers(arbre);
  std::vector<std::string> changes;
  std::ranges::set_symmetric_difference(avant, apres, std::back_inserter(changes));
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_TRUE(contientTexte(changes[0], "x.json.interrompue")) << changes[0];
  EXPECT_EQ(arbre.lire("dossiers/A/om/archives_erreurs/x.json"), collaborateur("x.json"));

  Execution encore = arbre.lancer({"--etat", "--vu", "dossiers/A/om/x.json"});
  EXPECT_EQ(encore.statut, 1);
  EXPECT_TRUE(contientTexte(encore.erreur, "déjà marquée vérifiée")) << encore.erreur;
  EXPECT_EQ(arbre.lancer({"--etat", "--vu", "dossiers/A/om/z.json"}).statut, 1);
  // A record is no request.
  EXPECT_EQ(
      arbre.lancer({"dossiers/A/om/.etat/y.json.interrompue"}).reponse()["erreurs"][0]["code"],
      "FICHIER_REFUSE");

  arbre.demande("A", "y.json", collaborateur("Y2"));
  vieillir(arbre, "dossiers/A/om/y.json", std::chrono::seconds(-5)); // written after the answer
  ASSERT_EQ(arbre.lancer({}).statut, 0);
  EXPECT_EQ(interrompues(), std::pair(0, std::vector<std::string>{}));
}

// A scan's answers, archives and company writes are the same with and without `--etat` runs
// started beside it.
TEST_F(Etat, UnBalayageNeChangePasQuandOnRegarde) {
  auto preparer = [](Arbre& a) {
    a.creerSociete({.nom = "A"});
    for (int i = 0; i < 12; ++i) {
      a.demande("A", fmt::format("c{:02}.json", i), collaborateur(fmt::format("M{:02}", i)));
      a.demande("A", fmt::format("e{:02}.json", i), i % 2 ? "pas du JSON" : "{}");
    }
    marqueAbandonnee(a, "A", "c05.json");
  };
  auto resultat = [](Arbre& a, const Execution& balayage) {
    json reponses = balayage.reponse();
    for (json& r : reponses) {
      r["reponse"].erase("dureeMs");
      r["fichier"] = fs::u8path(r["fichier"].get<std::string>()).filename().string();
    }
    return json{{"reponses", reponses},
                {"archives", a.noms("dossiers/A/om/archives")},
                {"erreurs", a.noms("dossiers/A/om/archives_erreurs")},
                {"om", a.noms("dossiers/A/om")},
                {"collaborateurs", a.societe("dossiers/A/om/A.mae")["compta"]["collaborateurs"]}};
  };
  Arbre seul;
  preparer(seul);
  const json attendu = resultat(seul, seul.lancer({}));
  preparer(arbre);
  std::vector<std::vector<std::string>> runs = {{}};
  for (int i = 0; i < 10; ++i) {
    runs.push_back(i % 2 ? std::vector<std::string>{"--etat"}
                         : std::vector<std::string>{"--etat", "--json"});
  }
  std::vector<Execution> executions = arbre.lancerEnsemble(runs);
  for (std::size_t i = 1; i < executions.size(); ++i) {
    EXPECT_TRUE(executions[i].statut >= 0 && executions[i].statut <= 2) << executions[i].erreur;
  }
  EXPECT_EQ(resultat(arbre, executions[0]), attendu);
}

} // namespace
} // namespace vandrake::essais
