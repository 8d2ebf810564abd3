// Pre-write checks of manufacturing documents and of their transformation, against the
// stand-in's commercial company.
#include <functional>

#include "sageom/gescom/tests/societe_commerciale.h"
#include "validate/gescom_fabrication.h"
#include "validate/tests/table_controles.h"

namespace vandrake::validate {
namespace {

using sageom::essai::refus;
using Json = nlohmann::json;
using Controle = std::function<std::vector<model::Erreur>(const sageom::Conn&)>;

// Runs the checks of preparations, manufacturing orders, manufacturing vouchers and their
// transformation as tables. Builders wrap each request in a function of the connection, and the
// table compares the errors it returns, in order. Fault rules serve both to break a lookup and to
// show that an empty field triggers none.
class ControlesFabrication
    : public TableDeControles<sageom::gescom::essai::AvecSocieteCommerciale> {};

// Preparations and orders take the same request type, so one builder serves both and ordre picks
// the function. Both arguments are copied into the lambda, which runs after enTete has returned.
Controle enTete(model::FabricationEnTeteRequeteDTO d, bool ordre = false) {
  return [=](const sageom::Conn& conn) {
    return ordre ? OrdreFabrication(conn, d) : PreparationFabrication(conn, d);
  };
}

TEST_F(ControlesFabrication, PreparationsEtOrdres) {
  // With the depot factory unreadable, a depot search would leave an error, so an empty result
  // shows that none was made.
  const Json depotIllisible = {
      {"espece", "ApplicationCial"}, {"membre", "FactoryDepot"}, {"echec", "x"}};
  // Neither a depot nor a line is required here. An unknown depot is reported first and doesn't
  // stop the lines, which are numbered from 1.
  verifier({
      {"sans ligne ni dépôt", enTete({}), {}},
      {"dépôt vide jamais cherché", enTete({.reference = "R"}), {}, {depotIllisible}},
      {"dépôt inconnu, puis les lignes",
       enTete({.depot = "Entrepôt Est",
               .lignes = {{.article = "ART01", .quantite = 0}, {.article = "", .quantite = 1}}},
              true),
       {{"DEPOT_INCONNU", "Le dépôt \"Entrepôt Est\" n'existe pas dans SAGE."},
        {"QUANTITE_INVALIDE", "Ligne 1 (ART01) : la quantité doit être strictement positive."},
        {"ARTICLE_MANQUANT", "Ligne 2 : le code article est obligatoire."}}},
      {"article inconnu",
       enTete({.depot = "Entrepôt Nord", .lignes = {{.article = "X", .quantite = 1}}}),
       {{"ARTICLE_INCONNU", "Ligne 1 : l'article \"X\" n'existe pas dans SAGE."}}},
  });
}

TEST_F(ControlesFabrication, Bons) {
  auto bon = [](model::BonFabricationRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return BonFabrication(conn, d); };
  };
  // The manufactured item comes first, then its quantity, then the components, which have their
  // own codes and wording. In the fourth case one broken lookup gives two errors, SAGE_ARTICLE for
  // the manufactured item and SAGE_COMPOSANT for the component, since both go through
  // ExistReference. Component 1 has no item, so its zero quantity goes unreported.
  verifier({
      {"tout vide",
       bon({}),
       {{"ARTICLE_MANQUANT", "Le code de l'article fabriqué est obligatoire."},
        {"QUANTITE_INVALIDE", "La quantité fabriquée doit être strictement positive."},
        {"COMPOSANTS_VIDES", "Au moins un composant est requis."}}},
      {"complet",
       bon({.articleFabrique = "ART01",
            .quantite = 1,
            .composants = {{.article = "ART01", .quantite = 2}}}),
       {}},
      {"article fabriqué et composants en défaut",
       bon({.articleFabrique = "TABLE",
            .quantite = 2,
            .composants = {{.article = "", .quantite = 0},
                           {.article = "VIS", .quantite = -1},
                           {.article = "ART01", .quantite = 0}}}),
       {{"ARTICLE_INCONNU", "L'article \"TABLE\" n'existe pas dans SAGE."},
        {"COMPOSANT_MANQUANT", "Composant 1 : le code article est obligatoire."},
        {"QUANTITE_INVALIDE", "Composant 2 (VIS) : la quantité doit être strictement positive."},
        {"COMPOSANT_INCONNU", "Composant 2 : \"VIS\" n'existe pas dans SAGE."},
        {"QUANTITE_INVALIDE",
         "Composant 3 (ART01) : la quantité doit être strictement positive."}}},
      {"recherches en échec",
       bon({.articleFabrique = "ART01",
            .quantite = 1,
            .composants = {{.article = "ART01", .quantite = 1}}}),
       {{"SAGE_ARTICLE", "ExistReference(): " + refus("Occupé.")},
        {"SAGE_COMPOSANT", "ExistReference(): " + refus("Occupé.")}},
       {{{"espece", "FactoryArticle"}, {"membre", "ExistReference"}, {"echec", "Occupé."}}}},
  });
}

TEST_F(ControlesFabrication, Transformations) {
  auto transformer = [](model::FabricationTransformerRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return FabricationTransformer(conn, d); };
  };
  // A line with two faults, an unknown item and a zero quantity: it gives two errors when the
  // lines are checked and none when they are passed over.
  const std::vector<model::FabricationLigneDTO> mauvaises = {{.article = "X", .quantite = 0}};
  // The transformation decides what happens to the lines. pfVersOf checks those it is given,
  // pfVersBf requires at least one, and ofVersBf ignores them, so the same bad line gives two
  // errors or none. An unknown name, "PfVersOf" included because case counts, is reported alone:
  // without a valid transformation the lines are not examined.
  verifier({
      {"tout vide",
       transformer({}),
       {{"TRANSFORMATION_MANQUANTE",
         "Le type de transformation est obligatoire (pfVersOf/pfVersBf/ofVersBf)."},
        {"PIECE_SOURCE_MANQUANTE", "Le numéro de pièce source est obligatoire."}}},
      {"nom inconnu (casse comprise), lignes non vérifiées",
       transformer({.transformation = "PfVersOf", .pieceSource = "PF1", .lignes = mauvaises}),
       {{"FABRICATION_TYPE_INCONNU",
         "Transformation \"PfVersOf\" non supportée (attendu pfVersOf/pfVersBf/ofVersBf)."}}},
      {"pfVersBf sans ligne",
       transformer({.transformation = "pfVersBf", .pieceSource = "PF1"}),
       {{"LIGNES_VIDES", "Au moins une ligne est requise pour cette transformation."}}},
      {"pfVersOf, lignes vérifiées",
       transformer({.transformation = "pfVersOf", .pieceSource = "PF1", .lignes = mauvaises}),
       {{"QUANTITE_INVALIDE", "Ligne 1 (X) : la quantité doit être strictement positive."},
        {"ARTICLE_INCONNU", "Ligne 1 : l'article \"X\" n'existe pas dans SAGE."}}},
      {"ofVersBf ignore les lignes",
       transformer({.transformation = "ofVersBf", .pieceSource = "OF1", .lignes = mauvaises}),
       {}},
  });
}

} // namespace
} // namespace vandrake::validate
