// The secrets sweep: every method's failure paths and the connection failures, run through the
// program with a distinctive password, leave it in no response, log, warning, standard stream,
// archive, nor any file of the tree or of the runs' temporary folder.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>

#include "app/tests/arbre.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Distinctive enough that finding it in an output cannot be a coincidence.
constexpr std::string_view secret = "Balayage-Secret-Zq8Kw31";

// The accented folder name is given as UTF-8, which the path converts to the platform's own
// encoding whatever the compiler's narrow character set.
fs::path dossierDemo() {
  return fs::path(VANDRAKE_DOSSIER_SOURCES) / "demo" / "dossiers" / fs::path(u8"Démo") / "om";
}

// The path is turned into UTF-8 bytes for the file reader, copied one by one because u8string
// holds another character type. A file that cannot be read fails the test but does not throw: the
// empty text parses to a discarded value.
json lireJson(const fs::path& chemin) {
  const std::u8string u8 = chemin.u8string();
  Resultat<std::string> contenu = plateforme::lireFichier(std::string(u8.begin(), u8.end()));
  EXPECT_TRUE(contenu);
  return json::parse(contenu ? *contenu : std::string(), nullptr, false);
}

// The demonstration's requests by name, one of each method at least.
std::vector<std::pair<std::string, json>> demandesDemo() {
  // The extension keeps out the company file, demo.mae, which lies in the same folder.
  std::vector<std::pair<std::string, json>> demandes;
  for (const fs::directory_entry& e : fs::directory_iterator(dossierDemo())) {
    if (e.path().extension() == ".json") {
      demandes.emplace_back(e.path().filename().string(), lireJson(e.path()));
    }
  }
  // A directory is listed in no set order, while the first test below runs these requests one
  // after the other on a single company, each finding what the earlier ones left. Sorting by name
  // makes that sequence the same everywhere.
  std::sort(demandes.begin(), demandes.end());
  return demandes;
}

// Every write and every process of the stand-in fails, with Sage's manner of text.
json fautesDesEcritures() {
  // A kind that is not in this list gets no rule, so its writes would go through: a new kind that
  // the program writes has to be added here for the sweep to cover its failure.
  static const char* const especes[] = {"Adresse",
                                        "Analytique",
                                        "Article",
                                        "ArticleNomenclature",
                                        "Collaborateur",
                                        "CompteA",
                                        "CompteG",
                                        "Depot",
                                        "DepotEmplacement",
                                        "DocumentAcompte",
                                        "DocumentEcheance",
                                        "DocumentInterne",
                                        "DocumentLigne",
                                        "DocumentReglement",
                                        "DocumentStock",
                                        "DocumentVente",
                                        "Ecriture",
                                        "EcritureA",
                                        "EcritureIn",
                                        "Famille",
                                        "InfoLibre",
                                        "Journal",
                                        "LigneReglementEcheance",
                                        "ProcessDocTransferer",
                                        "ProcessDocument",
                                        "ProcessEncoder",
                                        "ProcessRecalculPrixCompose",
                                        "ProcessReglerEcheances",
                                        "ProcessTransfert",
                                        "ProcessTransformer",
                                        "Reglement",
                                        "Telecom",
                                        "Transformation",
                                        "TransformationVente",
                                        "Client",
                                        "Fournisseur",
                                        "Tiers",
                                        "TiersBanque",
                                        "TiersContact",
                                        "ClientLivraison",
                                        "ArticleTarifClient",
                                        "ArticleTarifFournisseur",
                                        "Unite"};
  json regles = json::array();
  for (const char* espece : especes) {
    // Each kind is paired with all three members, whichever of them it uses, which gives 43 x 3 =
    // 129 rules.
    for (const char* membre : {"Write", "WriteDefault", "Process"}) {
      regles.push_back(
          {{"espece", espece}, {"membre", membre}, {"echec", "Enregistrement refusé."}});
    }
  }
  return regles;
}

// The user list of a company file, with one user. Given the secret it agrees with the stored
// password; given another text it makes the connection fail.
json utilisateurs(std::string_view motDePasse) {
  return json::array({{{"nom", utilisateur}, {"motDePasse", motDePasse}}});
}

// Reads the first error only, so the response must have one: callers pass refused responses.
std::string code(const json& reponse) {
  return reponse["erreurs"][0]["code"];
}

// Both sides get the same password, so a company made here can be opened unless a test then
// changes or removes its file.
class Secrets : public EssaiProgramme {
protected:
  // A company of the stand-in whose user's password, stored and in its file, is the secret.
  void societe(const std::string& nom, json donnees) {
    // The data is taken by value, so the caller's copy is untouched; a user list already in it is
    // replaced.
    donnees["utilisateurs"] = utilisateurs(secret);
    arbre.creerSociete({.nom = nom, .donnees = donnees, .motDePasseStocke = std::string(secret)});
  }
};

// Each method's request on a company that has none of what it refers to (its checks fail), on
// the demonstration's company as the requests before it left it with every Sage write failing,
// and with data that does not decode.
TEST_F(Secrets, LesEchecsDeChaqueMethodeNeMontrentPasLeMotDePasse) {
  // Controles and Donnees are empty, while Demo starts as the demonstration's company and changes
  // as the requests are run on it.
  societe("Controles", json::object());
  societe("Demo", lireJson(dossierDemo() / "demo.mae"));
  societe("Donnees", json::object());
  // Read once and copied into each company made in the loop, which is created without credentials
  // of its own. Their company files come from Demo's and so carry the same user and password.
  const std::string identifiants = arbre.lire("dossiers/Demo/chat/secrets.dat");
  std::set<std::string> methodes;
  for (const auto& [fichier, demande] : demandesDemo()) {
    methodes.insert(demande["methode"]);
    // Only dropped here; the scan after the loop runs it.
    arbre.demande("Controles", fichier, demande.dump());
    // The company as the requests before this one left it, every write failing.
    const std::string nom = "Etapes-" + fichier.substr(0, fichier.size() - 5);
    // Must be read before this request runs on Demo. Taken afterwards, the copy would already hold
    // what the request creates, and it could be refused by a check before reaching the write that
    // has to fail. The 5 characters cut from the name above are ".json".
    json etat = arbre.societe("dossiers/Demo/om/Demo.mae");
    etat["fautes"] = fautesDesEcritures();
    arbre.creerSociete({.nom = nom, .donnees = etat, .identifiants = false});
    arbre.ecrire("dossiers/" + nom + "/chat/secrets.dat", identifiants);
    arbre.demande(nom, fichier, demande.dump());
    // Run at once and without faults, so that the next turn of the loop copies a company that
    // holds its result.
    arbre.lancer({arbre.demande("Demo", fichier, demande.dump())});
  }
  // The set keeps one request per method even where the demonstration has several. Text in place
  // of an object cannot be decoded as any method's data.
  for (const std::string& methode : methodes) {
    arbre.demande("Donnees", methode + ".json",
                  json{{"methode", methode}, {"data", "texte"}}.dump());
  }

  // No argument means a scan, which takes all the waiting requests of these companies in one run.
  // Its status is 0 even though many of them are refused.
  Execution e = arbre.lancer({});
  ASSERT_EQ(e.statut, 0) << e.erreur;
  std::map<std::string, std::set<std::string>> codes;
  std::set<std::string> etapes;
  // The company is the folder two levels above the request: "dossiers/Etapes-x/om/x.json" gives
  // "Etapes-x".
  for (const json& r : e.reponse()) {
    const std::string societe =
        fs::path(r["fichier"].get<std::string>()).parent_path().parent_path().filename().string();
    const json& reponse = r["reponse"];
    // Successes have no error to read and are passed over. The companies of the failing writes,
    // one per request, are gathered under the single key "Etapes".
    if (reponse["ok"] == false) {
      codes[societe.starts_with("Etapes-") ? "Etapes" : societe].insert(code(reponse));
    }
  }
  // Shows that the sweep got as far as the writes, the lines and the processes; without this,
  // requests all stopped by an early check would pass unnoticed. Other codes may appear beside
  // these.
  for (const char* attendu :
       {"SAGE_WRITE", "SAGE_WRITE_LIGNE", "SAGE_LIGNE_WRITE", "SAGE_PROCESS"}) {
    EXPECT_TRUE(codes["Etapes"].contains(attendu)) << attendu;
  }
  for (const char* attendu : {"ARTICLE_INCONNU", "CLIENT_INCONNU", "COMPTE_INCONNU",
                              "DEPOT_INCONNU", "JOURNAL_INCONNU", "FOURNISSEUR_INCONNU"}) {
    EXPECT_TRUE(codes["Controles"].contains(attendu)) << attendu;
  }
  // Equality this time: data that does not decode must give this one code for every method.
  EXPECT_EQ(codes["Donnees"], std::set<std::string>{"DATA_INVALIDE"});
}

// A wrong password, a company file that is not one, a company folder without one and a server
// that does not have the company, each in the
// one-file mode, in the worker and in a scan.
TEST_F(Secrets, LesConnexionsRefuseesNeMontrentPasLeMotDePasse) {
  // The stored password stays the secret while the company file is rewritten with another one, so
  // the two no longer agree.
  societe("MauvaisMdp", json::object());
  arbre.ecrire("dossiers/MauvaisMdp/om/MauvaisMdp.mae",
               json{{"utilisateurs", utilisateurs("Autre-Mdp-0042")}}.dump());
  // Created whole and then stripped of its file, so that the credentials stay in place and only
  // the file is lacking.
  societe("SansFichier", json::object());
  fs::remove(fs::u8path(arbre.chemin("dossiers/SansFichier/om/SansFichier.mae")));
  societe("BaseInvalide", json::object());
  arbre.ecrire("dossiers/BaseInvalide/om/BaseInvalide.mae", "pas une base");
  // Its file is removed as well, but spc.json names a server and a base, so the failure is that of
  // opening the base and not that of a missing file.
  societe("Serveur", json::object());
  fs::remove(fs::u8path(arbre.chemin("dossiers/Serveur/om/Serveur.mae")));
  arbre.ecrire("dossiers/Serveur/om/spc.json",
               R"({"companyName":"Serveur","serveurSQL":"SRV-ABSENT","baseSQL":"BASE"})");
  // An empty folder stands for the server, so the base asked for is not found there. The
  // variable's former value is kept to be put back after the last run.
  const std::string serveur = plateforme::joindre(arbre.temporaire(), "serveur-vide");
  ASSERT_TRUE(plateforme::creerDossiers(serveur));
  const std::optional<std::string> ancien =
      plateforme::variableEnvironnement("VANDRAKE_SIMULATEUR_SERVEUR");
  // Up to the line that restores the variable, only EXPECT checks are used: an ASSERT that failed
  // would leave the test with the variable still changed.
  plateforme::definirVariableEnvironnement("VANDRAKE_SIMULATEUR_SERVEUR", serveur);

  const std::string demande = R"({"methode":"compta.collaborateur.create",)"
                              R"("data":{"matricule":"M1","nom":"N","prenom":"P"}})";
  const struct {
    const char* societe;
    const char* code;
    const char* cause;
  } cas[] = {
      {"MauvaisMdp", "CONNEXION_SAGE", "mot de passe incorrect"},
      {"BaseInvalide", "CONNEXION_SAGE", "n'est pas une base valide"},
      {"SansFichier", "CONNEXION_INCONNUE", "aucun fichier dossier"},
      {"Serveur", "CONNEXION_SAGE", "Impossible d'ouvrir la base"},
  };
  std::string lignes;
  // Each company gets the same request under three names, one for each mode: seul.json is run at
  // once, ligne.json is queued as a line for the worker, scan.json waits for the scan.
  for (const auto& c : cas) {
    SCOPED_TRACE(c.societe);
    Execution e = arbre.lancer({arbre.demande(c.societe, "seul.json", demande)});
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(code(e.reponse()), c.code);
    EXPECT_TRUE(contientTexte(e.sortie, c.cause)) << e.sortie;
    lignes += json{{"fichier", arbre.demande(c.societe, "ligne.json", demande)}}.dump() + "\n";
    arbre.demande(c.societe, "scan.json", demande);
  }
  // The worker goes before the scan, which would otherwise find the ligne.json requests too and
  // answer eight instead of four.
  Execution travailleur = arbre.lancer({"--worker"}, lignes);
  Execution balayage = arbre.lancer({});
  plateforme::definirVariableEnvironnement("VANDRAKE_SIMULATEUR_SERVEUR", ancien);

  const json liste = balayage.reponse();
  // Stops on a wrong count, since the loop below reads the list by the index of the cases.
  ASSERT_EQ(liste.size(), std::size(cas)) << balayage.sortie;
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    SCOPED_TRACE(cas[i].societe);
    EXPECT_EQ(code(liste[i]["reponse"]), cas[i].code);
    // The worker's output holds the answers of all four companies, so this checks that the cause
    // appears in it, not on which line.
    EXPECT_TRUE(contientTexte(travailleur.sortie, cas[i].cause)) << travailleur.sortie;
    // A request refused for its connection is still archived with the errors, in each of the three
    // modes.
    for (const char* fichier : {"seul.json", "ligne.json", "scan.json"}) {
      EXPECT_TRUE(arbre.existe("dossiers/" + std::string(cas[i].societe) + "/om/archives_erreurs/" +
                               fichier))
          << fichier;
    }
  }
}

} // namespace
} // namespace vandrake::essais
