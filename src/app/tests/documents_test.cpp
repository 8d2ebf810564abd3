// Commercial documents written by the program end to end: an order, its delivery split by
// depot, an internal document, with their log lines and what the company file holds; checks
// that fail writing nothing.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// Two depots are laid so that one order can span both, and the free field Remise belongs to
// document lines, not to documents. No document exists at first, so piece numbers start at 00001.
class Documents : public EssaiProgramme {
protected:
  void SetUp() override {
    arbre.creerSociete({.nom = "A", .donnees = json::parse(R"({
      "compta": {"clients": [{"CT_Num": "C001", "CT_Intitule": "Durand", "CG_NumPrinc": "411000"}]},
      "gescom": {
        "familles": [{"FA_CodeFamille": "MOB", "FA_Intitule": "Mobilier"}],
        "articles": [{"AR_Ref": "TABLE", "AR_Design": "Table", "FA_CodeFamille": "MOB",
                      "AR_PrixVen": 300.0}],
        "depots": [{"DE_No": 1, "DE_Intitule": "Nord"}, {"DE_No": 2, "DE_Intitule": "Sud"}]
      },
      "champsLibres": {"DocumentLigne": [{"nom": "Remise", "type": 3}]}})")});
  }

  // Unlike the response, which is returned, the steps are left in etapes_ and replaced by the next
  // call, so a test must check them before it executes another request.
  json executer(std::string_view base, std::string_view methode, const json& data) {
    json demande = {{"methode", methode}, {"data", data}};
    Execution e = arbre.lancer({arbre.demande("A", std::string(base) + ".json", demande.dump())});
    std::vector<std::string> lignes =
        arbre.journal(e.statut == 0 ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
    // Keeps what lies between the first four lines and the last. The size test guards the
    // iterators: with 4 lines, begin + 4 would already be past end - 1.
    etapes_ = lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
    return e.reponse();
  }

  // A table that nothing has written yet reads as an empty array, which lets the failure test
  // compare without laying the table first.
  json gescom(std::string_view table) const {
    return arbre.societe("dossiers/A/om/A.mae")["gescom"].value(std::string(table), json::array());
  }

  std::vector<std::string> etapes_;
};

TEST_F(Documents, UneCommandeLivreeEnDeuxPuisUnDocumentInterne) {
  // The reference has 19 characters and is stored cut to its first 17, REFERENCE-DE-20-C. Remise
  // is sent as the text "12,50", with a decimal comma, and stored as the number 12.5.
  json r = executer("commande", "gescom.document.create",
                    json::parse(R"({"typeDocument": 10, "reference": "REFERENCE-DE-20-CAR",
      "codeTiers": "C001", "date": "2024-03-15", "lignes": [
        {"article": "TABLE", "quantite": 2, "depotId": 1, "infoLibres": {"Remise": "12,50"}},
        {"article": "TABLE", "quantite": 1, "depotId": 2, "prixVente": 280}]})"));
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["piece"], "P10-00001");
  EXPECT_FALSE(r.contains("identifiant"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles pré-écriture (document, type=10, 2 ligne(s))",
                                      "Création du document dans SAGE"}));
  json documents = gescom("documents");
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0]["DO_Ref"], "REFERENCE-DE-20-C");
  EXPECT_EQ(gescom("lignes")[0]["infoLibres"]["Remise"], 12.5);

  // The order's lines sit in depots 1 and 2, so delivering it gives two documents. The identifier
  // is the first of them, the message lists both, and no piece is returned.
  r = executer(
      "livraison", "gescom.document.transform",
      {{"typeDocumentSource", 10}, {"pieceSource", "P10-00001"}, {"transformation", "livrer"}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["identifiant"], "P30-00001");
  EXPECT_EQ(r["message"], "Document(s) résultat : [P30-00001 P30-00002]");
  EXPECT_FALSE(r.contains("piece"));
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{"Contrôles (transformation livrer de P10-00001 type=10)",
                                      "Transformation du document dans SAGE"}));
  // Two documents and not three: the order does not stay beside its deliveries.
  EXPECT_EQ(gescom("documents").size(), 2u);

  // The request's type 6 does not appear in the piece number, which starts with P325.
  r = executer(
      "interne", "gescom.documentInterne.create",
      json::parse(
          R"({"type": 6, "client": "C001", "lignes": [{"article": "TABLE", "quantite": 1}]})"));
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["piece"], "P325-00001");
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{
                "Contrôles pré-écriture (document interne, type=6, client=C001, 1 ligne(s))",
                "Création du document interne dans SAGE"}));
}

TEST_F(Documents, DesDonneesOuDesControlesEnEchecNEcriventRien) {
  // The type is sent as the text "10" where a number is expected, so decoding refuses it before
  // the checks log anything.
  json r = executer("texte", "gescom.document.create",
                    {{"typeDocument", "10"}, {"lignes", json::array()}});
  ASSERT_EQ(r["erreurs"].size(), 1u) << r.dump();
  EXPECT_EQ(r["erreurs"][0]["code"], "DATA_INVALIDE");
  EXPECT_TRUE(etapes_.empty());

  // An empty object decodes to empty texts and a type of 0, which is why the log line below has
  // two spaces in a row and type=0.
  r = executer("transformation", "gescom.document.transform", json::object());
  EXPECT_EQ(r["erreurs"], json::parse(R"([
    {"code":"TRANSFORMATION_MANQUANTE","message":"Le type de transformation est obligatoire (commander/preparer/livrer/facturer)."},
    {"code":"PIECE_SOURCE_MANQUANTE","message":"Le numéro de pièce source est obligatoire."}])"));
  EXPECT_EQ(etapes_, (std::vector<std::string>{"Contrôles (transformation  de  type=0)"}));

  // Apart from its type, this is the internal document accepted in the test above, so the single
  // error can only come from the 7.
  r = executer(
      "interne", "gescom.documentInterne.create",
      json::parse(
          R"({"type": 7, "client": "C001", "lignes": [{"article": "TABLE", "quantite": 1}]})"));
  ASSERT_EQ(r["erreurs"].size(), 1u) << r.dump();
  EXPECT_EQ(r["erreurs"][0]["code"], "TYPE_INTERNE_INVALIDE");
  // Checked once at the end, this covers the three refused requests together.
  EXPECT_TRUE(gescom("documents").empty());
}

} // namespace
} // namespace vandrake::essais
