/*
 * Opens connections on a simulated company and checks what Open, Sonde and Close do when a step is
 * refused. Tests inject faults through controle_, run the call, then compare the failure text, the
 * number of COM initialisations and the references still alive. The fixture writes a new company
 * and notes the COM count before the test body, then compares that count again in TearDown, so a
 * leak fails even a test that doesn't look for it. Faults stay armed until they are cleared or
 * used up, which is why the table tests clear them before each case.
 */
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom {
namespace {

using Json = nlohmann::json;
using simulateur::essai::AvecSimulateur;
using simulateur::essai::seulesReferences;

// The expected texts take this part from the simulator's own helper, so the tables spell out only
// the prefixes that Open and Sonde add.
std::string exception(std::string_view description) {
  return simulateur::essai::texteAutomation(simulateur::essai::codes::exception, description);
}

// `motif` with "{chemin}" standing for the company file and "*" for any text.
bool correspond(std::string_view texte, std::string motif, const std::string& chemin) {
  // 8 is the length of "{chemin}"; only the first occurrence is replaced.
  if (auto i = motif.find("{chemin}"); i != std::string::npos) {
    motif.replace(i, 8, chemin);
  }
  // Only the first star is a wildcard; a later one would be compared literally.
  auto etoile = motif.find('*');
  if (etoile == std::string::npos) {
    return texte == motif;
  }
  std::string_view debut = std::string_view(motif).substr(0, etoile);
  std::string_view fin = std::string_view(motif).substr(etoile + 1);
  // The size test keeps the two halves from sharing characters: with "ab*ba", the text "aba"
  // starts with "ab" and ends with "ba", yet 3 < 4 refuses it.
  return texte.size() >= debut.size() + fin.size() && texte.starts_with(debut) &&
         texte.ends_with(fin);
}

// Holds valid "mae" settings. Tests that need bad settings alter a copy of connexion_. The fixture
// takes the bare name, so the settings type has to be written model::Connexion.
class Connexion : public AvecSimulateur {
protected:
  void SetUp() override {
    AvecSimulateur::SetUp();
    chemin_ = ecrireSociete();
    connexion_.mode = "mae";
    connexion_.mae = chemin_;
    connexion_.login = std::string(simulateur::essai::utilisateur);
    connexion_.motDePasse = std::string(simulateur::essai::motDePasse);
    comAuDepart_ = automation::initialisationsComEnCours();
  }
  void TearDown() override {
    // The locals of the test body are already destroyed here, so a Conn left open has had its
    // destructor run. A missing release shows as a higher count, a double one as a lower count.
    EXPECT_EQ(automation::initialisationsComEnCours(), comAuDepart_);
    AvecSimulateur::TearDown();
  }

  // The failure of Open; checks that it leaves nothing behind and never shows the password.
  std::string echecOpen(const model::Connexion& connexion) {
    Resultat<Conn> conn = Open(connexion);
    if (conn) {
      // ADD_FAILURE rather than FAIL, because FAIL returns without a value and this function
      // returns a string.
      ADD_FAILURE() << "Open a réussi";
      return "";
    }
    // Checked while the failed result is still in scope: Open itself must have undone its steps,
    // without help from a later destructor.
    EXPECT_EQ(automation::initialisationsComEnCours(), comAuDepart_);
    EXPECT_TRUE(seulesReferences(controle_));
    // Needs a non-empty password: find("") returns 0, which would fail the check whatever the
    // text.
    EXPECT_EQ(conn.faute().texte().find(connexion.motDePasse), std::string::npos);
    return conn.faute().texte();
  }

  std::string chemin_;
  model::Connexion connexion_;
  int comAuDepart_ = 0;
};

TEST_F(Connexion, OuvreSondeEtFerme) {
  Resultat<Conn> conn = Open(connexion_);
  ASSERT_TRUE(conn) << conn.faute().texte();
  // One initialisation serves both applications, hence + 1 and not + 2.
  EXPECT_EQ(automation::initialisationsComEnCours(), comAuDepart_ + 1);
  // ok() says only that the property could be read; a false IsOpen is caught by Sonde just below.
  EXPECT_TRUE(GetPropBool(conn->Cpta(), "IsOpen").ok());
  Statut sonde = conn->Sonde();
  EXPECT_TRUE(sonde) << sonde.faute().texte();

  Resultat<Objet> lien = GetPropDispatchStrict(conn->Cial(), "CptaApplication");
  ASSERT_TRUE(lien);
  EXPECT_EQ(*GetPropString(*lien, "Name"), chemin_) << "Commercial lié à Compta";
  // lien holds a reference of its own. Kept, it would outlive Close and be counted by
  // seulesReferences.
  lien->reinitialiser();

  conn->Close();
  EXPECT_FALSE(conn->Cpta());
  EXPECT_EQ(automation::initialisationsComEnCours(), comAuDepart_);
  EXPECT_TRUE(seulesReferences(controle_));
  // A second Close must do nothing; if it released COM again, the count would fall below
  // comAuDepart_.
  conn->Close();
  EXPECT_EQ(automation::initialisationsComEnCours(), comAuDepart_);
}

TEST_F(Connexion, ChaqueEtapeDOpenDonneSonTexte) {
  struct Cas {
    Json regle;
    std::string attendu;
  };
  // The cases follow the order of Open: Compta is created, configured and opened, then Commercial
  // is created, linked to it, configured and opened. A refused creation loses its description,
  // hence exception(""). The UserPwd texts leave out the value, where UserName shows it. Both
  // applications log on through a Loggable, so "apres" 1 lets Compta's UserPwd through and refuses
  // the next one, Commercial's.
  const Cas cas[] = {
      {{{"espece", "ApplicationCompta"}, {"membre", "@creation"}, {"echec", "Pas de licence."}},
       "création de l'objet Compta: " + exception("")},
      {{{"espece", "ApplicationCompta"}, {"membre", "Name"}, {"echec", "Lecture seule."}},
       "configuration connexion Compta: Name = {chemin}: " + exception("Lecture seule.")},
      {{{"espece", "ApplicationCompta"}, {"membre", "Loggable"}, {"echec", "x"}},
       "configuration connexion Compta: accès Loggable: lecture Loggable: " + exception("x")},
      {{{"espece", "ApplicationCompta"}, {"membre", "Loggable"}, {"reponse", {{"type", "vide"}}}},
       "configuration connexion Compta: accès Loggable: propriété Loggable lisible mais vide"},
      {{{"espece", "Loggable"}, {"membre", "UserName"}, {"echec", "Trop long."}},
       "configuration connexion Compta: UserName = Admin: " + exception("Trop long.")},
      {{{"espece", "Loggable"}, {"membre", "UserPwd"}, {"echec", "Trop long."}},
       "configuration connexion Compta: UserPwd: " + exception("Trop long.")},
      {{{"espece", "ApplicationCompta"}, {"membre", "Open"}, {"echec", "Base verrouillée."}},
       "ouverture connexion Compta: Open(): " + exception("Base verrouillée.")},
      {{{"espece", "ApplicationCial"}, {"membre", "@creation"}, {"echec", "Pas de licence."}},
       "création de l'objet Commercial: " + exception("")},
      {{{"espece", "ApplicationCial"}, {"membre", "CptaApplication"}, {"echec", "Refusé."}},
       "liaison Commercial -> Compta: CptaApplication = *: " + exception("Refusé.")},
      {{{"espece", "ApplicationCial"}, {"membre", "Name"}, {"echec", "Lecture seule."}},
       "configuration connexion Commercial: Name = {chemin}: " + exception("Lecture seule.")},
      {{{"espece", "Loggable"}, {"membre", "UserPwd"}, {"apres", 1}, {"echec", "Trop long."}},
       "configuration connexion Commercial: UserPwd: " + exception("Trop long.")},
      {{{"espece", "ApplicationCial"}, {"membre", "Open"}, {"echec", "Base verrouillée."}},
       "ouverture connexion Commercial: Open(): " + exception("Base verrouillée.")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.regle.dump());
    // Without this the rule of an earlier step would still fire first and hide the case under
    // test.
    controle_.effacerFautes();
    controle_.ajouterFaute(c.regle);
    std::string texte = echecOpen(connexion_);
    EXPECT_TRUE(correspond(texte, c.attendu, chemin_)) << texte;
  }
}

TEST_F(Connexion, LaSocieteRefuseLOuverture) {
  // No fault is injected here: the simulated company itself refuses the logon, then the missing
  // file.
  model::Connexion mauvais = connexion_;
  mauvais.motDePasse = "Faux-9f3";
  EXPECT_EQ(echecOpen(mauvais), "ouverture connexion Compta: Open(): " +
                                    exception("Nom d'utilisateur ou mot de passe incorrect."));

  model::Connexion absente = connexion_;
  // Setting Name to a path that doesn't exist is accepted; the failure appears only at Open().
  absente.mae = dossier_.chemin("absente.mae");
  EXPECT_EQ(echecOpen(absente), "ouverture connexion Compta: Open(): " +
                                    exception("Impossible d'ouvrir la base " + absente.mae + "."));
}

TEST_F(Connexion, ProgIdDeSecours) {
  // "pendant" 1 limits the refusal to one creation, so Open succeeds only if it tries a second
  // time for each application. The same rule without "pendant" makes Open fail.
  controle_.ajouterFaute(
      {{"espece", "ApplicationCompta"}, {"membre", "@creation"}, {"pendant", 1}, {"echec", "x"}});
  controle_.ajouterFaute(
      {{"espece", "ApplicationCial"}, {"membre", "@creation"}, {"pendant", 1}, {"echec", "x"}});
  Resultat<Conn> conn = Open(connexion_);
  ASSERT_TRUE(conn) << conn.faute().texte();
}

TEST_F(Connexion, ModeInconnu) {
  // The mode is compared with its case: "MAE" is not "mae".
  model::Connexion majuscules = connexion_;
  majuscules.mode = "MAE";
  EXPECT_EQ(echecOpen(majuscules), "configuration connexion Compta: mode de connexion inconnu: "
                                   "\"MAE\" (attendu \"mae\" ou \"server\")");
  // The unknown mode is quoted with escapes, so a quote or a line break in it can't break up the
  // message.
  majuscules.mode = "s\"q\nl";
  EXPECT_EQ(echecOpen(majuscules), "configuration connexion Compta: mode de connexion inconnu: "
                                   "\"s\\\"q\\nl\" (attendu \"mae\" ou \"server\")");
}

TEST_F(Connexion, ModeServeur) {
  // Server and base names are resolved under this folder: "SRV" and "CPTA" lead to SRV/CPTA.json.
  controle_.definirDossierServeur(dossier_.chemin(""));
  // Built from char8_t so that the bytes are read as UTF-8; from a plain std::string, Windows
  // would use its narrow code page and could misread accents.
  std::filesystem::create_directories(
      std::filesystem::path(
          std::u8string(reinterpret_cast<const char8_t*>(chemin_.data()), chemin_.size()))
          .parent_path() /
      "SRV");
  controle_.ecrireSociete(dossier_.chemin("SRV/CPTA.json"), simulateur::essai::societeMinimale());
  controle_.ecrireSociete(dossier_.chemin("SRV/CIAL.json"), simulateur::essai::societeMinimale());
  model::Connexion serveur = connexion_;
  serveur.mode = "server";
  serveur.mae.clear();
  serveur.serveur = "SRV";
  serveur.baseCompta = "CPTA";
  serveur.baseGescom = "CIAL";

  // CompanyName refused on both: only an empty companyName goes through.
  controle_.ajouterFaute(
      {{"espece", "ApplicationCompta"}, {"membre", "CompanyName"}, {"echec", "x"}});
  controle_.ajouterFaute(
      {{"espece", "ApplicationCial"}, {"membre", "CompanyName"}, {"echec", "x"}});
  {
    // The block destroys this Conn before echecOpen runs, since echecOpen expects the starting COM
    // count and no live reference.
    Resultat<Conn> conn = Open(serveur);
    ASSERT_TRUE(conn) << conn.faute().texte();
    EXPECT_TRUE(conn->Sonde());
  }
  // The same rules now bite, because a non-empty name is written to the application.
  serveur.companyName = "Société";
  EXPECT_EQ(echecOpen(serveur),
            "configuration connexion Compta: CompanyName = Société: " + exception("x"));

  serveur.companyName.clear();
  // Compta opens and Commercial doesn't, so Open has to undo an application that is already open.
  serveur.baseGescom = "AUTRE";
  EXPECT_TRUE(correspond(echecOpen(serveur),
                         "ouverture connexion Commercial: Open(): " +
                             exception("Impossible d'ouvrir la base *AUTRE.json."),
                         chemin_));
}

TEST_F(Connexion, SondeEnEchec) {
  Resultat<Conn> conn = Open(connexion_);
  ASSERT_TRUE(conn) << conn.faute().texte();
  struct Cas {
    Json regle;
    std::string attendu;
  };
  // One open Conn serves all the cases, so a failed probe must leave it usable. Sonde tells apart
  // an IsOpen that can't be read from one that reads false, and an integer 0 counts as false. It
  // also reads the database through ExistNumero, which catches a lost base while both applications
  // still say they are open.
  const Cas cas[] = {
      {{{"espece", "FactoryCompteG"}, {"membre", "ExistNumero"}, {"echec", "Base déconnectée."}},
       "lecture en base impossible: ExistNumero(): " + exception("Base déconnectée.")},
      {{{"espece", "ApplicationCompta"}, {"membre", "IsOpen"}, {"echec", "x"}},
       "état Compta illisible: lecture IsOpen: " + exception("x")},
      {{{"espece", "ApplicationCial"},
        {"membre", "IsOpen"},
        {"reponse", {{"type", "booleen"}, {"valeur", false}}}},
       "Commercial n'est plus ouvert"},
      {{{"espece", "ApplicationCompta"},
        {"membre", "IsOpen"},
        {"reponse", {{"type", "entier32"}, {"valeur", 0}}}},
       "Compta n'est plus ouvert"},
      {{{"espece", "ApplicationCompta"}, {"membre", "FactoryCompteG"}, {"echec", "x"}},
       "accès FactoryCompteG: lecture FactoryCompteG: " + exception("x")},
      {{{"espece", "ApplicationCompta"},
        {"membre", "FactoryCompteG"},
        {"reponse", {{"type", "vide"}}}},
       "accès FactoryCompteG: propriété FactoryCompteG lisible mais vide"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.regle.dump());
    controle_.effacerFautes();
    controle_.ajouterFaute(c.regle);
    Statut sonde = conn->Sonde();
    ASSERT_FALSE(sonde);
    EXPECT_EQ(sonde.faute().texte(), c.attendu);
  }
  controle_.effacerFautes();
  EXPECT_TRUE(conn->Sonde());
  // Closes Compta without going through Conn, which must notice it from IsOpen. The destructor
  // then has to cope with an application already closed.
  ASSERT_TRUE(CallMethodVoid(conn->Cpta(), "Close"));
  Statut ferme = conn->Sonde();
  ASSERT_FALSE(ferme);
  EXPECT_EQ(ferme.faute().texte(), "Compta n'est plus ouvert");
}

TEST_F(Connexion, InitialisationsComEquilibrees) {
  for (int i = 0; i < 25; ++i) {
    Resultat<Conn> conn = Open(connexion_);
    ASSERT_TRUE(conn) << conn.faute().texte();
    // The moved-from Conn is destroyed as well and must release nothing. Even rounds call Close
    // before the destructor, odd rounds rely on the destructor alone; TearDown checks the balance
    // over the 25 rounds.
    Conn deplacee = std::move(*conn);
    if (i % 2 == 0) {
      deplacee.Close();
    }
  }
  model::Connexion mauvais = connexion_;
  mauvais.motDePasse = "Faux";
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(Open(mauvais));
  }
}

} // namespace
} // namespace vandrake::sageom
