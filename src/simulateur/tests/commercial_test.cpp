// The commercial core of the stand-in, driven through automation calls only (in process and
// through COM): items and their references, depots and locations, documents, lines and stock.
#include <gtest/gtest.h>

#include "simulateur/tests/appels.h"

namespace vandrake::simulateur::essai {
namespace {

using automation::Objet;
using automation::TypeValeur;
using automation::Valeur;
using Json = nlohmann::json;

// Every test starts from a company written afresh by SetUp and opened twice, as an accounting
// application and as a commercial one linked to it. The tests reach records through the factories
// of the commercial application, change them in memory, call Write, then check the result either
// on the objects or in the stored state that gescom() fetches. The helpers record a failed call as
// a non-fatal failure and go on with an empty value. A property that is not text comes back here
// as its type number in angle brackets, so a comparison shows what was read instead.
std::string texteDe(const Objet& o, std::string_view propriete) {
  Valeur v = reussi(o.lire(propriete));
  return v.type() == TypeValeur::Texte ? v.texte() : "<" + std::to_string(int(v.type())) + ">";
}

// Yields -1 when the value is not a signed integer, a result that no test here expects, so a wrong
// type shows up as a failed comparison.
std::int64_t entierDe(const Objet& o, std::string_view propriete) {
  Valeur v = reussi(o.lire(propriete));
  return v.estEntierSigne() ? v.entier() : -1;
}

// A family, a unit, an item of that family, two depots (the second with location A1), 10 screws
// in stock in depot 1, and a manufacturing receipt already numbered BF00041.
Json societeCommerciale() {
  // Starts from the minimal company and sets its whole commercial section. In the lists, one
  // record takes three opening braces: the name and value pair, the object, then the array that
  // holds it.
  Json societe = societeMinimale();
  societe["gescom"] = {
      {"familles",
       {{{"FA_CodeFamille", "MAT"}, {"FA_Intitule", "Matières"}},
        {{"FA_CodeFamille", "OUT"}, {"FA_Intitule", "Outils"}}}},
      {"unites", {{{"U_Intitule", "Pièce"}}}},
      {"articles", {{{"AR_Ref", "VIS"}, {"AR_Design", "Vis inox"}, {"FA_CodeFamille", "MAT"}}}},
      {"depots",
       {{{"DE_No", 1}, {"DE_Intitule", "Principal"}}, {{"DE_No", 2}, {"DE_Intitule", "Annexe"}}}},
      {"emplacements", {{{"DP_No", 1}, {"DE_No", 2}, {"DP_Code", "A1"}}}},
      {"stocks", {{{"AR_Ref", "VIS"}, {"DE_No", 1}, {"AS_QteSto", 10.0}}}},
      {"documents",
       {{{"DO_Cle", "240:BF00041"},
         {"DO_Type", 240},
         {"DO_Piece", "BF00041"},
         {"espece", "DocumentStock"}}}},
  };
  return societe;
}

// Holds the two open applications and the path of their company, with shortcuts to factories,
// records, documents and lines.
class Commercial : public AvecSimulateur {
protected:
  // The order matters: the base fixture comes first, the company must be written before it is
  // opened, and the accounting application must exist before the commercial one can be linked to
  // it.
  void SetUp() override {
    AvecSimulateur::SetUp();
    chemin_ = ecrireSociete(societeCommerciale());
    cpta_ = ouvrir("Objets100c.Cpta.Stream.1", Objet());
    cial_ = ouvrir("Objets100c.Cial.Stream.1", cpta_);
  }

  // Both members are emptied before the base teardown, in the reverse order of opening. Left
  // alone, they would live until the fixture is destroyed, after that teardown has run.
  void TearDown() override {
    cial_.reinitialiser();
    cpta_.reinitialiser();
    AvecSimulateur::TearDown();
  }

  // Sets the path, the optional accounting link and the credentials before calling Open. Only a
  // failed creation returns early, with an empty object; later failures are recorded and the
  // application is still returned.
  Objet ouvrir(std::string_view progId, const Objet& compta) {
    Resultat<Objet> application = automation::creer(progId);
    EXPECT_TRUE(application);
    if (!application) {
      return Objet();
    }
    EXPECT_TRUE(application->ecrire("Name", {}, texte(chemin_)));
    // SetUp passes an empty object for the accounting application itself, which has nothing to
    // link to.
    if (compta) {
      EXPECT_TRUE(application->ecrire("CptaApplication", {}, Valeur::objet(compta)));
    }
    Objet loggable = objetDe(application->lire("Loggable"));
    EXPECT_TRUE(loggable.ecrire("UserName", {}, texte(std::string(utilisateur))));
    EXPECT_TRUE(loggable.ecrire("UserPwd", {}, texte(std::string(motDePasse))));
    reussi(application->appeler("Open"));
    return *application;
  }

  // Reads from the commercial application; a factory of the accounting side has to be read from
  // cpta_ directly.
  Objet fabrique(std::string_view nom) { return objetDe(cial_.lire(nom)); }

  // For lookups by a single key. ReadPiece takes a type and a piece, so the tests that need it
  // call the factory themselves.
  Objet lire(std::string_view nomFabrique, std::string_view methode, Valeur cle) {
    return objetDe(fabrique(nomFabrique).appeler(methode, std::vector{std::move(cle)}));
  }

  // Asks for the state anew at each call. A Json kept by a test is a snapshot and does not follow
  // later writes.
  Json gescom() { return controle_.etatSociete(chemin_)["gescom"]; }

  // The quantity in stock of the item in the depot (the record without location).
  double stock(std::string_view article, int depot) {
    // The copy is needed: gescom() returns a temporary, and looping directly over a reference into
    // it would outlive the object it points to.
    const Json stocks = gescom()["stocks"];
    for (const Json& s : stocks) {
      // A depot can also have records that carry a DP_No; skipping them keeps the quantity of one
      // location from being taken for that of the depot.
      if (s["AR_Ref"] == article && s["DE_No"] == depot && !s.contains("DP_No")) {
        return s["AS_QteSto"].get<double>();
      }
    }
    // An item with no record in the depot counts as zero, which a test cannot tell apart from a
    // record holding zero.
    return 0;
  }

  // A new stored document of the stock factory, of that type and in that depot.
  Objet documentStock(std::int32_t type, std::string_view depot) {
    // The depot goes in as an object found by its title, not as a number, and the document comes
    // back already stored.
    Objet document = objetDe(
        fabrique("FactoryDocumentStock").appeler("CreateType", std::vector{Valeur::entier(type)}));
    reussi(document.appeler("SetDefault"));
    EXPECT_TRUE(document.ecrire(
        "DepotStockage", {},
        Valeur::objet(lire("FactoryDepot", "ReadIntitule", texte(std::string(depot))))));
    // Written before it is returned because a line can only be stored under a stored document;
    // SuppressionDuDocumentEtDeSesLignes checks that refusal.
    reussi(document.appeler("Write"));
    return document;
  }

  // Prepares a line from the item and quantity but leaves Write to the caller, so tests can
  // inspect it first, change it or expect a refusal.
  Objet ligne(const Objet& document, std::string_view article, double quantite) {
    Objet l = objetDe(objetDe(document.lire("FactoryDocumentLigne")).appeler("Create"));
    const Valeur args[] = {
        Valeur::objet(lire("FactoryArticle", "ReadReference", texte(std::string(article)))),
        Valeur::flottant(quantite)};
    reussi(l.appeler("SetDefaultArticle", args));
    return l;
  }

  // Shared by ouvrir() and gescom(): a test that switches to another company must update it before
  // reopening, or the checks would read the wrong state.
  std::string chemin_;
  Objet cpta_;
  Objet cial_;
};

TEST_F(Commercial, ReferenceRangeeParCleLueCommeUnObjet) {
  Objet article = lire("FactoryArticle", "ReadReference", texte("VIS"));
  Objet famille = objetDe(article.lire("Famille"));
  EXPECT_EQ(texteDe(famille, "FA_Intitule"), "Matières");
  // Each read is a new object, read from the table.
  ASSERT_TRUE(famille.ecrire("FA_Intitule", {}, texte("Modifiée")));
  EXPECT_EQ(texteDe(objetDe(article.lire("Famille")), "FA_Intitule"), "Matières");
  // The seeded item has no U_Intitule, and a reference without a key reads as an empty value, not
  // as an error.
  EXPECT_EQ(reussi(article.lire("Unite")).type(), TypeValeur::Vide);

  Objet unite = lire("FactoryUnite", "ReadIntitule", texte("Pièce"));
  // A reference checks the kind of object it is given: a unit is refused where a family is
  // expected.
  EXPECT_EQ(article.ecrire("Famille", {}, Valeur::objet(unite)).faute().texte(),
            texteAutomation(codes::typeIncompatible));
  // OUT is the code of an existing family, yet the text is refused: a reference is set with an
  // object, never with its key.
  EXPECT_EQ(article.ecrire("Famille", {}, texte("OUT")).faute().texte(),
            texteAutomation(codes::typeIncompatible));
  ASSERT_TRUE(article.ecrire("Unite", {}, Valeur::objet(unite)));
  ASSERT_TRUE(article.ecrire("Famille", {},
                             Valeur::objet(lire("FactoryFamille", "ReadCode", texte("OUT")))));
  reussi(article.appeler("Write"));
  // The stored record holds the keys of the referenced objects, FA_CodeFamille and U_Intitule, not
  // copies of the family or unit.
  const Json stocke = gescom()["articles"][0];
  EXPECT_EQ(stocke["FA_CodeFamille"], "OUT");
  EXPECT_EQ(stocke["U_Intitule"], "Pièce");

  // The collective account of a customer is the same mechanism.
  Objet client = objetDe(objetDe(cpta_.lire("FactoryClient")).appeler("Create"));
  EXPECT_EQ(reussi(client.lire("CompteGPrinc")).type(), TypeValeur::Vide);
}

TEST_F(Commercial, ArticleSansFamilleRefuse) {
  Objet article = objetDe(fabrique("FactoryArticle").appeler("Create"));
  ASSERT_TRUE(article.ecrire("AR_Ref", {}, texte("CLOU")));
  ASSERT_TRUE(article.ecrire("AR_PrixVen", {}, Valeur::flottant(0.25)));
  ASSERT_TRUE(article.ecrire("AR_Nomencl", {}, Valeur::entier(1)));
  // Called after the fields are set; the price of 0.25 found in storage at the end shows that the
  // defaults do not overwrite it.
  reussi(article.appeler("SetDefault"));
  EXPECT_EQ(echec(article.appeler("Write")),
            exception("La famille de l'article doit être renseignée."));
  // The refused Write has left the seeded item alone in the table.
  EXPECT_EQ(gescom()["articles"].size(), 1u);
  // The refusal does not spoil the object: once given its family, the same article is written
  // without being created again.
  ASSERT_TRUE(article.ecrire("Famille", {},
                             Valeur::objet(lire("FactoryFamille", "ReadCode", texte("MAT")))));
  reussi(article.appeler("Write"));
  EXPECT_EQ(gescom()["articles"][1]["AR_PrixVen"], 0.25);
}

// Walks the collection of families by position, by enumeration and by count, then makes the
// enumeration alone fail.
TEST_F(Commercial, FamillesEnumereesSaufFauteSurNewEnum) {
  Objet liste = objetDe(fabrique("FactoryFamille").lire("List"));
  // Positions start at 1, so 2 is the second seeded family, OUT. The index is passed as a 64-bit
  // integer, where other tests use entier.
  EXPECT_EQ(
      texteDe(objetDe(liste.lire("Item", std::vector{Valeur::entier64(2)})), "FA_CodeFamille"),
      "OUT");
  Resultat<std::vector<Valeur>> elements = liste.enumerer();
  ASSERT_TRUE(elements);
  EXPECT_EQ(elements->size(), 2u);
  elements->clear();

  // The fault targets one member of one kind of object. That enumerer() then fails shows it goes
  // through _NewEnum.
  controle_.ajouterFaute(
      {{"espece", "Collection"}, {"membre", "_NewEnum"}, {"echec", "Liste indisponible."}});
  Resultat<std::vector<Valeur>> refusee = liste.enumerer();
  ASSERT_FALSE(refusee);
  EXPECT_EQ(refusee.faute().texte(), exception("Liste indisponible."));
  // Count does not pass through the faulty member and still answers 2 on the same list.
  EXPECT_EQ(reussi(liste.lire("Count")).entier(), 2);
}

TEST_F(Commercial, ArgumentsGardesParCreateTypeEtLesAcces) {
  Objet document = objetDe(
      fabrique("FactoryDocumentStock").appeler("CreateType", std::vector{Valeur::entier(190)}));
  EXPECT_EQ(entierDe(document, "DO_Type"), 190);
  // A missing argument is reported as a wrong argument count, not as a wrong type.
  EXPECT_EQ(echec(fabrique("FactoryDocumentStock").appeler("CreateType")),
            texteAutomation(codes::nombreArguments));

  // This object is made through the control channel, not by a factory of the commercial
  // application.
  Objet essai = controle_.creerObjet("Essai", chemin_);
  Objet nouveau = objetDe(essai.appeler("Nouveau", std::vector{Valeur::entier(7)}));
  EXPECT_EQ(entierDe(nouveau, "Entier32"), 7);
  // The argument must already be an integer; a text is refused with a type error.
  EXPECT_EQ(echec(essai.appeler("Nouveau", std::vector{texte("sept")})),
            texteAutomation(codes::typeIncompatible));
}

// Location A1 belongs to depot 2, so the same code gives opposite answers depending on which depot
// supplied the factory.
TEST_F(Commercial, EmplacementsLimitesASonDepot) {
  Objet principal = lire("FactoryDepot", "ReadIntitule", texte("Principal"));
  Objet annexe = lire("FactoryDepot", "ReadIntitule", texte("Annexe"));
  Objet deLAnnexe = objetDe(annexe.lire("FactoryDepotEmplacement"));
  Objet duPrincipal = objetDe(principal.lire("FactoryDepotEmplacement"));
  const Valeur a1[] = {texte("A1")};
  EXPECT_TRUE(reussi(deLAnnexe.appeler("ExistCode", a1)).booleen());
  EXPECT_EQ(entierDe(objetDe(deLAnnexe.appeler("ReadCode", a1)), "DE_No"), 2);
  EXPECT_FALSE(reussi(duPrincipal.appeler("ExistCode", a1)).booleen());
  EXPECT_EQ(echec(duPrincipal.appeler("ReadCode", a1)),
            exception("L'enregistrement A1 n'existe pas."));
  // The list is restricted as the lookups are: the table does hold A1, but under the other depot.
  EXPECT_EQ(reussi(objetDe(duPrincipal.lire("List")).lire("Count")).entier(), 0);

  // A1 is free in the main depot, then taken there.
  for (const char* attendu : {"", "L'emplacement A1 existe déjà dans ce dépôt."}) {
    // Both passes run the same steps. The first stores A1 in the main depot and expects no error;
    // the second then meets that record and expects the duplicate message. The same code in depot
    // 2 does not prevent the first.
    Objet emplacement = objetDe(duPrincipal.appeler("Create"));
    ASSERT_TRUE(emplacement.ecrire("DP_Code", {}, texte("A1")));
    Resultat<Valeur> ecrit = emplacement.appeler("Write");
    EXPECT_EQ(ecrit ? "" : ecrit.faute().texte(), *attendu ? exception(attendu) : "");
  }
  const Json cree = gescom()["emplacements"][1];
  // The test never sets the depot: it comes from the factory the location was created with. DP_No
  // is 2 because the seeded location has 1.
  EXPECT_EQ(cree["DE_No"], 1);
  EXPECT_EQ(cree["DP_No"], 2);

  Objet depot = objetDe(fabrique("FactoryDepot").appeler("Create"));
  ASSERT_TRUE(depot.ecrire("DE_Intitule", {}, texte("Quai")));
  reussi(depot.appeler("Write"));
  // Write numbers the depot and the object shows it at once: 3, after the seeded 1 and 2.
  EXPECT_EQ(entierDe(depot, "DE_No"), 3);
}

// Uses a company of its own, with one free field added to the three that the Essai kind already
// has.
TEST_F(Commercial, ChampsLibresParPosition) {
  Json societe = societeMinimale();
  societe["champsLibres"]["Essai"] = {{{"nom", "Atelier"}, {"type", 2}, {"taille", 0}}};
  Objet essai = controle_.creerObjet("Essai", ecrireSociete(societe, "libres.json"));
  reussi(essai.appeler("Write"));
  Objet libres = objetDe(essai.lire("InfoLibre"));
  // Three fields of the kind plus Atelier from the company make 4.
  EXPECT_EQ(reussi(libres.lire("Count")).entier(), 4);
  // The kind's own fields first (Note, Montant, Echeance), then the company's.
  const std::pair<std::int32_t, const char*> positions[] = {{1, "Note"}, {4, "Atelier"}};
  for (const auto& [position, nom] : positions) {
    const Valeur index[] = {Valeur::entier(position)};
    ASSERT_TRUE(libres.ecrire("Item", index, texte(std::string("n°") + nom)));
    // Written by position and read back by name, then by position, so both ways of indexing must
    // lead to the same field.
    EXPECT_EQ(reussi(libres.lire("Item", std::vector{texte(nom)})).texte(),
              std::string("n°") + nom);
    EXPECT_EQ(reussi(libres.lire("Item", index)).texte(), std::string("n°") + nom);
  }
  // Position 2 is Montant, which refuses a text; the message names the field although it was
  // addressed by number.
  EXPECT_EQ(libres.ecrire("Item", std::vector{Valeur::entier(2)}, texte("x")).faute().texte(),
            exception("Valeur incompatible avec le champ libre Montant."));
  // The values just outside the valid range of 1 to 4.
  for (std::int64_t horsLimites : {0, 5}) {
    EXPECT_EQ(echec(libres.lire("Item", std::vector{Valeur::entier(horsLimites)})),
              exception("Index hors limites."));
  }
}

TEST_F(Commercial, PiecesNumeroteesParType) {
  Objet fabriqueStock = fabrique("FactoryDocumentStock");
  // Gives a document that is neither stored nor numbered yet.
  auto nouveau = [&](std::int32_t type) {
    return objetDe(fabriqueStock.appeler("CreateType", std::vector{Valeur::entier(type)}));
  };
  Objet entree = nouveau(180);
  // The number is available before Write, and Write keeps it instead of drawing another.
  reussi(entree.appeler("SetDefaultDO_Piece"));
  EXPECT_EQ(texteDe(entree, "DO_Piece"), "ME00001");
  reussi(entree.appeler("Write"));
  EXPECT_EQ(texteDe(entree, "DO_Piece"), "ME00001");

  // Write numbers a document without piece, type by type; a type continues from its last piece.
  const std::pair<std::int32_t, const char*> suivantes[] = {
      {180, "ME00002"}, {190, "MS00001"}, {240, "BF00042"}, {180, "ME00003"}};
  // Types keep separate counts: 190 starts at 1, 240 follows the seeded BF00041 with BF00042, and
  // the second 180 takes ME00003 although two other types were numbered in between.
  for (const auto& [type, piece] : suivantes) {
    Objet document = nouveau(type);
    reussi(document.appeler("Write"));
    EXPECT_EQ(texteDe(document, "DO_Piece"), piece) << type;
  }
  // The count belongs to the type, not to the factory: an internal document of type 180 follows
  // ME00003 with ME00004.
  Objet interne = objetDe(
      fabrique("FactoryDocumentInterne").appeler("CreateType", std::vector{Valeur::entier(180)}));
  reussi(interne.appeler("Write"));
  EXPECT_EQ(texteDe(interne, "DO_Piece"), "ME00004");
}

TEST_F(Commercial, DocumentLuParTypeEtPiece) {
  Objet fabriqueStock = fabrique("FactoryDocumentStock");
  Objet document = objetDe(fabriqueStock.appeler("CreateType", std::vector{Valeur::entier(190)}));
  // Both calls need a stored record behind the object, and there is none before the first Write.
  EXPECT_EQ(echec(document.appeler("Read")), exception("Le document n'est pas enregistré."));
  EXPECT_EQ(echec(document.appeler("CouldModified")),
            exception("Le document n'est pas enregistré."));
  ASSERT_TRUE(document.ecrire("DO_Ref", {}, texte("Inventaire")));
  ASSERT_TRUE(document.ecrire("DO_Date", {}, texte("2024-03-05")));
  reussi(document.appeler("Write"));
  reussi(document.appeler("CouldModified"));
  ASSERT_TRUE(document.ecrire("DO_Ref", {}, texte("Changée")));
  // Read replaces the unsaved change with the stored values, so DO_Ref goes back to Inventaire.
  reussi(document.appeler("Read"));
  EXPECT_EQ(texteDe(document, "DO_Ref"), "Inventaire");

  // MS00001 is the number Write gave, this being the first document of type 190 in the company.
  const Valeur trouve[] = {Valeur::entier(190), texte("MS00001")};
  Objet lu = objetDe(fabriqueStock.appeler("ReadPiece", trouve));
  EXPECT_EQ(texteDe(lu, "DO_Ref"), "Inventaire");
  // The date was set as text but is stored as a date: 2024-03-05 gives day 5.
  EXPECT_EQ(reussi(lu.lire("DO_Date")).date().jour, 5);
  EXPECT_TRUE(reussi(fabriqueStock.appeler("ExistPiece", trouve)).booleen());
  // Another type, another kind's factory, an unknown piece: not found.
  const Valeur autreType[] = {Valeur::entier(180), texte("MS00001")};
  EXPECT_EQ(echec(fabriqueStock.appeler("ReadPiece", autreType)),
            exception("Le document MS00001 n'existe pas."));
  EXPECT_EQ(echec(fabrique("FactoryDocumentVente").appeler("ReadPiece", trouve)),
            exception("Le document MS00001 n'existe pas."));
  const Valeur inconnue[] = {Valeur::entier(190), texte("MS00099")};
  EXPECT_EQ(echec(fabriqueStock.appeler("ReadPiece", inconnue)),
            exception("Le document MS00099 n'existe pas."));
  // The type is not converted from text, even when the text spells a valid number.
  const Valeur typeEnTexte[] = {texte("190"), texte("MS00001")};
  EXPECT_EQ(echec(fabriqueStock.appeler("ReadPiece", typeEnTexte)),
            texteAutomation(codes::typeIncompatible));
  // The seeded BF00041 and the new MS00001; the failed lookups have added nothing.
  EXPECT_EQ(reussi(objetDe(fabriqueStock.lire("List")).lire("Count")).entier(), 2);
}

TEST_F(Commercial, LignesDeStockMouvementLeStock) {
  // Entry +, exit −, manufacturing receipt + (components given a negative quantity), others 0.
  const struct {
    std::int32_t type;
    double quantite;
    double stock;
  } cas[] = {{180, 5, 15}, {190, 4, 6}, {240, -2, 8}, {230, 3, 10}};
  // From 10 in stock, 180 with 5 gives 15, 190 with 4 gives 6, 240 with -2 gives 8, and 230 with 3
  // stays at 10.
  for (const auto& c : cas) {
    Objet document = documentStock(c.type, "Principal");
    Objet l = ligne(document, "VIS", c.quantite);
    // Neither value is set by the test: the depot comes from the document and the description from
    // the item.
    EXPECT_EQ(entierDe(l, "DE_No"), 1);
    EXPECT_EQ(texteDe(l, "DL_Design"), "Vis inox");
    EXPECT_EQ(texteDe(objetDe(l.lire("Article")), "AR_Ref"), "VIS");
    reussi(l.appeler("Write"));
    EXPECT_EQ(stock("VIS", 1), c.stock) << c.type;
    // Removing the line undoes its movement, which is also what lets the next case start again
    // from 10.
    reussi(l.appeler("Remove"));
    EXPECT_EQ(stock("VIS", 1), 10) << c.type;
  }
  // A rewritten line moves by the difference; another depot has its own stock.
  Objet document = documentStock(180, "Annexe");
  Objet l = ligne(document, "VIS", 5);
  reussi(l.appeler("Write"));
  // Going from 5 to 7 adds 2 to the stock of depot 2. Applying the new quantity in full would give
  // 12.
  ASSERT_TRUE(l.ecrire("DL_Qte", {}, Valeur::flottant(7)));
  reussi(l.appeler("Write"));
  EXPECT_EQ(stock("VIS", 2), 7);
  EXPECT_EQ(stock("VIS", 1), 10);
}

TEST_F(Commercial, SuppressionDuDocumentEtDeSesLignes) {
  Objet document = documentStock(190, "Principal");
  Objet autre = documentStock(180, "Principal");
  for (double quantite : {1.0, 2.0}) {
    reussi(ligne(document, "VIS", quantite).appeler("Write"));
  }
  reussi(ligne(autre, "VIS", 4).appeler("Write"));
  Resultat<std::vector<Valeur>> lignes =
      objetDe(objetDe(document.lire("FactoryDocumentLigne")).lire("List")).enumerer();
  ASSERT_TRUE(lignes);
  ASSERT_EQ(lignes->size(), 2u);
  EXPECT_EQ(reussi(lignes->at(1).objet().lire("DL_Qte")).flottant(), 2.0);
  lignes->clear();
  // 10 less the exits of 1 and 2, plus the entry of 4.
  EXPECT_EQ(stock("VIS", 1), 11);

  // Removing the document removes its two lines and gives their 3 screws back, 11 becoming 14,
  // while the line of the other document stays.
  reussi(document.appeler("Remove"));
  const Json etat = gescom();
  ASSERT_EQ(etat["lignes"].size(), 1u);
  EXPECT_EQ(etat["lignes"][0]["DO_Piece"], "ME00001");
  // The seeded BF00041 and the entry ME00001.
  EXPECT_EQ(etat["documents"].size(), 2u);
  EXPECT_EQ(stock("VIS", 1), 14);

  // A line of a document never written is refused.
  Objet brouillon = objetDe(
      fabrique("FactoryDocumentStock").appeler("CreateType", std::vector{Valeur::entier(180)}));
  // Filling in the line succeeds, as ligne() checks; the refusal comes from Write alone.
  EXPECT_EQ(echec(ligne(brouillon, "VIS", 1).appeler("Write")),
            exception("Le document de la ligne n'est pas enregistré."));
}

TEST_F(Commercial, TransfertDeDepotParSesDeuxTraitements) {
  // The same company, with locations managed.
  cial_.reinitialiser();
  // The applications opened by SetUp are let go before the company is written again with the
  // option and reopened.
  cpta_.reinitialiser();
  Json societe = societeCommerciale();
  societe["options"] = {{"gestionEmplacements", true}};
  chemin_ = ecrireSociete(societe);
  cpta_ = ouvrir("Objets100c.Cpta.Stream.1", Objet());
  cial_ = ouvrir("Objets100c.Cial.Stream.1", cpta_);

  // The process supplies its own document, already of type 210; the test fills in that header and
  // does not create one.
  Objet process =
      objetDe(cial_.appeler("CreateProcess_Document", std::vector{Valeur::entier(210)}));
  Objet entete = objetDe(process.lire("Document"));
  EXPECT_EQ(entierDe(entete, "DO_Type"), 210);
  Objet principal = lire("FactoryDepot", "ReadIntitule", texte("Principal"));
  Objet annexe = lire("FactoryDepot", "ReadIntitule", texte("Annexe"));
  ASSERT_TRUE(entete.ecrire("DepotOrigine", {}, Valeur::objet(principal)));
  ASSERT_TRUE(entete.ecrire("DepotDestination", {}, Valeur::objet(annexe)));
  reussi(entete.appeler("SetDefaultDO_Piece"));
  reussi(entete.appeler("WriteDefault"));
  EXPECT_EQ(texteDe(entete, "DO_Piece"), "P210-00001");
  // A document without lines cannot be processed.
  EXPECT_FALSE(reussi(process.lire("CanProcess")).booleen());
  // CanProcess only says no; the reason is in the Errors collection, whose positions start at 1.
  Objet erreur =
      objetDe(objetDe(process.lire("Errors")).lire("Item", std::vector{Valeur::entier(1)}));
  EXPECT_EQ(entierDe(erreur, "ErrorCode"), 4);

  // A1 belongs to the destination depot: refused as an origin, accepted as a destination.
  Objet a1 = objetDe(objetDe(annexe.lire("FactoryDepotEmplacement"))
                         .appeler("ReadCode", std::vector{texte("A1")}));
  // Prepares a transfer of 3 screws under the header, with A1 on the side named by the property.
  // Within this test it hides the fixture's method of the same name.
  auto ligne = [&](std::string_view propriete) {
    Objet t = objetDe(cial_.appeler("CreateProcess_DocTransferer"));
    EXPECT_TRUE(t.ecrire("Document", {}, Valeur::objet(entete)));
    const Valeur args[] = {Valeur::objet(lire("FactoryArticle", "ReadReference", texte("VIS"))),
                           Valeur::flottant(3)};
    reussi(t.appeler("SetDefaultArticle", args));
    EXPECT_TRUE(t.ecrire(propriete, {}, Valeur::objet(a1)));
    return t;
  };
  Objet refusee = ligne("DepotEmplOrigine");
  EXPECT_FALSE(reussi(refusee.lire("CanProcess")).booleen());
  erreur = objetDe(objetDe(refusee.lire("Errors")).lire("Item", std::vector{Valeur::entier(1)}));
  EXPECT_EQ(entierDe(erreur, "ErrorCode"), 6);
  EXPECT_EQ(texteDe(erreur, "Text"), "L'emplacement A1 n'appartient pas au dépôt d'origine.");
  // Process makes the same check as CanProcess and refuses with the text of the error.
  EXPECT_EQ(echec(refusee.appeler("Process")),
            exception("L'emplacement A1 n'appartient pas au dépôt d'origine."));

  Objet acceptee = ligne("DepotEmplDest");
  EXPECT_TRUE(reussi(acceptee.lire("CanProcess")).booleen());
  reussi(acceptee.appeler("Process"));
  // 3 screws leave the 10 of depot 1 and arrive in depot 2, which had none.
  EXPECT_EQ(stock("VIS", 1), 7);
  EXPECT_EQ(stock("VIS", 2), 3);
  // Two records join the seeded one; stock() finds the 3 of depot 2 in the one without location.
  EXPECT_EQ(gescom()["stocks"].size(), 3u);
  // The refused transfer has stored no line.
  EXPECT_EQ(gescom()["lignes"].size(), 1u);
  // The same process object that answered no earlier now accepts, since its document has a line.
  EXPECT_TRUE(reussi(process.lire("CanProcess")).booleen());
  reussi(process.appeler("Process"));
}

} // namespace
} // namespace vandrake::simulateur::essai
