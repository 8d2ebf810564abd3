// Journal entries against the stand-in: what the encoding process writes, what the reading back
// adds (allocations, free fields), and every step's failure with what it leaves stored.
#include "sageom/compta/affaire.h"
#include "sageom/compta/ecriture.h"
#include "sageom/compta/tests/societe_ecritures.h"

namespace vandrake::sageom::compta {
namespace {

using essai::AvecSocieteEcritures;
using essai::refus;
using Json = nlohmann::json;
using model::EcritureAnalytiqueDTO;
using model::EcritureLigneDTO;
using model::EcritureRequeteDTO;
using model::EcritureResultat;

// The end of a failure met once Process has written the entries.
const std::string enregistree = " (écriture enregistrée dans SAGE)";

// The entries of a response: line and number.
std::vector<std::pair<std::int32_t, std::string>> lues(const model::Reponse& r) {
  // The order of the response is kept, so a comparison also checks the order in which the entries
  // were read back.
  std::vector<std::pair<std::int32_t, std::string>> liste;
  for (const EcritureResultat& e : r.ecritures) {
    liste.emplace_back(e.ligne, e.numero);
  }
  return liste;
}

// An invoice on VTE: the customer's debit, the sale's credit split between two plans.
EcritureRequeteDTO facture() {
  // Debit and credit are both 120, and the allocations of the second line, 100 and 20, add up to
  // its amount. The optional fields are spread over the two lines so that each setter in the step
  // table is reached by one of them. VTE numbers its own pieces, which is why the piece given here
  // must not appear in the result.
  return {.journal = "VTE",
          .piece = "IGNOREE",
          .date = "2026-03-31",
          .reference = "REF1",
          .intitule = "Facture 12",
          .lignes = {{.compteGeneral = "411000",
                      .tiers = "C001",
                      .sens = "D",
                      .montant = 120,
                      .intitule = "Client Durand",
                      .refPiece = "FA12",
                      .echeance = "2026-04-30"},
                     {.compteGeneral = "706000",
                      .sens = "C",
                      .montant = 120,
                      .infoLibres = {{"Note", "vente"}},
                      .analytiques = {{.section = "AFF001", .montant = 100, .quantite = -1},
                                      {.plan = "Régions", .section = "NORD", .montant = 20}}}}};
}

// The response's entries as (position, number).
std::vector<std::pair<int, std::string>> numeros(const model::Reponse& r) {
  std::vector<std::pair<int, std::string>> liste;
  for (const EcritureResultat& e : r.ecritures) {
    liste.emplace_back(e.ligne, e.numero);
  }
  return liste;
}

class Ecritures : public AvecSocieteEcritures {
protected:
  Json ecriture(int numero) const {
    for (const Json& e : table("ecritures")) {
      if (e.value("EC_No", 0) == numero) {
        return e;
      }
    }
    // A JSON null stands for an entry that was not written; the tests check it with is_null().
    return nullptr;
  }

  Json ventilations(int numero) const {
    // Starts as an empty array, not null, and keeps the table's order, so tests can compare sizes
    // and index the allocations by position.
    Json trouvees = Json::array();
    for (const Json& v : table("ecrituresA")) {
      if (v.value("EC_No", 0) == numero) {
        trouvees.push_back(v);
      }
    }
    return trouvees;
  }
};

TEST_F(Ecritures, JournalANumerotationAutomatique) {
  model::Reponse r = CreerEcriture(conn(), facture());
  ASSERT_TRUE(r.ok) << (r.erreurs.empty() ? "" : r.erreurs[0].message);
  // The request's piece is ignored: the journal numbers it.
  EXPECT_EQ(r.piece, "000008");
  EXPECT_EQ(numeros(r), (std::vector<std::pair<int, std::string>>{{1, "42"}, {2, "43"}}));
  EXPECT_TRUE(r.erreurs.empty());
  EXPECT_TRUE(r.message.empty());

  Json client = ecriture(42);
  EXPECT_EQ(client["JO_Num"], "VTE");
  EXPECT_EQ(client["EC_Piece"], "000008");
  EXPECT_EQ(client["EC_Date"], "2026-03-31 00:00:00");
  EXPECT_EQ(client["EC_Reference"], "REF1");
  // The line's own label wins over the header's "Facture 12", while the reference, given only in
  // the header, reaches the entry.
  EXPECT_EQ(client["EC_Intitule"], "Client Durand");
  EXPECT_EQ(client["EC_RefPiece"], "FA12");
  EXPECT_EQ(client["EC_Echeance"], "2026-04-30 00:00:00");
  EXPECT_EQ(client["CG_Num"], "411000");
  EXPECT_EQ(client["CT_Num"], "C001");
  // The direction is stored as a number: "D" becomes 0 and, on the other entry, "C" becomes 1.
  EXPECT_EQ(client["EC_Sens"], 0);
  EXPECT_EQ(client["EC_Montant"], 120.0);
  EXPECT_TRUE(ventilations(42).empty());

  Json vente = ecriture(43);
  EXPECT_EQ(vente["EC_Sens"], 1);
  // A line without a third party is stored with an empty text, not without the field.
  EXPECT_EQ(vente["CT_Num"], "");
  EXPECT_EQ(vente["infoLibres"], (Json{{"Note", "vente"}}));
  // An empty plan is "Affaires"; a quantity of -1 is set like any other.
  EXPECT_EQ(ventilations(43), (Json{{{"N_Analytique", 1},
                                     {"CA_Num", "AFF001"},
                                     {"EA_Montant", 100.0},
                                     {"EA_Quantite", -1.0},
                                     {"EC_No", 43}},
                                    {{"N_Analytique", 2},
                                     {"CA_Num", "NORD"},
                                     {"EA_Montant", 20.0},
                                     {"EA_Quantite", 0.0},
                                     {"EC_No", 43}}}));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Ecritures, JournalSansNumerotation) {
  EcritureRequeteDTO d = facture();
  // OD does not number its pieces, so the request must bring one. The empty piece is refused
  // before anything is written.
  d.journal = "OD";
  d.piece.clear();
  model::Reponse r = CreerEcriture(conn(), d);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "PIECE_MANQUANTE");
  EXPECT_EQ(r.erreurs[0].message, "Le journal n'est pas en numérotation automatique : le champ "
                                  "\"piece\" est obligatoire.");
  EXPECT_TRUE(ecriture(42).is_null());

  d.piece = "OD-17";
  r = CreerEcriture(conn(), d);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.piece, "OD-17");
  // The refused attempt used up no entry number: the accepted one still starts at 42. Both entries
  // get the same piece.
  EXPECT_EQ(ecriture(42)["EC_Piece"], "OD-17");
  EXPECT_EQ(ecriture(43)["EC_Piece"], "OD-17");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Ecritures, LaPieceVientDeLaPremiereEcritureQuiEnA) {
  // Only the first reading of EC_Piece answers with an empty text. The piece then comes from the
  // second entry, and both entries are still listed.
  faute({{"espece", "Ecriture"},
         {"membre", "EC_Piece"},
         {"pendant", 1},
         {"reponse", {{"type", "texte"}, {"valeur", ""}}}});
  model::Reponse r = CreerEcriture(conn(), facture());
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.piece, "000008");
  EXPECT_EQ(r.ecritures.size(), 2u);
}

TEST_F(Ecritures, UnTraitementQuiNeListeAucuneEcriture) {
  // The process runs normally, but its list of results claims to be empty. This is a success
  // without piece or entries, not an error, so a caller cannot count on finding a number in a
  // successful response.
  faute({{"espece", "Collection"},
         {"membre", "Count"},
         {"reponse", {{"type", "entier32"}, {"valeur", 0}}}});
  model::Reponse r = CreerEcriture(conn(), facture());
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.piece.empty());
  EXPECT_TRUE(r.ecritures.empty());
  // Nothing was read back, so the free fields were not written.
  EXPECT_FALSE(ecriture(43).contains("infoLibres"));
}

TEST_F(Ecritures, UneQuantiteNulleNEstPasPosee) {
  // The rule refuses any setting of the quantity, so the first request can only succeed if a
  // quantity of 0 skips the setter. The second allocation of facture() gives no quantity and is
  // skipped in the same way.
  faute({{"espece", "EcritureA"}, {"membre", "EA_Quantite"}, {"echec", "quantité"}});
  EcritureRequeteDTO d = facture();
  d.lignes[1].analytiques[0].quantite = 0;
  EXPECT_TRUE(CreerEcriture(conn(), d).ok);
  // With -1 the setter is called again and meets the rule, which shows that the rule was active
  // during the first request too.
  d.lignes[1].analytiques[0].quantite = -1;
  model::Reponse r = CreerEcriture(conn(), d);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_ANALYTIQUE_1_QUANTITE");
  EXPECT_TRUE(seulesApplications());
}

// The written entry keeps one of the three allocations asked for: accepted, nothing added.
TEST_F(Ecritures, UneVentilationGardeeSuffit) {
  // The first allocation is written; later WriteDefault calls answer normally but store nothing,
  // so the loss can only be noticed by reading the entry back.
  faute({{"espece", "EcritureA"},
         {"membre", "WriteDefault"},
         {"apres", 1},
         {"reponse", {{"type", "vide"}}}});
  EcritureRequeteDTO d = facture();
  // Three allocations are now asked for and one is kept. The check after Process only wants at
  // least one, so a partial loss adds nothing and reports nothing.
  d.lignes[1].analytiques.push_back({.section = "AFF002", .montant = 1});
  model::Reponse r = CreerEcriture(conn(), d);
  EXPECT_TRUE(r.ok);
  ASSERT_EQ(ventilations(43).size(), 1u);
  EXPECT_EQ(ventilations(43)[0]["CA_Num"], "AFF001");
  EXPECT_TRUE(seulesApplications());
}

// A journal that drops the allocations: they are added to the written entry.
TEST_F(Ecritures, LesVentilationsPerduesSontAjouteesALEcriture) {
  EcritureRequeteDTO d = facture();
  // Both allocations are missing after Process, so they are written again, this time on the stored
  // entry and in the order of the request.
  d.journal = "ACH";
  model::Reponse r = CreerEcriture(conn(), d);
  ASSERT_TRUE(r.ok) << (r.erreurs.empty() ? "" : r.erreurs[0].message);
  // Numbering runs per journal: the first piece of ACH is 000001, while VTE is at 000008.
  EXPECT_EQ(r.piece, "000001");
  Json gardees = ventilations(43);
  ASSERT_EQ(gardees.size(), 2u);
  EXPECT_EQ(gardees[0]["CA_Num"], "AFF001");
  EXPECT_EQ(gardees[1]["CA_Num"], "NORD");
  EXPECT_TRUE(seulesApplications());
}

// An account that refuses allocations: none after the retry, the entries stay written.
TEST_F(Ecritures, SansVentilationMalgreLaDemande) {
  EcritureRequeteDTO d = facture();
  // Account 411000 takes no allocations, neither during the encoding nor on the written entry, so
  // both attempts leave entry 42 without any.
  d.lignes[0].analytiques = {{.section = "AFF001", .montant = 120}};
  model::Reponse r = CreerEcriture(conn(), d);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "ANALYTIQUE_ABSENTE");
  EXPECT_EQ(r.erreurs[0].message,
            "écriture 42 créée mais sans ventilation analytique malgré la demande "
            "(compte/journal analytique ? plan et section ?)" +
                enregistree);
  EXPECT_EQ(r.piece, "000008");
  // Reading back stops at the entry that failed. Entry 43 is missing from the response although it
  // is stored, as the checks below show.
  EXPECT_EQ(lues(r), (decltype(lues(r)){{1, "42"}}));
  EXPECT_FALSE(ecriture(42).is_null());
  EXPECT_FALSE(ecriture(43).is_null());
  EXPECT_TRUE(ventilations(42).empty());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Ecritures, UnChampLibreRefuseSurLaDeuxiemeEcriture) {
  EcritureRequeteDTO d = facture();
  d.lignes[0].infoLibres = {{"Note", "client"}, {"Lot", "L1"}};
  d.lignes[1].infoLibres = {{"Note", "bien trop long"}};
  model::Reponse r = CreerEcriture(conn(), d);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_INFOLIBRE");
  // The message adds the line's position and the field's name before the cause, and ends with the
  // note that the entries are in Sage.
  EXPECT_EQ(r.erreurs[0].message, "ligne 2: champ \"Note\": InfoLibre[Note] = bien trop long: " +
                                      refus("Valeur incompatible avec le champ libre Note.") +
                                      enregistree);
  // Both entries were read back before the failure: a retry would post them again.
  EXPECT_EQ(r.piece, "000008");
  EXPECT_EQ(lues(r), (decltype(lues(r)){{1, "42"}, {2, "43"}}));
  // The fields saved on the first entry stay; a failure on a later line does not undo them.
  EXPECT_EQ(ecriture(42)["infoLibres"], (Json{{"Lot", "L1"}, {"Note", "client"}}));
  EXPECT_FALSE(ecriture(43).contains("infoLibres"));
  // The allocations of entry 2 were guaranteed before its free fields.
  EXPECT_EQ(ventilations(43).size(), 2u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Ecritures, LeTraitementRefuse) {
  // Within the checks' tolerance, but Sage balances to the cent.
  EcritureRequeteDTO d = facture();
  // Debit 120.00 against credit 120.01: the difference of 0.01 passes the checks made before Sage
  // and is then refused by CanProcess or Process, so no entry is written.
  d.lignes[1].montant = 120.01;
  model::Reponse r = CreerEcriture(conn(), d);
  EXPECT_FALSE(r.ok);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "4");
  EXPECT_EQ(r.erreurs[0].message, "La pièce n'est pas équilibrée (débit 120.00, crédit 120.01).");
  EXPECT_TRUE(ecriture(42).is_null());

  // Here the refusal comes with a list of errors. Each one becomes its own error in the response,
  // in the same order, with its numeric code turned into text: -5 gives "-5". The second has no
  // text and must still be reported.
  faute({{"espece", "ProcessEncoder"},
         {"membre", "CanProcess"},
         {"erreurs", {{{"code", -5}, {"texte", "Période clôturée."}}, {{"code", 7}}}}});
  r = CreerEcriture(conn(), facture());
  ASSERT_EQ(r.erreurs.size(), 2u);
  EXPECT_EQ(r.erreurs[0].code, "-5");
  EXPECT_EQ(r.erreurs[0].message, "Période clôturée.");
  EXPECT_EQ(r.erreurs[1].code, "7");
  EXPECT_TRUE(ecriture(42).is_null());
  EXPECT_TRUE(seulesApplications());
}

// Every step made to fail: its code, its message, and what stayed written (no new entry before
// Process, both entries after it).
TEST_F(Ecritures, ChaqueEtapeEnEchec) {
  // The flag ecrites says whether Process has run by the time the step fails, which decides the
  // message's ending and the stored count. The journal picks the path: OD is needed to reach the
  // setting of the piece, ACH to reach the second writing of allocations.
  struct Cas {
    std::string code;
    std::string espece;
    std::string membre;
    std::string debut; // the message is this, then (after an object's text) the cause
    bool ecrites = false;
    int apres = 0;
    std::string journal = "VTE";
  };
  const std::vector<Cas> cas = {
      {"SAGE_CREATE_PROCESS", "ApplicationCompta", "CreateProcess_Encoder",
       "CreateProcess_Encoder(): "},
      {"SAGE_DATE", "ProcessEncoder", "Date", "Date = 2026-03-31: "},
      {"SAGE_REFERENCE", "ProcessEncoder", "EC_Reference", "EC_Reference = REF1: "},
      {"SAGE_INTITULE", "ProcessEncoder", "EC_Intitule", "EC_Intitule = Facture 12: "},
      {"SAGE_JOURNAL", "FactoryJournal", "ReadNumero", "ReadNumero(): "},
      {"SAGE_SET_JOURNAL", "ProcessEncoder", "Journal", "Journal = "},
      {"SAGE_JO_NUMPIECE", "Journal", "JO_NumPiece", "lecture JO_NumPiece: "},
      {"SAGE_EC_PIECE", "ProcessEncoder", "EC_Piece", "EC_Piece = IGNOREE: ", false, 0, "OD"},
      {"SAGE_LIGNE_FACTORY", "ProcessEncoder", "FactoryEcritureIn", "lecture FactoryEcritureIn: "},
      {"SAGE_LIGNE_CREATE", "FactoryEcritureIn", "Create", "Create(): "},
      {"SAGE_LIGNE_COMPTEG", "FactoryCompteG", "ReadNumero", "ReadNumero(): "},
      {"SAGE_LIGNE_SET_COMPTEG", "EcritureIn", "CompteG", "CompteG = "},
      {"SAGE_LIGNE_TIERS", "FactoryTiers", "ReadNumero", "ReadNumero(): "},
      {"SAGE_LIGNE_SET_TIERS", "EcritureIn", "Tiers", "Tiers = "},
      {"SAGE_LIGNE_INTITULE", "EcritureIn", "EC_Intitule", "EC_Intitule = Client Durand: "},
      {"SAGE_LIGNE_REFPIECE", "EcritureIn", "EC_RefPiece", "EC_RefPiece = FA12: "},
      {"SAGE_LIGNE_ECHEANCE", "EcritureIn", "EC_Echeance", "EC_Echeance = 2026-04-30: "},
      {"SAGE_LIGNE_SENS", "EcritureIn", "EC_Sens", "EC_Sens = 0: "},
      {"SAGE_LIGNE_MONTANT", "EcritureIn", "EC_Montant", "EC_Montant = 120: "},
      {"SAGE_LIGNE_WRITE", "EcritureIn", "WriteDefault", "WriteDefault(): "},
      {"SAGE_ANALYTIQUE_1_PLAN", "FactoryAnalytique", "ReadIntitule", "ReadIntitule(): "},
      {"SAGE_ANALYTIQUE_1_COMPTEA", "FactoryCompteA", "ReadNumero", "ReadNumero(): "},
      {"SAGE_ANALYTIQUE_1_FACTORY", "EcritureIn", "FactoryEcritureA", "lecture FactoryEcritureA: "},
      {"SAGE_ANALYTIQUE_1_CREATE", "FactoryEcritureA", "Create", "Create(): "},
      {"SAGE_ANALYTIQUE_1_SET_COMPTEA", "EcritureA", "CompteA", "CompteA = "},
      {"SAGE_ANALYTIQUE_1_MONTANT", "EcritureA", "EA_Montant", "EA_Montant = 100: "},
      {"SAGE_ANALYTIQUE_1_QUANTITE", "EcritureA", "EA_Quantite", "EA_Quantite = -1: "},
      {"SAGE_ANALYTIQUE_1_WRITE", "EcritureA", "WriteDefault", "WriteDefault(): "},
      // The number is the allocation's position within its line.
      {"SAGE_ANALYTIQUE_2_MONTANT", "EcritureA", "EA_Montant", "EA_Montant = 20: ", false, 1},
      {"SAGE_CANPROCESS", "ProcessEncoder", "CanProcess", "lecture CanProcess: "},
      {"SAGE_PROCESS", "ProcessEncoder", "Process", "Process(): "},
      {"SAGE_LIST_ECRITURES", "ProcessEncoder", "ListEcrituresOut",
       "lecture ListEcrituresOut: ", true},
      {"SAGE_LIST_COUNT", "Collection", "Count", "lecture Count: ", true},
      {"SAGE_LIST_ITEM", "Collection", "Item", "lecture Item: ", true},
      // After Process, on the journal that drops allocations: the guarantee's own steps.
      {"SAGE_ANALYTIQUE_RELECTURE", "FactoryEcriture", "ReadNumero", "ReadNumero(): ", true, 0,
       "ACH"},
      {"SAGE_ANALYTIQUE_COMPTE", "FactoryEcritureA", "List", "lecture List: ", true, 0, "ACH"},
      {"SAGE_ANALYTIQUE_1_WRITE", "EcritureA", "WriteDefault", "WriteDefault(): ", true, 2, "ACH"},
      {"SAGE_INFOLIBRE", "Ecriture", "Write", "ligne 2: Write(): ", true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code + " (" + c.espece + "." + c.membre + ")");
    // Several rows leave entries behind, so each case needs the initial data again for its count
    // to hold.
    rouvrir();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "refusé"}});
    EcritureRequeteDTO d = facture();
    d.journal = c.journal;
    model::Reponse r = CreerEcriture(conn(), d);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    // Once Process has written, the failure says so and carries what was read back.
    const std::string fin = ": " + refus("refusé") + (c.ecrites ? enregistree : "");
    EXPECT_TRUE(r.erreurs[0].message.ends_with(fin)) << r.erreurs[0].message;
    // The piece is taken from the entries read back, so the two are either both empty or both
    // filled, even in a failure.
    EXPECT_EQ(r.piece.empty(), r.ecritures.empty());
    // The reverse does not hold: when the list, its count or its first item cannot be read, the
    // entries are written but the response has none.
    if (!c.ecrites) {
      EXPECT_TRUE(r.ecritures.empty());
    }
    // One entry is there at the start; the invoice adds two, making 3. A step that fails before
    // Process leaves 1, so no half of an invoice is ever stored.
    EXPECT_EQ(table("ecritures").size(), c.ecrites ? 3u : 1u);
    controle_.effacerFautes();
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Ecritures, UnNumeroDEcritureIlLisible) {
  // EC_No comes back as a text that is not a number. The allocations are looked up by that number,
  // so the conversion fails after Process and the error must carry the note about saved entries.
  faute({{"espece", "Ecriture"},
         {"membre", "EC_No"},
         {"reponse", {{"type", "texte"}, {"valeur", "n°43"}}}});
  model::Reponse r = CreerEcriture(conn(), facture());
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_ANALYTIQUE_EC_NO");
  EXPECT_EQ(r.erreurs[0].message, "EC_No \"n°43\" non numérique: syntaxe invalide" + enregistree);
  EXPECT_EQ(table("ecritures").size(), 3u);
  EXPECT_TRUE(seulesApplications());
}

TEST(NumeroEcriture, DecimalAvecSigne) {
  struct Cas {
    std::string texte;
    std::optional<std::int32_t> attendu;
  };
  // One sign at most and leading zeros are accepted: "007" gives 7. A lone sign, two signs, a
  // leading space and a decimal point are refused. The upper limit is that of 32 bits: 2147483647
  // passes and 2147483648 does not. Empty braces mean that a failure is expected.
  const std::vector<Cas> cas = {
      {"42", 42}, {"+42", 42}, {"-7", -7}, {"007", 7},  {"2147483647", 2147483647}, {"", {}},
      {"+", {}},  {"+-5", {}}, {" 4", {}}, {"4.0", {}}, {"2147483648", {}}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    Resultat<std::int32_t> n = numeroEcriture(c.texte);
    EXPECT_EQ(n.ok(), c.attendu.has_value());
    // A failed EXPECT_EQ does not stop the test, so both sides are checked again before they are
    // dereferenced.
    if (n && c.attendu) {
      EXPECT_EQ(*n, *c.attendu);
    }
  }
  // A number that is too large has its own cause, distinct from the "syntaxe invalide" given for
  // text that is not a number.
  EXPECT_EQ(numeroEcriture("2147483648").faute().texte(),
            "EC_No \"2147483648\" non numérique: nombre hors limites");
}

} // namespace
} // namespace vandrake::sageom::compta
