// Commercial lookups against the stand-in: the family scan, answers that are not booleans,
// depots that never fail, locations seen only in their own depot, documents by type and piece.
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/tests/societe_commerciale.h"

namespace vandrake::sageom::gescom::essai {
namespace {

class Recherches : public AvecSocieteCommerciale {
protected:
  // The label of the family found for `code`, "" when none, or the failure's text.
  std::string familleTrouvee(std::string_view code) {
    Resultat<Objet> famille = trouverFamille(conn(), code);
    // A scan has three outcomes: a failure, an empty object when no family matches, or the family.
    // The outer test catches only the failure.
    if (!famille) {
      return "échec: " + famille.faute().texte();
    }
    // Here the object itself is tested, not the result: an empty one means the scan ended without
    // a match.
    return *famille ? *GetPropString(*famille, "FA_Intitule") : "";
  }
};

TEST_F(Recherches, LaFamilleEstCherchee) {
  struct Cas {
    std::string nom;
    std::vector<Json> regles;
    std::string code;
    std::string trouvee;
  };
  // Two families answer to FAM01: "Mobilier", then "Mobilier bis". Refusing only the second Item
  // call hides the first of them, so the scan goes on and finds the other. A refused code counts
  // as empty and so matches the blank "   " once trimmed, which gives "Divers", the first family
  // read. An unreadable Count or List, however, fails the whole search.
  const Cas cas[] = {
      {"rognée et sans casse, la première l'emporte", {}, " fam01 ", "Mobilier"},
      {"absente", {}, "FAM99", ""},
      {"une position illisible est sautée",
       {{{"espece", "Collection"},
         {"membre", "Item"},
         {"apres", 1},
         {"pendant", 1},
         {"echec", "x"}}},
       "fam01",
       "Mobilier bis"},
      {"un code illisible compte vide",
       {{{"espece", "Famille"}, {"membre", "FA_CodeFamille"}, {"pendant", 1}, {"echec", "x"}}},
       "   ",
       "Divers"},
      {"un code vide ne trouve pas une famille codée", {}, "  ", ""},
      {"Count illisible",
       {{{"espece", "Collection"}, {"membre", "Count"}, {"echec", "Liste occupée."}}},
       "FAM01",
       "échec: lecture Count: " + refus("Liste occupée.")},
      {"List illisible",
       {{{"espece", "FactoryFamille"}, {"membre", "List"}, {"echec", "Base occupée."}}},
       "FAM01",
       "échec: lecture List: " + refus("Base occupée.")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Rules from the previous case must go, but the company need not be reopened, since the scan
    // only reads.
    controle_.effacerFautes();
    for (const Json& regle : c.regles) {
      faute(regle);
    }
    EXPECT_EQ(familleTrouvee(c.code), c.trouvee);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Recherches, UneFamilleAbsenteNEstPasUneErreurDExistence) {
  // Absence is a normal answer here: the result is valid and holds false. LireFamille turns the
  // same absence into a failure.
  Resultat<bool> existe = ExisteFamille(conn(), "fam99");
  ASSERT_TRUE(existe);
  EXPECT_FALSE(*existe);
  EXPECT_TRUE(*ExisteFamille(conn(), "FAM01 "));
  Resultat<Objet> lue = LireFamille(conn(), " fam99");
  ASSERT_FALSE(lue);
  // The code is quoted as it was given, with its leading space, although the search itself trims
  // it.
  EXPECT_EQ(lue.faute().texte(), "famille \" fam99\" introuvable");
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Recherches, SeulUnBooleenVraiDitQuUnArticleExiste) {
  EXPECT_TRUE(*ExisteArticle(conn(), "ART01"));
  EXPECT_FALSE(*ExisteArticle(conn(), "ART99"));
  // Article references are compared with their case, unlike family codes.
  EXPECT_FALSE(*ExisteArticle(conn(), "art01"));
  // The answer becomes the 32-bit integer 1 instead of a boolean. It is neither converted to true
  // nor reported as a failure: the article simply counts as absent.
  faute({{"espece", "FactoryArticle"},
         {"membre", "ExistReference"},
         {"reponse", {{"type", "entier32"}, {"valeur", 1}}}});
  Resultat<bool> nombre = ExisteArticle(conn(), "ART01");
  ASSERT_TRUE(nombre);
  EXPECT_FALSE(*nombre);
  controle_.effacerFautes();
  faute({{"espece", "FactoryArticle"}, {"membre", "ExistReference"}, {"echec", "Verrou."}});
  Resultat<bool> echec = ExisteArticle(conn(), "ART01");
  // A refused call is passed on as a failure, so callers can tell it from an article that does not
  // exist.
  ASSERT_FALSE(echec);
  EXPECT_EQ(echec.faute().texte(), "ExistReference(): " + refus("Verrou."));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Recherches, UnDepotIllisibleNEstPasUnDepotAbsent) {
  EXPECT_TRUE(*ExisteDepot(conn(), "Entrepôt Nord"));
  // Depot labels are matched with their case, so the lower-case form is not found.
  EXPECT_FALSE(*ExisteDepot(conn(), "entrepôt nord"));
  EXPECT_FALSE(*ExisteDepot(conn(), "Entrepôt Est"));
  // With the factory unreadable, nothing is known about the depot. Both functions must return that
  // failure with the same text, rather than false or a depot not found.
  faute({{"espece", "ApplicationCial"}, {"membre", "FactoryDepot"}, {"echec", "Hors ligne."}});
  Resultat<bool> existe = ExisteDepot(conn(), "Entrepôt Nord");
  ASSERT_FALSE(existe);
  EXPECT_EQ(existe.faute().texte(), "lecture FactoryDepot: " + refus("Hors ligne."));
  Resultat<Objet> lu = LireDepot(conn(), "Entrepôt Nord");
  ASSERT_FALSE(lu);
  EXPECT_EQ(lu.faute().texte(), "lecture FactoryDepot: " + refus("Hors ligne."));
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Recherches, UnEmplacementNEstVuQueDansSonDepot) {
  Resultat<Objet> nord = LireDepot(conn(), "Entrepôt Nord");
  ASSERT_TRUE(nord) << nord.faute().texte();
  EXPECT_TRUE(*ExisteEmplacement(*nord, "A1"));
  // B1 is not a location of this depot: the existence check says false and the read fails, as the
  // same pair does for families.
  EXPECT_FALSE(*ExisteEmplacement(*nord, "B1"));
  EXPECT_FALSE(LireEmplacement(*nord, "B1"));
  Resultat<Objet> a1 = LireEmplacement(*nord, "A1");
  ASSERT_TRUE(a1) << a1.faute().texte();
  EXPECT_EQ(*GetPropString(*a1, "DP_Intitule"), "Allée 1");
  // Both handles are still in scope at the final check, so they are released by hand, the location
  // before its depot.
  a1->reinitialiser();
  nord->reinitialiser();
  EXPECT_TRUE(seulesApplications());
}

TEST_F(Recherches, UnDocumentSeLitParTypeEtPiece) {
  // The document is built through direct calls, without the creation functions, so that this test
  // depends only on the lookups.
  Objet fabrique = *GetPropDispatchStrict(conn().Cial(), "FactoryDocumentStock");
  Objet entete = *CallMethodDispatchStrict(fabrique, "CreateType", {std::int32_t{180}});
  ASSERT_TRUE(CallMethodVoid(entete, "SetDefaultDO_Piece"));
  ASSERT_TRUE(CallMethodVoid(entete, "Write"));
  // The number is assigned by SetDefaultDO_Piece, so it is read back from the header, and this has
  // to happen before the header is released.
  const std::string piece = *GetPropString(entete, "DO_Piece");
  entete.reinitialiser();
  fabrique.reinitialiser();

  Resultat<Objet> lu = LireDocumentStock(conn(), 180, piece);
  ASSERT_TRUE(lu) << lu.faute().texte();
  EXPECT_EQ(*GetPropInt(*lu, "DO_Type"), 180);
  lu->reinitialiser();
  // The type is part of the key: the same piece is not found under 190, nor among the sales
  // documents even with type 180.
  EXPECT_FALSE(LireDocumentStock(conn(), 190, piece));
  EXPECT_FALSE(LireDocumentVente(conn(), 180, piece));
  EXPECT_TRUE(seulesApplications());
}

} // namespace
} // namespace vandrake::sageom::gescom::essai
