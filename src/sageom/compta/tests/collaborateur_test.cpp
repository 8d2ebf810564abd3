// Collaborators against the stand-in: creation, update by name and first name, and every write
// step's failure with what it leaves stored.
#include "sageom/compta/collaborateur.h"
#include "sageom/tests/avec_connexion.h"

namespace vandrake::sageom::compta {
namespace {

using Json = nlohmann::json;
using model::CollaborateurRequeteDTO;

class Collaborateurs : public sageom::essai::AvecConnexion {
protected:
  // The table is read again on each call, so take it after the request whose effect is being
  // checked.
  Json stockes() const { return table("collaborateurs"); }
};

// Every text is filled and both flags are true because empty texts and false flags are skipped:
// with one of them left out, its setter would not run and its row in the step table could not
// fail.
const CollaborateurRequeteDTO complet{.matricule = "M001",
                                      .nom = "Durand",
                                      .prenom = "Marie",
                                      .fonction = "Commerciale",
                                      .service = "Ventes",
                                      .vendeur = true,
                                      .acheteur = true};

TEST_F(Collaborateurs, UneCreationPuisUneMiseAJourParNomEtPrenom) {
  model::Reponse r = CreerCollaborateur(*conn_, complet);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "M001");
  EXPECT_EQ(r.message, "Collaborateur créé.");

  // Empty texts and false flags are not written: the stored values stay.
  r = CreerCollaborateur(*conn_, {.matricule = "M002", .nom = "Durand", .prenom = "Marie"});
  // The matricule differs from the stored one, yet this is an update: M001 becomes M002 on the
  // same record.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "M002");
  EXPECT_EQ(r.message, "Collaborateur mis à jour.");
  Json liste = stockes();
  ASSERT_EQ(liste.size(), 1u);
  EXPECT_EQ(liste[0]["Matricule"], "M002");
  EXPECT_EQ(liste[0]["Fonction"], "Commerciale");
  EXPECT_EQ(liste[0]["Service"], "Ventes");
  EXPECT_EQ(liste[0]["Vendeur"], true);
  EXPECT_EQ(liste[0]["Acheteur"], true);
}

TEST_F(Collaborateurs, UneReponseNonBooleenneDeLExistenceVautAbsence) {
  ASSERT_TRUE(CreerCollaborateur(*conn_, complet).ok);
  // ExistNomPrenom answers the integer 1 instead of a boolean. It is not converted to true, so the
  // request goes down the creation path although the person is stored.
  controle_.ajouterFaute({{"espece", "FactoryCollaborateur"},
                          {"membre", "ExistNomPrenom"},
                          {"reponse", {{"type", "entier32"}, {"valeur", 1}}}});
  model::Reponse r =
      CreerCollaborateur(*conn_, {.matricule = "M009", .nom = "Durand", .prenom = "Marie"});
  // Taken for a new collaborator, which Sage then refuses as a duplicate.
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_WRITE");
}

TEST_F(Collaborateurs, ChaqueEtapeEchoueeDonneSonCodeEtNeStockeRienAvantLEcriture) {
  // Each rule names the member to refuse; the loop adds the refusal text. The factory is read once
  // for the lookup and again for the creation, so skipping one access hits the second reading.
  // Matricule is used twice as well: a fault limited to one access hits the setting, while one
  // that skips an access hits the reading back after Write, which leaves 1 record.
  const struct {
    const char* code;
    Json regle;
    bool existant;       // the collaborator is there before the request
    std::size_t stockes; // records after the failure
  } cas[] = {
      {"SAGE_COLLABORATEUR",
       {{"espece", "FactoryCollaborateur"}, {"membre", "ExistNomPrenom"}},
       false,
       0},
      {"SAGE_FACTORY_COLLABORATEUR",
       {{"espece", "ApplicationCompta"}, {"membre", "FactoryCollaborateur"}, {"apres", 1}},
       false,
       0},
      {"SAGE_CREATE", {{"espece", "FactoryCollaborateur"}, {"membre", "Create"}}, false, 0},
      {"SAGE_MATRICULE",
       {{"espece", "Collaborateur"}, {"membre", "Matricule"}, {"pendant", 1}},
       false,
       0},
      {"SAGE_NOM", {{"espece", "Collaborateur"}, {"membre", "Nom"}}, false, 0},
      {"SAGE_PRENOM", {{"espece", "Collaborateur"}, {"membre", "Prenom"}}, false, 0},
      {"SAGE_FONCTION", {{"espece", "Collaborateur"}, {"membre", "Fonction"}}, false, 0},
      {"SAGE_SERVICE", {{"espece", "Collaborateur"}, {"membre", "Service"}}, false, 0},
      {"SAGE_VENDEUR", {{"espece", "Collaborateur"}, {"membre", "Vendeur"}}, false, 0},
      {"SAGE_ACHETEUR", {{"espece", "Collaborateur"}, {"membre", "Acheteur"}}, false, 0},
      {"SAGE_WRITE", {{"espece", "Collaborateur"}, {"membre", "Write"}}, false, 0},
      {"SAGE_MATRICULE_RELECTURE",
       {{"espece", "Collaborateur"}, {"membre", "Matricule"}, {"apres", 1}},
       false,
       1},
      {"SAGE_LIRE_COLLABORATEUR",
       {{"espece", "FactoryCollaborateur"}, {"membre", "ReadNomPrenom"}},
       true,
       1},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.code);
    // Old rules go first, since the one from the previous case could make the preparing creation
    // below fail.
    controle_.effacerFautes();
    rouvrir();
    if (c.existant) {
      // This creation must come before the new rule is added, or it would be the one to fail. It
      // makes the next request an update, the only path that calls ReadNomPrenom.
      ASSERT_TRUE(CreerCollaborateur(*conn_, complet).ok);
    }
    Json regle = c.regle;
    // The refusal text contains the case's code, so finding it in the message proves that this
    // rule caused the failure.
    regle["echec"] = "Refus de " + std::string(c.code) + ".";
    controle_.ajouterFaute(regle);

    model::Reponse r = CreerCollaborateur(*conn_, complet);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    EXPECT_NE(r.erreurs[0].message.find("Refus de " + std::string(c.code) + "."), std::string::npos)
        << r.erreurs[0].message;
    EXPECT_EQ(stockes().size(), c.stockes);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Collaborateurs, UneLectureSansObjetEstUnEchecDeLaRecherche) {
  ASSERT_TRUE(CreerCollaborateur(*conn_, complet).ok);
  // The call succeeds but returns no object. That counts as a failed lookup, with a message of its
  // own instead of a cause from Sage.
  controle_.ajouterFaute({{"espece", "FactoryCollaborateur"},
                          {"membre", "ReadNomPrenom"},
                          {"reponse", {{"type", "vide"}}}});
  model::Reponse r = CreerCollaborateur(*conn_, complet);
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_LIRE_COLLABORATEUR");
  EXPECT_EQ(r.erreurs[0].message, "ReadNomPrenom(): aucun objet renvoyé");
}

} // namespace
} // namespace vandrake::sageom::compta
