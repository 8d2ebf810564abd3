// Depot locations against the stand-in: created once per code within their depot, the old label
// kept by a second request, and every step's failure leaving nothing stored.
#include "sageom/gescom/emplacement.h"
#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom {
namespace {

using essai::Json;
using essai::refus;

class Emplacements : public essai::AvecSocieteCommerciale {
protected:
  // The locations of the depot, by code: their labels.
  std::map<std::string, std::string> emplacements(int depot) const {
    // A map keeps one label per code, so a code stored twice in the same depot would go unnoticed
    // here; the tests count the table's rows for that.
    std::map<std::string, std::string> parCode;
    for (const Json& e : table("emplacements", "gescom")) {
      if (e["DE_No"] == depot) {
        parCode[e["DP_Code"]] = e["DP_Intitule"];
      }
    }
    return parCode;
  }
};

TEST_F(Emplacements, UnEmplacementCreeUneFoisGardeSonIntitule) {
  // No label is given, so the location gets the default "Emplacement à définir".
  model::Reponse r = CreerEmplacementDepot(conn(), {.depot = "Entrepôt Nord", .code = "C2"});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "C2");
  EXPECT_EQ(r.message, "Emplacement créé.");
  EXPECT_TRUE(r.piece.empty());
  EXPECT_EQ(emplacements(1).at("C2"), "Emplacement à définir");

  // The same code with another label: the answer is a success, but the location is not modified. A
  // caller cannot rename one this way.
  r = CreerEmplacementDepot(conn(),
                            {.depot = "Entrepôt Nord", .code = "C2", .intitule = "Quai Est"});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.identifiant, "C2");
  EXPECT_EQ(r.message, "Emplacement déjà existant.");
  EXPECT_EQ(emplacements(1).at("C2"), "Emplacement à définir");
  // The two locations of the starting company plus C2; a duplicate C2 would make four.
  EXPECT_EQ(table("emplacements", "gescom").size(), 3u);
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Emplacements, LeMemeCodeDansDeuxDepots) {
  // A1 belongs to the north depot: the south one does not see it.
  model::Reponse r = CreerEmplacementDepot(
      conn(), {.depot = "Entrepôt Sud", .code = "A1", .intitule = "Allée sud"});
  ASSERT_TRUE(r.ok) << r.erreurs.at(0).message;
  EXPECT_EQ(r.message, "Emplacement créé.");
  // Both depots are compared whole: the new A1 appears in the south with its own label, and the
  // one in the north keeps "Allée 1".
  EXPECT_EQ(emplacements(1), (std::map<std::string, std::string>{{"A1", "Allée 1"}}));
  EXPECT_EQ(emplacements(2),
            (std::map<std::string, std::string>{{"A1", "Allée sud"}, {"B1", "Quai"}}));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Emplacements, ChaqueEtapeEchoueeDonneSonCode) {
  const struct {
    const char* code;
    const char* espece;
    const char* membre;
    int apres;
    // How the message must begin: the call, reading or assignment that failed, the latter with its
    // value, as in "DP_Code = C3: ".
    const char* debut;
  } cas[] = {
      {"SAGE_DEPOT", "FactoryDepot", "ReadIntitule", 0, "ReadIntitule(): "},
      {"SAGE_EMPLACEMENT", "FactoryDepotEmplacement", "ExistCode", 0, "ExistCode(): "},
      // ExisteEmplacement reads the factory first.
      {"SAGE_FACTORY_EMPLACEMENT", "Depot", "FactoryDepotEmplacement", 1,
       "lecture FactoryDepotEmplacement: "},
      {"SAGE_CREATE_EMPLACEMENT", "FactoryDepotEmplacement", "Create", 0, "Create(): "},
      {"SAGE_DP_CODE", "DepotEmplacement", "DP_Code", 0, "DP_Code = C3: "},
      {"SAGE_DP_INTITULE", "DepotEmplacement", "DP_Intitule", 0,
       "DP_Intitule = Emplacement à définir: "},
      {"SAGE_WRITE", "DepotEmplacement", "Write", 0, "Write(): "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    // Removes the previous row's fault, which would otherwise stop the request at an earlier step.
    controle_.effacerFautes();
    faute({{"espece", c.espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
    // The label is left out, which is why the DP_Intitule row expects the default text in its
    // message.
    model::Reponse r = CreerEmplacementDepot(conn(), {.depot = "Entrepôt Nord", .code = "C3"});
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_TRUE(r.erreurs[0].message.starts_with(c.debut)) << r.erreurs[0].message;
    EXPECT_TRUE(r.erreurs[0].message.ends_with(refus("Refusé."))) << r.erreurs[0].message;
    // Still the two locations from the start. No row may store C3, or the following ones would
    // find it existing and never reach the creation steps.
    EXPECT_EQ(table("emplacements", "gescom").size(), 2u);
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::gescom
