// Bad input at the edges of the file drop: each file gets its coded answer and ends in
// "archives_erreurs"; what is not a request file is neither listed nor moved. Folders that are
// read-only, unreadable files and full disks are real: a mount namespace or another user.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "app/tests/arbre.h"
#include "app/tests/isolement.h"
#include "plateforme/fichiers.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

std::string collaborateur(const std::string& matricule, const std::string& nom) {
  return R"({"methode":"compta.collaborateur.create","data":{"matricule":")" + matricule +
         R"(","nom":")" + nom + R"(","prenom":"P"}})";
}

class Bords : public EssaiProgramme {
protected:
  std::size_t collaborateurs(std::string_view societe = "A") const {
    const json donnees =
        arbre.societe("dossiers/" + std::string(societe) + "/om/" + std::string(societe) + ".mae");
    return donnees.contains("compta")
               ? donnees["compta"].value("collaborateurs", json::array()).size()
               : 0;
  }
};

std::string code(const json& reponse) {
  return reponse["erreurs"][0].value("code", "");
}

namespace fs = std::filesystem;

TEST_F(Bords, UnContenuHorsNormeDonneSonCodeEtFinitEnErreur) {
  arbre.creerSociete({.nom = "A"});
  const std::string profond = R"({"methode":"compta.collaborateur.create","data":)" +
                              std::string(100000, '[') + std::string(100000, ']') + "}";
  const struct {
    const char* nom;
    std::string contenu;
    const char* message;
  } cas[] = {
      {"profond", profond, "json: imbrication de plus de 1000 niveaux"},
      {"octet_nul", collaborateur("M1", std::string("a\0b", 3)), "control character U+0000 (NUL)"},
      {"octet_nul_hors_chaine", std::string("{\0}", 3),
       "json: syntaxe invalide à l'octet 2: octet nul"},
      {"vide", "", "json: syntaxe invalide à l'octet 1: "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string fichier = std::string(c.nom) + ".json";
    Execution e = arbre.lancer({arbre.demande("A", fichier, c.contenu)});
    EXPECT_EQ(e.statut, 1);
    EXPECT_EQ(e.reponse()["erreurs"][0]["code"], "JSON_INVALIDE");
    EXPECT_TRUE(contientTexte(e.reponse()["erreurs"][0]["message"].get<std::string>(), c.message))
        << e.sortie;
    EXPECT_EQ(arbre.lire("dossiers/A/om/archives_erreurs/" + fichier), c.contenu);
    EXPECT_FALSE(arbre.existe("dossiers/A/om/" + fichier));
  }
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives"));
}

// A request of several MiB is read whole; bytes that are not UTF-8 reach Sage as U+FFFD.
TEST_F(Bords, UneDemandeVolumineuseOuNonUtf8EstTraitee) {
  arbre.creerSociete({.nom = "A"});
  const std::string gros = collaborateur("M1", "Durand") + std::string(6 * 1024 * 1024, ' ');
  // Built from characters: no string literal here holds bytes that are not UTF-8.
  const std::string utf8 = collaborateur("M2", std::string{'D', '\xC3', '(', '\xFF'});
  for (const auto& [fichier, contenu] : {std::pair{"gros.json", gros}, {"utf8.json", utf8}}) {
    SCOPED_TRACE(fichier);
    Execution e = arbre.lancer({arbre.demande("A", fichier, contenu)});
    EXPECT_EQ(e.reponse()["ok"], true) << e.sortie;
    EXPECT_EQ(arbre.lire(std::string("dossiers/A/om/archives/") + fichier), contenu);
  }
  const json societe = arbre.societe("dossiers/A/om/A.mae");
  EXPECT_TRUE(contientTexte(societe.dump(), "D\xEF\xBF\xBD(\xEF\xBF\xBD")) << societe.dump();
}

// A folder named like a request is not listed by a scan, refused given directly, and left.
TEST_F(Bords, UnDossierNommeCommeUneDemandeResteEnPlace) {
  arbre.creerSociete({.nom = "A"});
  arbre.ecrire("dossiers/A/om/x.json/dedans.json", collaborateur("M1", "N"));
  arbre.demande("A", "y.json", collaborateur("M2", "N"));

  Execution balayage = arbre.lancer({});
  const json liste = balayage.reponse();
  ASSERT_EQ(liste.size(), 1u) << balayage.sortie;
  const std::string y = liste[0]["fichier"].get<std::string>();
  EXPECT_TRUE(y.ends_with("y.json"));
  EXPECT_EQ(balayage.erreur, "avertissement: " + y.substr(0, y.size() - 6) +
                                 "x.json ignoré (pas un fichier ordinaire)\n");
  Execution direct = arbre.lancer({"dossiers/A/om/x.json"});
  EXPECT_EQ(direct.statut, 1);
  EXPECT_EQ(direct.reponse()["erreurs"][0]["code"], "FICHIER_INTROUVABLE");
  EXPECT_TRUE(arbre.existe("dossiers/A/om/x.json/dedans.json"));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives_erreurs/x.json"));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives/x.json"));
}

// A link whose target has gone, named like a request: a scan does not list it and leaves it, and
// the next request still runs; given directly, it is not found and left.
TEST_F(Bords, UnLienSansCibleNEstNiListeNiDeplace) {
  if (!arbre.racine().starts_with('/')) {
    GTEST_SKIP() << "liens symboliques POSIX seulement";
  }
  arbre.creerSociete({.nom = "A"});
  std::filesystem::create_symlink(arbre.chemin("dossiers/A/om/partie.txt"),
                                  arbre.chemin("dossiers/A/om/a.json"));
  arbre.demande("A", "b.json", collaborateur("M1", "N"));

  Execution e = arbre.lancer({});
  const json liste = e.reponse();
  ASSERT_EQ(liste.size(), 1u) << e.sortie;
  EXPECT_TRUE(liste[0]["fichier"].get<std::string>().ends_with("b.json"));
  EXPECT_EQ(liste[0]["reponse"]["ok"], true);
  Execution direct = arbre.lancer({"dossiers/A/om/a.json"});
  EXPECT_EQ(direct.reponse()["erreurs"][0]["code"], "FICHIER_INTROUVABLE");
  EXPECT_TRUE(std::filesystem::is_symlink(arbre.chemin("dossiers/A/om/a.json")));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives_erreurs"));
}

// Paths over 260 characters, with accents and spaces, are read, logged and archived.
TEST_F(Bords, UnCheminDePlusDe260CaracteresEstTraite) {
  const std::string societe = "Société " + std::string(120, 'e');
  const std::string fichier = "demande à traiter " + std::string(120, 'd') + ".json";
  arbre.creerSociete({.nom = societe});
  const std::string chemin = arbre.demande(societe, fichier, collaborateur("M1", "N"));
  ASSERT_GT(chemin.size(), 260u);

  Execution e = arbre.lancer({chemin});
  EXPECT_EQ(e.reponse()["ok"], true) << e.sortie << e.erreur;
  EXPECT_TRUE(arbre.existe("dossiers/" + societe + "/om/archives/" + fichier));
  EXPECT_EQ(arbre.noms("dossiers/" + societe + "/om/logs").size(), 1u);
  EXPECT_EQ(e.erreur, "");
}

// A request file nobody may read, in each mode: FICHIER_INTROUVABLE naming the cause, then moved
// whole, rights unchanged, to "archives_erreurs" (a rename needs no read right), so that it is
// answered once; its log goes beside the program, the company is untouched.
TEST_F(Bords, UneDemandeIllisibleEstRefuseeEtArchiveeIntacte) {
  if (auto raison = isolement::nobodyIndisponible(arbre)) {
    GTEST_SKIP() << *raison;
  }
  arbre.creerSociete({.nom = "A"});
  const struct {
    const char* nom;
    std::vector<std::string> arguments;
    std::string entree;
  } cas[] = {
      {"seule.json", {"dossiers/A/om/seule.json"}, ""},
      {"travailleur.json",
       {"--worker"},
       R"({"fichier":"dossiers/A/om/travailleur.json"})"
       "\n"},
      {"balayage.json", {}, ""},
  };
  for (const auto& c : cas) {
    arbre.demande("A", c.nom, collaborateur("M1", c.nom));
    fs::permissions(arbre.chemin(std::string("dossiers/A/om/") + c.nom), fs::perms::none);
  }
  isolement::donnerANobody(arbre.racine());
  arbre.lancerPar(isolement::commeNobody());
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Execution e = arbre.lancer(c.arguments, c.entree);
    EXPECT_EQ(e.statut, c.nom == std::string("seule.json") ? 1 : 0) << e.erreur;
    EXPECT_TRUE(contientTexte(e.sortie, "FICHIER_INTROUVABLE")) << e.sortie;
    EXPECT_TRUE(
        contientTexte(e.sortie, std::string("dossiers/A/om/") + c.nom + ": Permission denied"))
        << e.sortie;
    const std::string archive = std::string("dossiers/A/om/archives_erreurs/") + c.nom;
    EXPECT_EQ(arbre.lire(archive), collaborateur("M1", c.nom));
    EXPECT_EQ(fs::status(arbre.chemin(archive)).permissions(), fs::perms::none);
    EXPECT_FALSE(arbre.existe(std::string("dossiers/A/om/") + c.nom));
    const std::string base = fs::path(c.nom).stem().string();
    EXPECT_EQ(arbre.journal("logs_erreurs", base).size(), 1u); // the result line only
  }
  EXPECT_FALSE(arbre.existe("dossiers/A/om/archives"));
  EXPECT_FALSE(arbre.existe("dossiers/A/om/.en-cours"));
  EXPECT_EQ(collaborateurs(), 0u);
}

// A real read-only "archives" (a read-only mount, so a rename into it fails, the system says
// across devices, before it says read-only): the first run writes, answers, cannot move, keeps the
// answer in the marker and warns; the next runs (one file, worker, scan) repeat it without calling
// Sage and retry the move; once the folder is writable the request is archived and the marker gone.
TEST_F(Bords, UnDossierArchivesEnLectureSeuleGardeLaReponseSansRejouer) {
  if (auto raison = isolement::espacesIndisponibles(arbre)) {
    GTEST_SKIP() << *raison;
  }
  arbre.creerSociete({.nom = "A"});
  const std::string demande = collaborateur("M1", "Durand");
  arbre.demande("A", "c.json", demande);
  ASSERT_TRUE(fs::create_directory(arbre.chemin("dossiers/A/om/archives")));
  arbre.lancerPar(isolement::enLectureSeule(arbre.chemin("dossiers/A/om/archives")));

  Execution premiere = arbre.lancer({"dossiers/A/om/c.json"});
  ASSERT_EQ(premiere.statut, 0) << premiere.sortie << premiere.erreur;
  const json reponse = premiere.reponse();
  EXPECT_TRUE(contientTexte(premiere.erreur, "avertissement: archivage de dossiers/A/om/c.json "
                                             "impossible"))
      << premiere.erreur;
  EXPECT_TRUE(contientTexte(arbre.lire("dossiers/A/om/.en-cours/c.json"), "\"reponse\""));
  EXPECT_EQ(collaborateurs(), 1u);

  const struct {
    const char* mode;
    std::vector<std::string> arguments;
    std::string entree;
  } reprises[] = {
      {"seule", {"dossiers/A/om/c.json"}, ""},
      {"travailleur", {"--worker"}, "{\"fichier\":\"dossiers/A/om/c.json\"}\n"},
      {"balayage", {}, ""},
  };
  for (const auto& r : reprises) {
    SCOPED_TRACE(r.mode);
    Execution e = arbre.lancer(r.arguments, r.entree);
    EXPECT_TRUE(contientTexte(e.sortie, "\"identifiant\":" + reponse["identifiant"].dump()))
        << e.sortie;
    EXPECT_TRUE(contientTexte(e.erreur, "réponse déjà donnée par un traitement précédent"))
        << e.erreur;
    EXPECT_TRUE(contientTexte(e.erreur, "archivage de")) << e.erreur;
    EXPECT_EQ(arbre.lire("dossiers/A/om/c.json"), demande);
    EXPECT_EQ(collaborateurs(), 1u);
  }

  arbre.lancerPar({});
  Execution derniere = arbre.lancer({"dossiers/A/om/c.json"});
  EXPECT_EQ(derniere.statut, 0) << derniere.sortie;
  EXPECT_EQ(derniere.reponse()["identifiant"], reponse["identifiant"]);
  EXPECT_EQ(arbre.lire("dossiers/A/om/archives/c.json"), demande);
  EXPECT_FALSE(arbre.existe("dossiers/A/om/c.json"));
  EXPECT_TRUE(arbre.marques("dossiers/A/om").empty());
  EXPECT_EQ(collaborateurs(), 1u);
}

// A full disk under each part of the tree: every request gets its coded answer, none is said
// written when it was not, none is lost or cut; the next run, with room, goes on.
TEST_F(Bords, UnDisquePleinDonneSonCodeSansRienPerdre) {
  if (auto raison = isolement::espacesIndisponibles(arbre)) {
    GTEST_SKIP() << *raison;
  }
  using isolement::Disque;
  const struct {
    const char* societe;
    const char* plein; // relative to om
    Disque disque;
    const char* code;    // empty: ok
    const char* finit;   // where the request is after the run
    const char* avertit; // on standard error
    std::size_t ecrits;  // records in the company after the run
  } cas[] = {
      {"Logs", "logs", {}, "", "archives", "incomplet (No space left on device)", 1},
      {"Marque", "", {}, "RESERVATION_IMPOSSIBLE", "archives_erreurs", "No space left", 0},
      {"Societe", "", {.aPart = ".en-cours"}, "SAGE_WRITE", "archives_erreurs", "incomplet", 0},
      {"Dossiers", "", {.inodes = true, .aPart = ".en-cours"}, "SAGE_WRITE", "", "archivage de", 0},
  };
  const std::string demande = collaborateur("M1", "Durand");
  for (const auto& c : cas) {
    SCOPED_TRACE(c.societe);
    arbre.creerSociete({.nom = c.societe});
    const std::string om = "dossiers/" + std::string(c.societe) + "/om";
    arbre.demande(c.societe, "c.json", demande);
    const std::string plein = om + (*c.plein ? "/" + std::string(c.plein) : "");
    ASSERT_TRUE(plateforme::creerDossiers(arbre.chemin(plein)));
    arbre.lancerPar(isolement::disquePlein(
        arbre.chemin(plein), arbre.chemin(std::string("cache-") + c.societe), c.disque));
    Execution e = arbre.lancer({om + "/c.json"});
    arbre.lancerPar({});
    const json reponse = e.reponse();
    EXPECT_EQ(reponse["ok"], *c.code == '\0') << e.sortie << e.erreur;
    if (*c.code != '\0') {
      EXPECT_EQ(code(reponse), c.code) << e.sortie;
    }
    EXPECT_TRUE(contientTexte(e.erreur, c.avertit)) << e.erreur;
    const std::string fin = om + (*c.finit ? "/" + std::string(c.finit) : "") + "/c.json";
    EXPECT_EQ(arbre.lire(fin), demande);
    EXPECT_EQ(collaborateurs(c.societe), c.ecrits);
    for (const std::string& nom : arbre.noms(om)) {
      EXPECT_FALSE(nom.starts_with(".plein") || contientTexte(nom, ".tmp")) << nom;
    }
  }

  // With room again: the request left in "om" gets its recorded answer, is not run again and
  // is archived; new requests are written, once.
  for (const auto& c : cas) {
    arbre.demande(c.societe, "d.json", collaborateur("M2", "Martin"));
  }
  Execution balayage = arbre.lancer({});
  const json resultats = balayage.reponse();
  ASSERT_EQ(resultats.size(), std::size(cas) + 1) << balayage.sortie;
  for (const json& r : resultats) {
    const bool laissee = r["fichier"].get<std::string>().ends_with("Dossiers/om/c.json");
    EXPECT_EQ(r["reponse"]["ok"], !laissee) << r.dump();
  }
  EXPECT_TRUE(contientTexte(balayage.erreur, "réponse déjà donnée par un traitement précédent"));
  EXPECT_EQ(arbre.lire("dossiers/Dossiers/om/archives_erreurs/c.json"), demande);
  for (const auto& c : cas) {
    SCOPED_TRACE(c.societe);
    EXPECT_EQ(collaborateurs(c.societe), c.ecrits + 1);
    EXPECT_TRUE(arbre.existe("dossiers/" + std::string(c.societe) + "/om/archives/d.json"));
    EXPECT_TRUE(arbre.marques("dossiers/" + std::string(c.societe) + "/om").empty());
  }
}

// A commit that lands in the journal while the fold of the journal into the company file cannot
// be written (a full disk) is answered as written, once: the fold waits for the next commit.
TEST_F(Bords, UnRepliImpossibleNAnnulePasUnEnregistrementFait) {
  if (auto raison = isolement::espacesIndisponibles(arbre)) {
    GTEST_SKIP() << *raison;
  }
  arbre.creerSociete({.nom = "R"});
  const std::string om = "dossiers/R/om";
  // A journal past the size that calls for a fold, continuing the company file as written.
  std::uint64_t empreinte = 14695981039346656037ull;
  for (const unsigned char c : arbre.lire(om + "/R.mae")) {
    empreinte = (empreinte ^ c) * 1099511628211ull;
  }
  std::string journal = json{{"socle", "fnv1a64:" + std::to_string(empreinte)}}.dump() + "\n";
  for (int i = 0; journal.size() < 300 * 1024 || journal.size() % 4096 > 2048; ++i) {
    const std::string nom = "Existant" + std::to_string(i);
    journal +=
        json{{"operations",
              {{{"ranger", "compta.collaborateurs"},
                {"champ", "CO_Identite"},
                {"enregistrement",
                 {{"Matricule", "E" + std::to_string(i)}, {"Nom", nom}, {"CO_Identite", nom}}}}}}}
            .dump() +
        "\n";
  }
  arbre.ecrire(om + "/R.mae.journal", journal);
  const std::size_t avant = collaborateurs("R");
  arbre.demande("R", "c.json", collaborateur("M1", "Durand"));

  // No byte left but the slack of the journal's last page, enough for one more entry.
  arbre.lancerPar(isolement::disquePlein(arbre.chemin(om), arbre.chemin("cache-R"),
                                         {.aPart = ".en-cours", .kio = 1024}));
  Execution e = arbre.lancer({om + "/c.json"});
  arbre.lancerPar({});
  ASSERT_TRUE(e.reponse().is_object()) << e.sortie << e.erreur;
  EXPECT_EQ(e.reponse()["ok"], true) << e.sortie << e.erreur;
  EXPECT_EQ(collaborateurs("R"), avant + 1);
  EXPECT_TRUE(arbre.existe(om + "/archives/c.json"));
  for (const std::string& nom : arbre.noms(om)) {
    EXPECT_FALSE(contientTexte(nom, ".tmp")) << nom;
  }

  // With room, the next commit folds: everything is in the company file, once.
  arbre.demande("R", "d.json", collaborateur("M2", "Martin"));
  EXPECT_EQ(arbre.lancer({om + "/d.json"}).reponse()["ok"], true);
  EXPECT_EQ(collaborateurs("R"), avant + 2);
  EXPECT_FALSE(arbre.existe(om + "/R.mae.journal"));
}

} // namespace
} // namespace vandrake::essais
