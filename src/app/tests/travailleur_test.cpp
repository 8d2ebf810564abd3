// Worker mode: the line protocol and the connection held from one request to the next.
#include <filesystem>
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// The trailing space belongs to the marker: reponses cuts exactly this many characters before
// parsing.
constexpr std::string_view marqueur = "@@VANDRAKE@@ ";
// Compared whole, version included, so this literal has to follow the program's version.
const std::string pret = R"(@@VANDRAKE@@ {"pret":true,"version":"1.2.18"})";
// The refusal of a line that is not a request, with the reason that follows the expected form.
std::string refus(std::string_view raison) {
  return R"(@@VANDRAKE@@ {"ok":false,"erreurs":[{"code":"DEMANDE_INVALIDE",)"
         R"("message":"ligne attendue : {\"fichier\":\"\u003cchemin\u003e\"}: )" +
         std::string(raison) + R"("}],"dureeMs":0})";
}
const std::string demandeInvalide = refus(R"(clé \"fichier\" absente ou vide)");

// Valid for a company created without any data. Sending it twice to the same company is expected
// to succeed both times.
const char* const collaborateur = R"({"methode":"compta.collaborateur.create",)"
                                  R"("data":{"matricule":"M001","nom":"Durand","prenom":"Marie"}})";

// A last piece without a line feed is reported as a failure and left out of the list, so output
// cut short cannot pass for a full line.
std::vector<std::string> lignes(const std::string& sortie) {
  std::vector<std::string> liste;
  std::size_t debut = 0;
  while (debut < sortie.size()) {
    std::size_t fin = sortie.find('\n', debut);
    EXPECT_NE(fin, std::string::npos) << "ligne sans fin: " << sortie.substr(debut);
    if (fin == std::string::npos) {
      break;
    }
    liste.push_back(sortie.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return liste;
}

// The responses after the ready line.
std::vector<json> reponses(const Execution& e) {
  // The first line is skipped without being looked at. Parsing is told not to throw: a malformed
  // line becomes a discarded value, which then fails the caller's checks instead of ending the
  // test.
  std::vector<json> liste;
  std::vector<std::string> toutes = lignes(e.sortie);
  EXPECT_FALSE(toutes.empty());
  for (std::size_t i = 1; i < toutes.size(); ++i) {
    EXPECT_TRUE(toutes[i].starts_with(marqueur)) << toutes[i];
    liste.push_back(json::parse(toutes[i].substr(marqueur.size()), nullptr, false));
  }
  return liste;
}

// Built by the JSON library, so backslashes and quotes in the path are escaped.
std::string ligne(const std::string& fichier) {
  return json{{"fichier", fichier}}.dump() + "\n";
}

class Travailleur : public EssaiProgramme {
protected:
  // The whole input is given at once; the worker serves it and stops when it ends.
  Execution servir(std::string_view entree) { return arbre.lancer({"--worker"}, entree); }

  // Returns the whole log, pipeline lines included; the tests below find the line about the held
  // connection at index 3. The flag ok picks the folder, so it must match the outcome expected of
  // the request.
  std::vector<std::string> etapes(std::string_view societe, std::string_view base,
                                  bool ok = true) const {
    const std::string dossier =
        "dossiers/" + std::string(societe) + (ok ? "/om/logs" : "/om/logs_erreurs");
    return arbre.journal(dossier, base);
  }
};

// With no input there is still one ready line, and the end of input is a normal end with status 0.
TEST_F(Travailleur, AnnonceQuIlEstPretAvantDeLireEtFinitSansEntree) {
  Execution e = servir("");
  EXPECT_EQ(e.statut, 0);
  EXPECT_EQ(e.sortie, pret + "\n");
}

// Each refusal says why the line is not a request: a Windows path written without escaping its
// backslashes is named as such.
TEST_F(Travailleur, LesLignesVidesSontSauteesEtLesDemandesMalFormeesRefuseesAvecLeurRaison) {
  const struct {
    std::string ligne;
    std::string raison; // a part of the refusal's reason
  } cas[] = {
      {"hello", "syntaxe invalide"},
      {"{}", R"(clé \"fichier\" absente ou vide)"},
      {R"({"fichier":""})", R"(clé \"fichier\" absente ou vide)"},
      {"null", R"(clé \"fichier\" absente ou vide)"},
      {"[]", "impossible de lire une liste"},
      {R"({"fichier":12})", R"(impossible de lire un nombre dans le champ \"fichier\")"},
      {R"({"fichier":"C:\dossiers\A\om\a.json"})", "forbidden character after backslash"},
  };
  // Starts with an empty line and one holding a lone CR LF, and an empty line follows each case.
  // If a blank line were answered, the count of outputs below would be too high.
  std::string entree = "\n\r\n";
  for (const auto& c : cas) {
    entree += c.ligne + "\n\n";
  }
  Execution e = servir(entree);
  EXPECT_EQ(e.statut, 0);
  std::vector<std::string> sorties = lignes(e.sortie);
  ASSERT_EQ(sorties.size(), std::size(cas) + 1) << e.sortie;
  EXPECT_EQ(sorties.front(), pret);
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    SCOPED_TRACE(cas[i].ligne);
    // Cuts the model refusal at the place of its empty reason, so that the fixed beginning is
    // compared in full and the reason is checked apart.
    EXPECT_TRUE(sorties[i + 1].starts_with(refus("").substr(0, refus("").find(": \"}]"))))
        << sorties[i + 1];
    EXPECT_TRUE(contientTexte(sorties[i + 1], cas[i].raison)) << sorties[i + 1];
  }
  // Index 0 is the ready line, so index 2 answers the second case, "{}". This one is compared
  // whole, down to the duration of 0.
  EXPECT_EQ(sorties[2], demandeInvalide);
  // No log, no archive: the folder holds the program alone.
  EXPECT_EQ(arbre.noms("").size(), 1u);
}

TEST_F(Travailleur, LaCleFichierSeReconnaitSansEgardALaCasseEtLaFinDeLigneCRLF) {
  arbre.creerSociete({.nom = "A"});
  const std::string chemin = arbre.demande("A", "casse.json", collaborateur);
  // Differs from the usual request in two ways at once: the capital letter of the key and the
  // carriage return before the line feed.
  Execution e = servir(json{{"Fichier", chemin}}.dump() + "\r\n");
  std::vector<json> r = reponses(e);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]["ok"], true);
  EXPECT_TRUE(arbre.existe("dossiers/A/om/archives/casse.json"));
}

TEST_F(Travailleur, UneLigneQuiNeTientPasEnUnMegaoctetEstRefuseeEtLaLectureContinue) {
  // Blanks around a JSON value are allowed, so padded lines are still requests.
  auto ligneDe = [](std::size_t octets) { return std::string(octets - 2, ' ') + "{}"; };
  // 1024 * 1024 = 1048576 bytes with the line feed, so the text itself may have 1048575.
  // ligneDe(limite - 1) plus its feed just fits, and ligneDe(limite) plus its feed is one byte
  // over. ligneDe needs a size of at least 2, as it subtracts the two braces from an unsigned
  // number.
  const std::size_t limite = 1024 * 1024; // the line with its line feed
  const std::string tropLongue =
      R"(@@VANDRAKE@@ {"ok":false,"erreurs":[{"code":"DEMANDE_INVALIDE","message":)"
      R"("ligne trop longue : 1048576 octets au plus, fin de ligne comprise"}],"dureeMs":0})";
  const std::string& invalide = demandeInvalide;
  // A padded "{}" is answered by the missing key refusal, which proves that the line was read to
  // its end. The short line beside it shows that reading goes on after a refusal, and three
  // megabytes give one refusal, not three. A last line without a feed has the same limit: limite -
  // 1 bytes pass and limite bytes do not.
  const struct {
    const char* nom;
    std::string entree;
    std::vector<std::string> reponses;
  } cas[] = {
      {"au-dela des 64 Kio", ligneDe(200 * 1024) + "\n{}\n", {invalide, invalide}},
      {"juste a la limite", ligneDe(limite - 1) + "\n{}\n", {invalide, invalide}},
      {"derniere ligne sans fin juste a la limite",
       "{}\n" + ligneDe(limite - 1),
       {invalide, invalide}},
      {"un octet de trop", ligneDe(limite) + "\n{}\n", {tropLongue, invalide}},
      {"trois megaoctets puis une ligne", ligneDe(3 * limite) + "\n\n{}\n", {tropLongue, invalide}},
      {"derniere ligne sans fin trop longue", "{}\n" + ligneDe(limite), {invalide, tropLongue}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Execution e = servir(c.entree);
    EXPECT_EQ(e.statut, 0);
    std::vector<std::string> attendues = c.reponses;
    attendues.insert(attendues.begin(), pret);
    EXPECT_EQ(lignes(e.sortie), attendues);
    EXPECT_EQ(e.erreur, "");
  }
}

// An answer that cannot be written ends the worker with status 1 and its cause, like the other
// modes; nothing is printed as a success.
TEST_F(Travailleur, UneReponseQuiNePeutEtreEcriteFinitEnEchec) {
  // Linux's /dev/full accepts being opened and fails writes for lack of space. The test is skipped
  // on systems that do not have it.
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "pas de /dev/full";
  }
  arbre.creerSociete({.nom = "A"});
  const std::string chemin = arbre.demande("A", "r.json", collaborateur);
  // The three ways to run the program: worker, one file as argument, and scan without arguments.
  // The worker fails as early as its ready line, before it reads the request.
  const struct {
    std::vector<std::string> arguments;
    std::string entree;
  } cas[] = {{{"--worker"}, ligne(chemin)}, {{chemin}, ""}, {{}, ""}};
  for (const auto& c : cas) {
    Execution e = arbre.lancer(c.arguments, c.entree, "/dev/full");
    EXPECT_EQ(e.statut, 1);
    EXPECT_TRUE(contientTexte(e.erreur, "erreur d'écriture de la réponse: ")) << e.erreur;
  }
}

// The first log must show a connection being opened; the second must show the reuse and no
// opening.
TEST_F(Travailleur, LaConnexionEstReutiliseePourLaMemeSocieteApresUneSondeReussie) {
  arbre.creerSociete({.nom = "A"});
  const std::string un = arbre.demande("A", "un.json", collaborateur);
  const std::string deux = arbre.demande("A", "deux.json", collaborateur);
  Execution e = servir(ligne(un) + ligne(deux));

  EXPECT_EQ(e.statut, 0);
  ASSERT_EQ(reponses(e).size(), 2u);
  EXPECT_TRUE(contient(etapes("A", "un"), "Connexion Sage établie"));
  std::vector<std::string> second = etapes("A", "deux");
  EXPECT_TRUE(contient(second, "Connexion Sage réutilisée (processus persistant)"));
  EXPECT_FALSE(contient(second, "Connexion Sage établie"));
}

// The sequence A, B, A shows that one connection is held at a time: going to B drops that of A, so
// the last request has to open it again.
TEST_F(Travailleur, ChaqueChangementDeSocieteOuvreUneNouvelleConnexion) {
  arbre.creerSociete({.nom = "A"});
  arbre.creerSociete({.nom = "B"});
  const std::string entree = ligne(arbre.demande("A", "a1.json", collaborateur)) +
                             ligne(arbre.demande("B", "b1.json", collaborateur)) +
                             ligne(arbre.demande("A", "a2.json", collaborateur));
  Execution e = servir(entree);

  ASSERT_EQ(reponses(e).size(), 3u);
  for (const auto& [societe, base] : {std::pair{"A", "a1"}, {"B", "b1"}, {"A", "a2"}}) {
    SCOPED_TRACE(base);
    for (const json& r : reponses(e)) {
      EXPECT_EQ(r["ok"], true);
    }
    EXPECT_TRUE(contient(etapes(societe, base), "Connexion Sage établie"));
  }
}

TEST_F(Travailleur, UneReponseEnEchecRefermeLaConnexionTenue) {
  arbre.creerSociete({.nom = "A"});
  // "{}" is readable JSON but names no method. It fails after the connection has been taken up,
  // unlike a request file that cannot be decoded.
  const std::string entree = ligne(arbre.demande("A", "un.json", collaborateur)) +
                             ligne(arbre.demande("A", "deux.json", "{}")) +
                             ligne(arbre.demande("A", "trois.json", collaborateur));
  Execution e = servir(entree);

  std::vector<json> r = reponses(e);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[1]["erreurs"][0]["code"], "METHODE_INCONNUE");
  std::vector<std::string> deux = etapes("A", "deux", false);
  ASSERT_GE(deux.size(), 3u);
  // The failing request did reuse the connection, and the closing is logged just before the last
  // line. The third request then has to open a new one.
  EXPECT_EQ(deux[3], "Connexion Sage réutilisée (processus persistant)");
  EXPECT_EQ(deux[deux.size() - 2], "Réponse en échec : connexion Sage refermée par précaution");
  EXPECT_TRUE(contient(etapes("A", "trois"), "Connexion Sage établie"));
}

TEST_F(Travailleur, UneDemandeEchoueeAvantLaConnexionNeLaFermePas) {
  arbre.creerSociete({.nom = "A"});
  // The two middle requests fail before they need the connection, one because its file is absent
  // and the other because its content is a list. The fourth must still find the connection opened
  // by the first.
  const std::string entree = ligne(arbre.demande("A", "un.json", collaborateur)) +
                             ligne(arbre.chemin("dossiers/A/om/absent.json")) +
                             ligne(arbre.demande("A", "deux.json", "[]")) +
                             ligne(arbre.demande("A", "trois.json", collaborateur));
  Execution e = servir(entree);

  ASSERT_EQ(reponses(e).size(), 4u);
  EXPECT_TRUE(contient(etapes("A", "trois"), "Connexion Sage réutilisée (processus persistant)"));
}

TEST_F(Travailleur, UneSondeEchoueeRouvreLaConnexion) {
  // The probe is the only reader of FactoryCompteG here: its first call fails.
  arbre.creerSociete({.nom = "A",
                      .donnees = {{"fautes",
                                   {{{"espece", "FactoryCompteG"},
                                     {"membre", "ExistNumero"},
                                     {"pendant", 1},
                                     {"echec", "Base inaccessible."}}}}}});
  // The first request opens its connection without probing it, so the single injected failure
  // falls on the probe made for the second.
  const std::string entree = ligne(arbre.demande("A", "un.json", collaborateur)) +
                             ligne(arbre.demande("A", "deux.json", collaborateur));
  Execution e = servir(entree);

  ASSERT_EQ(reponses(e).size(), 2u);
  std::vector<std::string> deux = etapes("A", "deux");
  ASSERT_GE(deux.size(), 5u);
  // The beginning and the end of the line are checked and the cause between them is left free. The
  // next line must be the new opening, within the same request.
  EXPECT_TRUE(deux[3].starts_with("Connexion Sage conservée inutilisable (lecture en base "
                                  "impossible: ExistNumero(): "))
      << deux[3];
  EXPECT_TRUE(deux[3].ends_with(") : réouverture")) << deux[3];
  EXPECT_EQ(deux[4], "Connexion Sage établie");
}

} // namespace
} // namespace vandrake::essais
