// Pre-write checks of bills of materials and of tariffs, against the stand-in's company.
#include <functional>

#include "sageom/gescom/tests/societe_nomenclatures.h"
#include "validate/gescom_nomenclature.h"
#include "validate/gescom_tarif.h"
#include "validate/tests/table_controles.h"

namespace vandrake::validate {
namespace {

using sageom::essai::refus;
using Json = nlohmann::json;

// Runs two tables of cases through the bill of materials check and the two tariff checks, and
// compares the full list of code and message pairs, order included. Helpers turn each request into
// a closure that waits for a connection; verifier clears the previous case's fault rules, installs
// the case's own and only then calls the closure. Expected errors shared by several cases are
// built once at the top of each test. A case with an empty expected list asserts that the request
// is accepted.
class ControlesComposes : public TableDeControles<sageom::gescom::essai::AvecSocieteNomenclatures> {
};

// Builds a fault rule that makes a member of the given kind of object fail with "Occupé.", the
// text the cases then expect inside refus(). With apres at 0 the first matching call already
// fails, which is how the parent's lookup is hit. With 2, the lookups of the parent and of VIS go
// through, and the one for PLANCHE fails.
Json echec(std::string_view espece, std::string_view membre, int apres = 0) {
  return {{"espece", espece}, {"membre", membre}, {"apres", apres}, {"echec", "Occupé."}};
}

// The lambda copies d because it runs later, inside verifier, when this function's parameter no
// longer exists; capturing by reference would dangle.
auto nomenclature(model::NomenclatureRequeteDTO d) {
  return [d](const sageom::Conn& conn) { return Nomenclature(conn, d); };
}

// Components wrong in every way the line check knows.
const std::vector<model::NomenclatureComposantDTO> composantsFautifs = {
    {.article = "", .quantite = -1},
    {.article = "VIS", .quantite = 2},
    {.article = "BOULON", .quantite = 0},
};

// Separates the parent errors that end the check from those that don't. An empty or unknown
// parent, or a failed lookup or read of it, is reported alone, even with faulty components. A
// parent not marked as a bill of materials, or whose AR_Nomencl can't be read, still has its
// components examined, so both sets of errors come out together.
TEST_F(ControlesComposes, Nomenclatures) {
  const std::vector<Attendue> erreursComposants = {
      {"COMPOSANT_MANQUANT", "Ligne 1 : le code article du composant est obligatoire."},
      {"QUANTITE_INVALIDE", "Ligne 3 (BOULON) : la quantité doit être strictement positive."},
      {"COMPOSANT_INCONNU", "Ligne 3 : le composant \"BOULON\" n'existe pas dans SAGE."},
  };
  // Puts the parent's error ahead of the component errors, the order in which the check reports
  // them. tete is taken by value so it can be extended while the shared suite stays intact for the
  // next case.
  auto avant = [](std::vector<Attendue> tete, const std::vector<Attendue>& suite) {
    tete.insert(tete.end(), suite.begin(), suite.end());
    return tete;
  };
  // The message quotes ART01, so the later case on KIT01 reuses only the code and spells out its
  // own text.
  const Attendue nonNomenclature{
      "ARTICLE_NON_NOMENCLATURE",
      "L'article \"ART01\" n'est pas marqué \"nomenclaturé\" dans SAGE (AR_Nomencl=0) : activez-le "
      "sur la fiche article avant d'ajouter des composants."};
  // The first case shows what is let through: the parent as its own component, the same article on
  // two lines and a fractional quantity of 0.5. The two 16-bit cases replace the answer of
  // AR_Nomencl for KIT01: 1 is accepted and 0 refused, so the value decides, not the integer's
  // width.
  verifier({
      {"parent nomenclaturé, composants connus",
       nomenclature({.articleParent = "KIT01",
                     .composants = {{.article = "VIS", .quantite = 8},
                                    {.article = "KIT01", .quantite = 1},
                                    {.article = "VIS", .quantite = 0.5}}}),
       {}},
      {"parent non nomenclaturé, avec les erreurs de ses composants",
       nomenclature({.articleParent = "ART01", .composants = composantsFautifs}),
       avant({nonNomenclature}, erreursComposants)},
      {"parent non nomenclaturé et aucun composant",
       nomenclature({.articleParent = "ART01"}),
       {nonNomenclature, {"COMPOSANTS_VIDES", "Au moins un composant est requis."}}},
      {"parent vide, seul",
       nomenclature({.composants = composantsFautifs}),
       {{"ARTICLE_PARENT_MANQUANT", "L'article parent est obligatoire."}}},
      {"parent inconnu, seul",
       nomenclature({.articleParent = "KIT\"9", .composants = composantsFautifs}),
       {{"ARTICLE_PARENT_INCONNU", "L'article parent \"KIT\\\"9\" n'existe pas dans SAGE."}}},
      {"recherche du parent en échec, seule",
       nomenclature({.articleParent = "KIT01", .composants = composantsFautifs}),
       {{"SAGE_ARTICLE_PARENT", "ExistReference(): " + refus("Occupé.")}},
       {echec("FactoryArticle", "ExistReference")}},
      {"lecture du parent en échec, seule",
       nomenclature({.articleParent = "KIT01", .composants = composantsFautifs}),
       {{"SAGE_ARTICLE_PARENT", "ReadReference(): " + refus("Occupé.")}},
       {echec("FactoryArticle", "ReadReference")}},
      {"AR_Nomencl illisible, les composants vus quand même",
       nomenclature({.articleParent = "KIT01", .composants = composantsFautifs}),
       avant({{"SAGE_AR_NOMENCL", "lecture AR_Nomencl: " + refus("Occupé.")}}, erreursComposants),
       {echec("Article", "AR_Nomencl")}},
      {"AR_Nomencl de 16 bits à 1 accepté",
       nomenclature({.articleParent = "KIT01", .composants = {{.article = "VIS", .quantite = 1}}}),
       {},
       {{{"espece", "Article"},
         {"membre", "AR_Nomencl"},
         {"reponse", {{"type", "entier16"}, {"valeur", 1}}}}}},
      {"AR_Nomencl d'un autre type lu par sa valeur",
       nomenclature({.articleParent = "KIT01", .composants = {{.article = "VIS", .quantite = 1}}}),
       {{nonNomenclature.code,
         "L'article \"KIT01\" n'est pas marqué \"nomenclaturé\" dans SAGE (AR_Nomencl=0) : "
         "activez-le sur la fiche article avant d'ajouter des composants."}},
       {{{"espece", "Article"},
         {"membre", "AR_Nomencl"},
         {"reponse", {{"type", "entier16"}, {"valeur", 0}}}}}},
      {"recherche d'un composant en échec",
       nomenclature({.articleParent = "KIT01",
                     .composants = {{.article = "VIS", .quantite = 1},
                                    {.article = "PLANCHE", .quantite = 1}}}),
       {{"SAGE_COMPOSANT", "ExistReference(): " + refus("Occupé.")}},
       // The parent's own lookup goes first.
       {echec("FactoryArticle", "ExistReference", 2)}},
  });
}

// The article is checked first, and any error on it is returned alone, even when the client,
// supplier or price is wrong too. Once the article is found, an error on the client or supplier
// doesn't stop the price check, so both can appear.
TEST_F(ControlesComposes, Tarifs) {
  auto client = [](model::TarifClientRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return TarifClient(conn, d); };
  };
  // Same closure as client, but for the supplier request, which is a separate type with its own
  // check function.
  auto fournisseur = [](model::TarifFournisseurRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return TarifFournisseur(conn, d); };
  };
  // Shared by both tariff checks and expected after the client or supplier error. Prices of 0 and
  // -1 both give it, as does a supplier request that leaves the price unset.
  const Attendue prix{"PRIX_INVALIDE", "Le prix doit être strictement positif."};
  // C001 and F001 are swapped between the two checks to prove that clients and suppliers are
  // looked up separately: each is known on its own side and unknown on the other. A fault on a
  // factory property gives a "lecture" message, while one on ExistNumero names that call.
  verifier({
      {"client connu", client({.articleParent = "ART01", .client = "C001", .prix = 39.9}), {}},
      {"client vide et prix nul",
       client({.articleParent = "ART01", .prix = 0}),
       {{"CLIENT_MANQUANT", "Le code client est obligatoire."}, prix}},
      {"client inconnu et prix négatif",
       client({.articleParent = "ART01", .client = "C999", .prix = -1}),
       {{"CLIENT_INCONNU", "Le client \"C999\" n'existe pas dans SAGE."}, prix}},
      {"un fournisseur n'est pas un client",
       client({.articleParent = "ART01", .client = "F001", .prix = 1}),
       {{"CLIENT_INCONNU", "Le client \"F001\" n'existe pas dans SAGE."}}},
      {"recherche du client en échec",
       client({.articleParent = "ART01", .client = "C001", .prix = 0}),
       {{"SAGE_CLIENT", "ExistNumero(): " + refus("Occupé.")}, prix},
       {echec("FactoryClient", "ExistNumero")}},
      {"article vide, seul",
       client({.client = "", .prix = 0}),
       {{"ARTICLE_PARENT_MANQUANT", "L'article parent est obligatoire."}}},
      {"article inconnu, seul",
       fournisseur({.articleParent = "ART99", .prix = 0}),
       {{"ARTICLE_PARENT_INCONNU", "L'article parent \"ART99\" n'existe pas dans SAGE."}}},
      {"recherche de l'article en échec, seule",
       fournisseur({.articleParent = "ART01", .fournisseur = "F999"}),
       {{"SAGE_ARTICLE_PARENT", "lecture FactoryArticle: " + refus("Occupé.")}},
       {echec("ApplicationCial", "FactoryArticle")}},
      {"fournisseur connu, délai et quantité négatifs non examinés",
       fournisseur({.articleParent = "ART01",
                    .fournisseur = "F001",
                    .prix = 12,
                    .delaiApprovisionnement = -3,
                    .quantiteMinimale = -2}),
       {}},
      {"fournisseur vide et prix nul",
       fournisseur({.articleParent = "ART01"}),
       {{"FOURNISSEUR_MANQUANT", "Le code fournisseur est obligatoire."}, prix}},
      {"fournisseur inconnu",
       fournisseur({.articleParent = "ART01", .fournisseur = "C001", .prix = 5}),
       {{"FOURNISSEUR_INCONNU", "Le fournisseur \"C001\" n'existe pas dans SAGE."}}},
      {"recherche du fournisseur en échec",
       fournisseur({.articleParent = "ART01", .fournisseur = "F001", .prix = 5}),
       {{"SAGE_FOURNISSEUR", "lecture FactoryFournisseur: " + refus("Occupé.")}},
       {echec("ApplicationCompta", "FactoryFournisseur")}},
  });
}

} // namespace
} // namespace vandrake::validate
