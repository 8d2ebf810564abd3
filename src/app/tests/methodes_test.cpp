// The method table: lookup by exact name, decoding of the data, handler checks, and the two
// methods carried out against the stand-in.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// Drives the program with one request file at a time for company A and compares both the JSON
// answer and the log lines. A test writes its envelope as raw text, `executer` runs it and keeps
// the outcome, and `etapes` uses that outcome to pick the log folder, so it must be called before
// the next run replaces it. Each test starts from a newly created company, but the runs inside one
// test share it: later requests meet what earlier ones wrote.
struct Attendu {
  std::string code;
  std::string message;
  friend bool operator==(const Attendu&, const Attendu&) = default;
  friend void PrintTo(const Attendu& a, std::ostream* os) { *os << a.code << ": " << a.message; }
};

// A response without `erreurs` gives an empty list, so a request that succeeds by mistake shows up
// as a plain mismatch. The order of the response is kept, and the tests compare it.
std::vector<Attendu> erreurs(const json& reponse) {
  std::vector<Attendu> liste;
  for (const json& e : reponse.value("erreurs", json::array())) {
    liste.push_back({e["code"], e["message"]});
  }
  return liste;
}

// A request file; `data` absent when empty.
std::string enveloppe(std::string_view methode, std::string_view data) {
  // The method name goes through the JSON encoder, so a name holding a quote or a tab still makes
  // a valid envelope. The data is pasted in as written, which lets a test choose the exact
  // spelling of a number, such as 3e1.
  std::string texte = "{\"methode\":" + json(methode).dump();
  // Leaving the key out is a different case from sending null: the first is refused as
  // DATA_INVALIDE, the second is decoded to defaults.
  if (!data.empty()) {
    texte += ",\"data\":" + std::string(data);
  }
  return texte + "}";
}

class Methodes : public EssaiProgramme {
protected:
  void SetUp() override { arbre.creerSociete({.nom = "A"}); }

  // Runs one request file of company A; answers its response.
  json executer(std::string_view fichier, std::string_view contenu) {
    derniere_ = arbre.lancer({arbre.demande("A", fichier, contenu)});
    return derniere_.reponse();
  }

  // The step texts of a request's log, wherever its outcome put it.
  std::vector<std::string> etapes(std::string_view base) const {
    // The log folder follows the exit status of the last run only, so `base` has to name the
    // request of that run.
    const bool ok = derniere_.statut == 0;
    return arbre.journal(ok ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
  }

  Execution derniere_;
};

const char* const collaborateur = "compta.collaborateur.create";
const char* const champPersonnalise = "gescom.article.champPersonnalise.declare";

TEST_F(Methodes, UnNomHorsDeLaTableEstInconnuEtCiteTelQuel) {
  const struct {
    std::string methode;
    // The name as the message shows it, in its JSON form: a real tab in `methode` is expected here
    // as a backslash followed by t.
    std::string cite;
  } cas[] = {
      {"Gescom.document.create", R"("Gescom.document.create")"},
      {"gescom.document.create ", R"("gescom.document.create ")"},
      {"Compta.collaborateur.create", R"("Compta.collaborateur.create")"},
      {"compta.collaborateur.create\t", R"("compta.collaborateur.create\t")"},
      {"a\"b", R"("a\"b")"},
  };
  int i = 0;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.methode);
    // A base name of its own for each case keeps `etapes` from reading the log of an earlier one.
    const std::string base = "inconnue" + std::to_string(i++);
    json r = executer(base + ".json", enveloppe(c.methode, "{}"));
    EXPECT_EQ(erreurs(r), (std::vector<Attendu>{
                              {"METHODE_INCONNUE",
                               "méthode " + c.cite + " non supportée (voir docs/METHODES.md)"}}));
    // Nothing is logged beyond the pipeline's own lines.
    EXPECT_EQ(etapes(base).size(), 5u);
  }
}

TEST_F(Methodes, DesDonneesQuiNeSeDecodentPasSontInvalidesSansLigneDeControle) {
  const struct {
    const char* methode;
    // The last three sizes are numbers that must still fail to decode. 30.5 has a fraction, 3e1 is
    // worth 30 but is not written as an integer, and 4294967296 is 2^32: cut to 32 bits it would
    // become 0 and answer TAILLE_INVALIDE instead.
    const char* data;
  } cas[] = {
      {collaborateur, ""},
      {collaborateur, R"("Durand")"},
      {collaborateur, R"([])"},
      {collaborateur, R"({"nom":12})"},
      {collaborateur, R"({"vendeur":"oui"})"},
      {champPersonnalise, R"({"nom":"Couleur","taille":"30"})"},
      {champPersonnalise, R"({"nom":"Couleur","taille":30.5})"},
      {champPersonnalise, R"({"nom":"Couleur","taille":3e1})"},
      {champPersonnalise, R"({"nom":"Couleur","taille":4294967296})"},
  };
  int i = 0;
  for (const auto& c : cas) {
    SCOPED_TRACE(std::string(c.methode) + " " + c.data);
    const std::string base = "invalide" + std::to_string(i++);
    json r = executer(base + ".json", enveloppe(c.methode, c.data));
    ASSERT_EQ(erreurs(r).size(), 1u);
    EXPECT_EQ(erreurs(r)[0].code, "DATA_INVALIDE");
    EXPECT_FALSE(erreurs(r)[0].message.empty());
    std::vector<std::string> lignes = etapes(base);
    // A request that reaches its checks logs six lines, with the check line at index 4. Five
    // lines, the fourth being the established connection, show that decoding failed after the
    // connection and before the checks.
    ASSERT_EQ(lignes.size(), 5u);
    EXPECT_EQ(lignes[3], "Connexion Sage établie");
  }
}

TEST_F(Methodes, LesControlesDuCollaborateurRelevantToutesLesErreursDansLOrdre) {
  json r =
      executer("vide.json", enveloppe(collaborateur, R"({"matricule":"","nom":"","prenom":""})"));
  EXPECT_EQ(erreurs(r),
            (std::vector<Attendu>{{"MATRICULE_MANQUANT", "Le matricule est obligatoire."},
                                  {"NOM_MANQUANT", "Le nom est obligatoire."},
                                  {"PRENOM_MANQUANT", "Le prénom est obligatoire."}}));
  std::vector<std::string> lignes = etapes("vide");
  // Four lines up to the connection, the check line and the result; a write would have added a
  // seventh.
  ASSERT_EQ(lignes.size(), 6u);
  // The check line with both texts empty, and no write line.
  EXPECT_EQ(lignes[4], "Contrôles pré-écriture (collaborateur,  )");
  EXPECT_TRUE(lignes[5].starts_with("[RESULTAT] ")) << lignes[5];

  // A null data record keeps every default and fails the same checks.
  r = executer("data-nulle.json", enveloppe(collaborateur, "null"));
  // Three empty texts, so the same three codes as above, where an absent record would have given
  // the single DATA_INVALIDE.
  EXPECT_EQ(erreurs(r).size(), 3u);
}

TEST_F(Methodes, LesControlesDuChampPersonnaliseSuiventLeurOrdre) {
  const struct {
    const char* data;
    // Codes in the order the checks raise them, the name before the size. A size left out fails
    // like 0, and -3 with an empty name gives both codes, since the first failure does not stop
    // the second check.
    std::vector<std::string> codes;
  } cas[] = {
      {R"({"nom":"Couleur"})", {"TAILLE_INVALIDE"}},
      {R"({"nom":"Couleur","taille":0})", {"TAILLE_INVALIDE"}},
      {R"({"nom":"","taille":-3})", {"NOM_MANQUANT", "TAILLE_INVALIDE"}},
      {R"({"taille":12})", {"NOM_MANQUANT"}},
  };
  int i = 0;
  for (const auto& c : cas) {
    SCOPED_TRACE(c.data);
    const std::string base = "champ" + std::to_string(i++);
    json r = executer(base + ".json", enveloppe(champPersonnalise, c.data));
    std::vector<std::string> codes;
    for (const Attendu& e : erreurs(r)) {
      codes.push_back(e.code);
    }
    EXPECT_EQ(codes, c.codes);
    std::vector<std::string> lignes = etapes(base);
    ASSERT_EQ(lignes.size(), 6u);
    EXPECT_TRUE(lignes[4].starts_with("Contrôles (déclaration champ personnalisé article, nom="))
        << lignes[4];
  }
  EXPECT_EQ(
      erreurs(executer("messages.json", enveloppe(champPersonnalise, R"({"taille":-1})"))),
      (std::vector<Attendu>{{"NOM_MANQUANT", "Le nom du champ personnalisé est obligatoire."},
                            {"TAILLE_INVALIDE", "La taille doit être strictement positive."}}));
}

TEST_F(Methodes, UnCollaborateurDeMemesNomEtPrenomEstMisAJourMatriculeCompris) {
  json r =
      executer("creation.json", enveloppe(collaborateur, R"({"matricule":"M001","nom":"Durand",)"
                                                         R"("prenom":"Marie","vendeur":true})"));
  // The duration changes from run to run, so it is copied from the response itself; everything
  // else must match exactly. If the response had no duration, the expected value would still hold
  // 0 and the comparison would fail.
  EXPECT_EQ(r, json::parse(R"({"ok":true,"identifiant":"M001","message":"Collaborateur créé.",)"
                           R"("dureeMs":)" +
                           std::to_string(r.value("dureeMs", 0)) + "}"));
  std::vector<std::string> lignes = etapes("creation");
  ASSERT_EQ(lignes.size(), 7u);
  // The last line is left out here because it repeats the response; only its beginning is checked
  // below.
  EXPECT_EQ(std::vector(lignes.begin(), lignes.end() - 1),
            (std::vector<std::string>{"Vandrake 1.2.18 (build 2026-11-09)",
                                      "Méthode demandée: compta.collaborateur.create",
                                      "Connexion Sage (mode=mae)", "Connexion Sage établie",
                                      "Contrôles pré-écriture (collaborateur, Durand Marie)",
                                      "Création du collaborateur dans SAGE"}));
  EXPECT_TRUE(lignes.back().starts_with("[RESULTAT] {\"ok\":true")) << lignes.back();

  // The existing record is found by last and first name, not by staff number: M777 is unknown at
  // this point, yet the request updates the record created as M001.
  r = executer("maj.json",
               enveloppe(collaborateur, R"({"matricule":"M777","nom":"Durand","prenom":"Marie"})"));
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["identifiant"], "M777");
  EXPECT_EQ(r["message"], "Collaborateur mis à jour.");

  // The update kept the flag it did not send; the staff number changed in place.
  json stockes = arbre.societe("dossiers/A/om/A.mae")["compta"]["collaborateurs"];
  // A single record proves that the update did not add a second one beside M001.
  ASSERT_EQ(stockes.size(), 1u);
  EXPECT_EQ(stockes[0]["Matricule"], "M777");
  EXPECT_EQ(stockes[0]["Vendeur"], true);

  // A single blank counts as a name: another collaborator. Its staff number is checked by Sage
  // alone.
  r = executer("autre.json",
               enveloppe(collaborateur, R"({"matricule":"M778","nom":" ","prenom":"Marie"})"));
  EXPECT_EQ(r["message"], "Collaborateur créé.");
  // M777 has belonged to Marie Durand since the update. Paul Martin is a new name, so this is a
  // creation that passes the checks and fails only at the write, hence a SAGE_ code.
  r = executer("doublon.json",
               enveloppe(collaborateur, R"({"matricule":"M777","nom":"Martin","prenom":"Paul"})"));
  ASSERT_EQ(erreurs(r).size(), 1u);
  EXPECT_EQ(erreurs(r)[0].code, "SAGE_WRITE");
}

TEST_F(Methodes, UnChampPersonnaliseDeclareDeuxFoisEstRefuseParSage) {
  const std::string data = R"({"nom":"Couleur","taille":30})";
  json r = executer("premier.json", enveloppe(champPersonnalise, data));
  EXPECT_EQ(r["ok"], true);
  EXPECT_EQ(r["identifiant"], "Couleur");
  EXPECT_EQ(r["message"],
            "Champ personnalisé texte \"Couleur\" (30 caractères) déclaré sur les articles.");
  std::vector<std::string> lignes = etapes("premier");
  ASSERT_EQ(lignes.size(), 7u);
  EXPECT_EQ(lignes[4], "Contrôles (déclaration champ personnalisé article, nom=Couleur)");
  EXPECT_EQ(lignes[5], "Déclaration du champ personnalisé dans SAGE");

  // The checks do not look for an existing field, so the same request gets past them again and is
  // refused by the declaration itself.
  r = executer("second.json", enveloppe(champPersonnalise, data));
  ASSERT_EQ(erreurs(r).size(), 1u);
  EXPECT_EQ(erreurs(r)[0].code, "SAGE_CREATE_INFOLIBRE");
  // Only the prefix, which names the call and the field, is compared; the text after it is left
  // free.
  EXPECT_TRUE(erreurs(r)[0].message.starts_with("CreateInfoLibre(Couleur): "))
      << erreurs(r)[0].message;
}

} // namespace
} // namespace vandrake::essais
