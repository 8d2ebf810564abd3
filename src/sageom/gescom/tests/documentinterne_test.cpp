// Internal documents against the stand-in: the Sage type of each kind, header and lines read
// back, a failing line leaving what was written before it, and every step's failure.
#include "sageom/gescom/documentinterne.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using model::DocumentInterneRequeteDTO;

class DocumentsInternes : public essai::AvecSocieteCommerciale {
protected:
  // The reference has 25 characters but 28 bytes in UTF-8, because of its three accented letters:
  // a limit counted in bytes would cut it and fail the comparison. The three quantities differ so
  // that lines can be told apart.
  static DocumentInterneRequeteDTO demande(int type) {
    return {.type = type,
            .client = "C001",
            .reference = "Référence de 25 caractère",
            .lignes = {{"ART01", 1}, {"ART01", 2.5}, {"ART01", 3}}};
  }

  // The key joins type and piece, as in "270:P270-00001". A line without the key counts as an
  // empty one and is skipped instead of raising an error.
  std::vector<Json> lignes(std::string_view cle) const {
    std::vector<Json> trouvees;
    for (const Json& l : table("lignes", "gescom")) {
      if (l.value("DO_Cle", "") == cle) {
        trouvees.push_back(l);
      }
    }
    return trouvees;
  }
};

TEST_F(DocumentsInternes, ChaqueSorteDonneSonTypeSage) {
  // The Sage types do not follow a formula: 1 to 5 go from 270 to 310 in tens, but 6 gives 325 and
  // not 320. A new kind needs its own entry.
  const std::pair<int, int> types[] = {{1, 270}, {2, 280}, {3, 290}, {4, 300}, {5, 310}, {6, 325}};
  for (auto [sorte, typeSage] : types) {
    SCOPED_TRACE(sorte);
    model::Reponse r = DocumentInterne(conn(), demande(sorte));
    ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
    // Numbering runs separately for each type, so all six documents are number 00001 although they
    // share one company.
    const std::string piece = "P" + std::to_string(typeSage) + "-00001";
    EXPECT_EQ(r.piece, piece);
    const Json entete =
        enregistrement("documents", "DO_Cle", std::to_string(typeSage) + ":" + piece);
    EXPECT_EQ(entete["DO_Type"], typeSage);
    EXPECT_EQ(entete["espece"], "DocumentInterne");
    EXPECT_EQ(entete["CT_Num"], "C001");
    EXPECT_EQ(entete["DO_Ref"], "Référence de 25 caractère");
    const std::vector<Json> l = lignes(std::to_string(typeSage) + ":" + piece);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1]["DL_Qte"], 2.5);
    EXPECT_EQ(l[1]["DO_Piece"], piece);
  }
  EXPECT_TRUE(seulesApplications());
}

TEST_F(DocumentsInternes, UnTypeHorsTableEstRefuseSansRienEcrire) {
  // The values just outside the accepted range of 1 to 6, one on each side.
  for (int type : {0, 7}) {
    SCOPED_TRACE(type);
    model::Reponse r = DocumentInterne(conn(), demande(type));
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, "TYPE_INTERNE_INVALIDE");
    EXPECT_EQ(r.erreurs[0].message,
              "Type " + std::to_string(type) + " non supporté (attendu 1 à 6).");
  }
  // Checked once after both requests: the type is refused before any header is written.
  EXPECT_TRUE(table("documents", "gescom").empty());
  EXPECT_TRUE(seulesApplications());
}

TEST_F(DocumentsInternes, UneTroisiemeLigneRefuseeLaisseLEnteteEtDeuxLignes) {
  // Lets two lines be written and refuses the third.
  faute({{"espece", "DocumentLigne"},
         {"membre", "WriteDefault"},
         {"apres", 2},
         {"echec", "Verrou."}});
  model::Reponse r = DocumentInterne(conn(), demande(6));
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_LIGNE");
  EXPECT_EQ(r.erreurs[0].message,
            "WriteDefault(): " + essai::refus("Verrou.") + mentions::document);
  // The piece is returned along with the error, so the caller can find the incomplete document.
  // Unlike the sales and purchase documents, the header and each line are written one after the
  // other, and what precedes a failure stays.
  EXPECT_EQ(r.piece, "P325-00001");
  EXPECT_FALSE(enregistrement("documents", "DO_Cle", "325:P325-00001").is_null());
  EXPECT_EQ(lignes("325:P325-00001").size(), 2u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(DocumentsInternes, ChaqueEtapeEchoueeDonneSonCode) {
  const struct {
    const char* code;
    const char* espece;
    const char* membre;
    bool ecrit; // the header is stored despite the failure
  } cas[] = {
      {"SAGE_FACTORY_DOCUMENT_INTERNE", "ApplicationCial", "FactoryDocumentInterne", false},
      {"SAGE_CREATE_TYPE", "FactoryDocumentInterne", "CreateType", false},
      {"SAGE_SET_DEFAULT_PIECE", "DocumentInterne", "SetDefaultDO_Piece", false},
      {"SAGE_CLIENT", "FactoryClient", "ReadNumero", false},
      {"SAGE_SET_CLIENT", "DocumentInterne", "SetDefaultClient", false},
      {"SAGE_SET_DEFAULT", "DocumentInterne", "SetDefault", false},
      {"SAGE_DO_REF", "DocumentInterne", "DO_Ref", false},
      {"SAGE_WRITE", "DocumentInterne", "Write", false},
      {"SAGE_COULD_MODIFIED", "DocumentInterne", "CouldModified", true},
      {"SAGE_READ", "DocumentInterne", "Read", true},
      {"SAGE_ARTICLE", "FactoryArticle", "ReadReference", true},
      {"SAGE_LIGNE", "FactoryDocumentLigne", "Create", true},
      {"SAGE_DO_PIECE", "DocumentInterne", "DO_Piece", true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    // Several rows leave a header behind; the numbering has to start afresh for the next one to
    // get P270-00001 again.
    rouvrir();
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
    model::Reponse r = DocumentInterne(conn(), demande(1));
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_NE(r.erreurs[0].message.find("(Refusé.)"), std::string::npos) << r.erreurs[0].message;
    // The table divides at Write: a failure up to and including it leaves no header, a failure
    // after it leaves one.
    EXPECT_EQ(!enregistrement("documents", "DO_Cle", "270:P270-00001").is_null(), c.ecrit);
    // When DO_Piece is the member that fails, the header is stored but its number cannot be given.
    // The string_view makes this a comparison of text; two const char* would be compared by
    // address.
    const bool nomme = c.ecrit && std::string_view(c.code) != "SAGE_DO_PIECE";
    EXPECT_EQ(r.piece, nomme ? "P270-00001" : "");
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
