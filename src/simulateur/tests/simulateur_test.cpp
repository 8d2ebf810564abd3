/*
 * Drives the simulated objects as a client program would: an object is created from its class name
 * or identifier, its properties are written, its methods are called by name, and the values or
 * fault texts that come back are compared. Most tests first write a company file, open the
 * accounting application on it, then go from a factory to a record and from the record to what it
 * refers to. Others set fault rules, through the control object or in the company file itself, and
 * check which calls they touch. The last tests look at reference counts and at the lookup of
 * names.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "simulateur/definitions.h"
#include "simulateur/objet_simule.h"
#include "simulateur/tests/appels.h"

namespace vandrake::simulateur::essai {
namespace {

using automation::Objet;
using automation::Valeur;
using Json = nlohmann::json;

class Simulateur : public AvecSimulateur {
protected:
  // The accounting application, opened on the company `chemin`.
  Objet ouvrirCompta(const std::string& chemin) {
    Resultat<Objet> cpta = automation::creer("Objets100c.Cpta.Stream.1");
    EXPECT_TRUE(cpta);
    // ASSERT_TRUE returns without a value, so it can't be used in a function that returns an
    // Objet. The failure is recorded above, and the empty object returned here keeps the lines
    // below from dereferencing a failed result.
    if (!cpta) {
      return Objet();
    }
    EXPECT_TRUE(cpta->ecrire("Name", {}, texte(chemin)));
    Objet loggable = objetDe(cpta->lire("Loggable"));
    EXPECT_TRUE(loggable.ecrire("UserName", {}, texte(std::string(utilisateur))));
    EXPECT_TRUE(loggable.ecrire("UserPwd", {}, texte(std::string(motDePasse))));
    reussi(cpta->appeler("Open"));
    return *cpta;
  }
};

TEST_F(Simulateur, EcritureEnregistreeDansLeFichier) {
  const std::string chemin = ecrireSociete();
  {
    // The inner scope matters: every local object must be released before seulesReferences is
    // called after it, since a reference still held would make that check fail.
    Objet cpta = ouvrirCompta(chemin);
    Objet fabrique = objetDe(cpta.lire("FactoryCompteG"));
    Objet compte = objetDe(fabrique.appeler("Create"));
    ASSERT_TRUE(compte.ecrire("CG_Num", {}, texte("512000")));
    ASSERT_TRUE(compte.ecrire("CG_Intitule", {}, texte("Banque")));
    reussi(compte.appeler("Write"));

    // The duplicate number is accepted when the field is written. It is Write that compares it
    // with the stored records and refuses it.
    Objet doublon = objetDe(fabrique.appeler("Create"));
    ASSERT_TRUE(doublon.ecrire("CG_Num", {}, texte("512000")));
    EXPECT_EQ(echec(doublon.appeler("Write")), exception("L'enregistrement 512000 existe déjà."));
    reussi(cpta.appeler("Close"));
  }
  EXPECT_TRUE(seulesReferences(controle_));
  EXPECT_FALSE(std::filesystem::exists(chemin + ".tmp"));
  Json comptes = controle_.etatSociete(chemin)["compta"]["comptesG"];
  // Two accounts: the one the company started with, then 512000 at position 1. The refused
  // duplicate has added nothing.
  ASSERT_EQ(comptes.size(), 2u);
  EXPECT_EQ(comptes[1]["CG_Intitule"], "Banque");

  // A later opening reads what was stored; Remove takes it away again.
  Objet cpta = ouvrirCompta(chemin);
  Objet fabrique = objetDe(cpta.lire("FactoryCompteG"));
  const Valeur numero[] = {texte("512000")};
  EXPECT_TRUE(reussi(fabrique.appeler("ExistNumero", numero)).booleen());
  Objet compte = objetDe(fabrique.appeler("ReadNumero", numero));
  EXPECT_EQ(reussi(compte.lire("cg_intitule")).texte(), "Banque");
  Resultat<std::vector<Valeur>> liste = objetDe(fabrique.lire("List")).enumerer();
  ASSERT_TRUE(liste);
  EXPECT_EQ(liste->size(), 2u);
  // Remove needs no Write after it: the same factory no longer finds the number. ExistNumero then
  // answers false, whereas ReadNumero fails with a message.
  reussi(compte.appeler("Remove"));
  EXPECT_FALSE(reussi(fabrique.appeler("ExistNumero", numero)).booleen());
  EXPECT_EQ(echec(fabrique.appeler("ReadNumero", numero)),
            exception("L'enregistrement 512000 n'existe pas."));
}

TEST_F(Simulateur, ChampsLibresDeclaresEtEnregistres) {
  Json societe = societeMinimale();
  // The outer braces make an array holding one object, so the kind has a single free field, Note,
  // limited to 5.
  societe["champsLibres"]["CompteG"] = {{{"nom", "Note"}, {"type", 2}, {"taille", 5}}};
  const std::string chemin = ecrireSociete(societe);
  {
    Objet cpta = ouvrirCompta(chemin);
    Objet fabrique = objetDe(cpta.lire("FactoryCompteG"));
    Objet compte = objetDe(fabrique.appeler("ReadNumero", std::vector{texte("401000")}));
    Objet libres = objetDe(compte.lire("InfoLibre"));
    const Valeur note[] = {texte("Note")};
    // "trop long" has nine characters for a size of five and is refused as soon as it is written,
    // before the record's Write. "Été à" has exactly five characters but takes eight bytes in
    // UTF-8, so a limit counted in bytes would refuse it.
    EXPECT_EQ(libres.ecrire("Item", note, texte("trop long")).faute().texte(),
              exception("Valeur incompatible avec le champ libre Note."));
    // The size counts characters, not bytes.
    EXPECT_TRUE(libres.ecrire("Item", note, texte("Été à")));
    EXPECT_TRUE(libres.ecrire("Item", note, texte("court")));
    // Free field values are set on the InfoLibre object but stored by the Write of the record that
    // owns it. Close is not called here, and the next opening must still find the last value,
    // "court".
    reussi(compte.appeler("Write"));
  }
  Objet cpta = ouvrirCompta(chemin);
  Objet compte = objetDe(
      objetDe(cpta.lire("FactoryCompteG")).appeler("ReadNumero", std::vector{texte("401000")}));
  Objet libres = objetDe(compte.lire("InfoLibre"));
  EXPECT_EQ(reussi(libres.lire("Item", std::vector{texte("note")})).texte(), "court");
}

TEST_F(Simulateur, FichierDExemple) {
  const std::string exemple = VANDRAKE_DOSSIER_SOURCES "/src/simulateur/exemples/societe.json";
  Json societe = controle_.etatSociete(exemple);
  ASSERT_TRUE(societe.is_object());
  const std::string chemin = ecrireSociete(societe);
  // ouvrirCompta is not used here because it logs in with the fixture's own user, while the
  // example file declares another.
  Resultat<Objet> cpta = automation::creer("Objets100c.Cpta.Stream.1");
  ASSERT_TRUE(cpta);
  ASSERT_TRUE(cpta->ecrire("Name", {}, texte(chemin)));
  Objet loggable = objetDe(cpta->lire("Loggable"));
  ASSERT_TRUE(loggable.ecrire("UserName", {}, texte("Admin")));
  ASSERT_TRUE(loggable.ecrire("UserPwd", {}, texte("changez-moi")));
  reussi(cpta->appeler("Open"));
  Objet fabrique = objetDe(cpta->lire("FactoryCompteG"));
  Objet compte = objetDe(fabrique.appeler("ReadNumero", std::vector{texte("411000")}));
  Objet libres = objetDe(compte.lire("InfoLibre"));
  EXPECT_EQ(reussi(libres.lire("Item", std::vector{texte("Note")})).texte(), "collectif");

  // Its commercial part: a stock document with its line, on an item of a family.
  Resultat<Objet> cial = automation::creer("Objets100c.Cial.Stream.1");
  ASSERT_TRUE(cial);
  ASSERT_TRUE(cial->ecrire("Name", {}, texte(chemin)));
  // The commercial application relies on an accounting application that is already open, so cpta
  // has to be opened first and passed here before Open.
  ASSERT_TRUE(cial->ecrire("CptaApplication", {}, Valeur::objet(*cpta)));
  Objet loggableCial = objetDe(cial->lire("Loggable"));
  ASSERT_TRUE(loggableCial.ecrire("UserName", {}, texte("Admin")));
  ASSERT_TRUE(loggableCial.ecrire("UserPwd", {}, texte("changez-moi")));
  reussi(cial->appeler("Open"));
  const Valeur piece[] = {Valeur::entier(180), texte("ME00001")};
  Objet document = objetDe(objetDe(cial->lire("FactoryDocumentStock")).appeler("ReadPiece", piece));
  EXPECT_EQ(reussi(objetDe(document.lire("DepotStockage")).lire("DE_Intitule")).texte(),
            "Principal");
  Objet lignes = objetDe(objetDe(document.lire("FactoryDocumentLigne")).lire("List"));
  Objet ligne = objetDe(lignes.lire("Item", std::vector{Valeur::entier(1)}));
  Objet article = objetDe(ligne.lire("Article"));
  EXPECT_EQ(reussi(objetDe(article.lire("Famille")).lire("FA_Intitule")).texte(),
            "Matières premières");
}

TEST_F(Simulateur, FenetreDesRegles) {
  Objet essai = controle_.creerObjet("Essai");
  // The rule lets two calls through, fails the next two, then stops acting: calls 1 and 2 succeed,
  // 3 and 4 fail, 5 succeeds. The rule says "Echo" and the calls say "ECHO", so it must match
  // whatever the letter case.
  controle_.ajouterFaute({{"espece", "Essai"},
                          {"membre", "Echo"},
                          {"apres", 2},
                          {"pendant", 2},
                          {"echec", "Panne."},
                          {"code", 0x80004005}});
  const bool reussit[] = {true, true, false, false, true};
  for (bool attendu : reussit) {
    Resultat<Valeur> r = essai.appeler("ECHO", std::vector{texte("x")});
    EXPECT_EQ(r.ok(), attendu);
    if (!r) {
      // The rule gives the code as a positive number, 2147500037, which doesn't fit a signed
      // 32-bit integer. The cast gives the same bits as -2147467259, the form in which the fault
      // text is built.
      EXPECT_EQ(r.faute().texte(),
                texteAutomation(static_cast<std::int32_t>(0x80004005), "Panne."));
    }
  }
}

TEST_F(Simulateur, ReglesDuFichierSociete) {
  Json societe = societeMinimale();
  societe["fautes"] = {
      {{"espece", "FactoryCompteG"}, {"membre", "ExistNumero"}, {"echec", "Hors ligne."}}};
  Objet cpta = ouvrirCompta(ecrireSociete(societe));
  Objet fabrique = objetDe(cpta.lire("FactoryCompteG"));
  // Account 401000 is in the minimal company, so without the rule this call would succeed. The
  // failure can only come from the rule read with the file.
  EXPECT_EQ(echec(fabrique.appeler("ExistNumero", std::vector{texte("401000")})),
            exception("Hors ligne."));

  Json invalide = societeMinimale();
  // A rule that names a kind but no member is incomplete, and the whole company is refused when it
  // is written.
  invalide["fautes"] = {{{"espece", "Essai"}}};
  Resultat<Objet> objetControle = automation::creer("Vandrake.Simulateur.Controle");
  ASSERT_TRUE(objetControle);
  const Valeur args[] = {texte(dossier_.chemin("invalide.json")), texte(invalide.dump())};
  EXPECT_FALSE(objetControle->appeler("EcrireSociete", args));
}

// Numbers of a company file that fit no field (found by fuzzing the loader): a rule is refused,
// a free field's size or type counts as absent; nothing is converted out of range.
TEST_F(Simulateur, NombresHorsBornesDuFichierSociete) {
  Resultat<Objet> controle = automation::creer("Vandrake.Simulateur.Controle");
  ASSERT_TRUE(controle);
  const Json regle = {{"espece", "FactoryCompteG"}, {"membre", "ExistNumero"}, {"echec", "x"}};
  // Each case spoils one field of a rule that is otherwise valid, so the refusal is due to that
  // field alone: 1e78 is far beyond any integer, 2.5 is not whole, 4294967296 is one past the
  // largest unsigned 32-bit value and -2147483649 one below the smallest signed one.
  for (const auto& [cle, valeur] : {std::pair<const char*, Json>{"apres", 1e78},
                                    {"pendant", 2.5},
                                    {"code", 4294967296u},
                                    {"code", -2147483649}}) {
    SCOPED_TRACE(cle);
    Json invalide = societeMinimale();
    // The braces wrap the rule in an array of one, which the [0] on the next line relies on.
    invalide["fautes"] = {regle};
    invalide["fautes"][0][cle] = valeur;
    const Valeur args[] = {texte(dossier_.chemin("invalide.json")), texte(invalide.dump())};
    EXPECT_FALSE(controle->appeler("EcrireSociete", args));
  }

  Json societe = societeMinimale();
  societe["champsLibres"] = {{"CompteG", {{{"nom", "Note"}, {"type", 1e78}, {"taille", -1e78}}}}};
  Objet cpta = ouvrirCompta(ecrireSociete(societe));
  // Unlike a bad rule, a free field with an impossible type and size doesn't prevent the opening.
  EXPECT_TRUE(reussi(cpta.lire("IsOpen")).booleen());
}

TEST_F(Simulateur, OuverturesRefusees) {
  const std::string chemin = ecrireSociete();
  Resultat<Objet> cial = automation::creer("Objets100c.BSCIALApplication100c");
  ASSERT_TRUE(cial);
  ASSERT_TRUE(cial->ecrire("Name", {}, texte(chemin)));
  // The file name is set, yet Open is refused because no CptaApplication was given.
  EXPECT_EQ(echec(cial->appeler("Open")), exception("L'application comptable n'est pas ouverte."));

  Resultat<Objet> cpta = automation::creer("{6f1c2a40-3b5d-4e8a-9c71-0a2b3c4d5e01}");
  ASSERT_TRUE(cpta);
  EXPECT_EQ(echec(cpta->appeler("Open")), exception("Aucune base n'est indiquée."));
  // Before a successful Open the factories are refused, but IsOpen can still be read and answers
  // false.
  EXPECT_EQ(echec(cpta->lire("FactoryCompteG")), exception("La base n'est pas ouverte."));
  EXPECT_FALSE(reussi(cpta->lire("IsOpen")).booleen());
  // A server and a database can be given instead of a file name. Both writes succeed, and only
  // Open reports that the server can't be reached.
  ASSERT_TRUE(cpta->ecrire("CompanyServer", {}, texte("SRV")));
  ASSERT_TRUE(cpta->ecrire("CompanyDatabaseName", {}, texte("BASE")));
  EXPECT_EQ(echec(cpta->appeler("Open")), exception("Connexion au serveur SRV impossible."));
}

TEST_F(Simulateur, ControleRefuseCeQuIlNeConnaitPas) {
  Resultat<Objet> controle = automation::creer("Vandrake.Simulateur.Controle");
  ASSERT_TRUE(controle);
  EXPECT_EQ(echec(controle->appeler("CreerObjet", std::vector{texte("Licorne")})),
            exception("Espèce inconnue."));
  // The first rule lacks a member. The second has a kind and a member, but its reply is of an
  // unknown type.
  EXPECT_FALSE(controle->appeler("AjouterFaute", std::vector{texte(R"({"espece":"Essai"})")}));
  EXPECT_FALSE(controle->appeler(
      "AjouterFaute",
      std::vector{texte(R"({"espece":"Essai","membre":"Echo","reponse":{"type":"licorne"}})")}));
}

TEST_F(Simulateur, ReferencesComptees) {
  Objet essai = controle_.creerObjet("Essai");
  Objet copie = essai;
  // References are counted, not objects: essai and copie hold the same object, which counts for 2.
  EXPECT_TRUE(seulesReferences(controle_, {{"Essai", 2}}));
  Objet erreurs = objetDe(essai.lire("Errors"));
  // The collection read from Errors adds one reference of its own and leaves the count of Essai at
  // 2.
  EXPECT_TRUE(seulesReferences(controle_, {{"Collection", 1}, {"Essai", 2}}));
  copie.reinitialiser();
  erreurs.reinitialiser();
  EXPECT_TRUE(seulesReferences(controle_, {{"Essai", 1}}));
  EXPECT_FALSE(seulesReferences(controle_));
}

// Kinds and members are found by name whatever the letter case, a field before a member, the
// first of a name before the others.
TEST_F(Simulateur, NomsSansEgardALaCasse) {
  // The addresses are compared: both lookups must return the same definition, not an equal copy.
  EXPECT_EQ(trouverEspece("cOLLABORATEUR"), &espece("Collaborateur"));
  EXPECT_EQ(trouverEspece("Licorne"), nullptr);
  for (const char* nomEspece : {"Collaborateur", "DocumentVente", "Essai"}) {
    const Espece& e = espece(nomEspece);
    Objet objet = ObjetSimule::creer(e, nullptr);
    ObjetSimule& o = *ObjetSimule::de(objet);
    // Fields go in first, then members, because identifiers follow that order from 0: with three
    // fields, the first member has identifier 3.
    std::vector<std::string> noms;
    for (const Champ& c : e.champs) {
      noms.push_back(c.nom);
    }
    for (const Membre& m : e.membres) {
      noms.push_back(m.nom);
    }
    for (const std::string& nom : noms) {
      // When a name occurs twice, ignoring case, the lookup gives the first position. The expected
      // identifier is therefore that of the first match, not the position of nom itself.
      const auto premier = std::find_if(noms.begin(), noms.end(),
                                        [&](const std::string& n) { return memeNom(n, nom); });
      std::string autreCasse = nom;
      // Each letter changes case, so CG_Num would become cg_nUM. The result differs from the
      // declared name wherever it has a letter.
      for (char& c : autreCasse) {
        c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                        : static_cast<char>(std::toupper(c));
      }
      SCOPED_TRACE(std::string(nomEspece) + "." + autreCasse);
      auto id = o.identifiant(autreCasse);
      ASSERT_TRUE(std::holds_alternative<std::int32_t>(id));
      EXPECT_EQ(std::get<std::int32_t>(id), premier - noms.begin());
    }
    EXPECT_FALSE(std::holds_alternative<std::int32_t>(o.identifiant("Licorne")));
  }
}

} // namespace
} // namespace vandrake::simulateur::essai
