// Pre-write checks of stock movements, depot transfers and depot locations, against the
// stand-in's company.
#include <functional>

#include "sageom/gescom/tests/societe_commerciale.h"
#include "validate/gescom_stock.h"
#include "validate/tests/table_controles.h"

namespace vandrake::validate {
namespace {

using sageom::essai::refus;
using Json = nlohmann::json;

// Runs three tables of cases against the checks of stock movements, depot transfers and depot
// locations. Each test wraps its request in a closure, and verifier calls it once the case's fault
// rules are set, then compares the errors in order. The company comes from societe(), which this
// fixture extends with one more depot for the transfer cases.
class ControlesStocks : public TableDeControles<sageom::gescom::essai::AvecSocieteCommerciale> {
protected:
  // A third depot whose label differs from the first only by case.
  Json societe() const override {
    // The qualified call reaches the base version; an unqualified one would call this override
    // again without end.
    Json s = AvecSocieteCommerciale::societe();
    // Lets the transfer from "Entrepôt Nord" to "ENTREPÔT NORD" name two existing depots, so its
    // empty error list shows that labels are compared with their case.
    s["gescom"]["depots"].push_back({{"DE_No", 3}, {"DE_Intitule", "ENTREPÔT NORD"}});
    return s;
  }
};

// Shared by the three tests. It doesn't say which depot is meant, so a transfer with both depots
// empty expects it twice.
const Attendue depotManquant{"DEPOT_MANQUANT", "L'intitulé du dépôt est obligatoire."};

// Direction, depot, article and quantity are checked independently and reported in that order: an
// empty request yields four errors, not just the first.
TEST_F(ControlesStocks, Mouvements) {
  auto mouvement = [](model::MouvementStockRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return MouvementStock(conn, d); };
  };
  // The other fields are valid here, so any error can only come from the direction.
  auto sens = [&](std::string s) {
    return mouvement({.sens = s, .depot = "Entrepôt Nord", .article = "ART01", .quantite = 2});
  };
  // cite brings its own quotation marks, as the message shows the refused value quoted:
  // "\"Sortie\"" gives Sens "Sortie" non supporté.
  auto invalide = [](std::string_view cite) {
    return std::vector<Attendue>{
        {"SENS_MOUVEMENT_INVALIDE",
         "Sens " + std::string(cite) + " non supporté (attendu entree/sortie)."}};
  };
  // Only the exact words "entree" and "sortie" pass; a capital, an accent or a trailing blank is
  // refused, with no trimming or folding. In the last case both lookups fail, and both failures
  // are reported, so a failed depot lookup doesn't stop the article's.
  verifier({
      {"tout vide",
       mouvement({}),
       {{"SENS_MOUVEMENT_MANQUANT", "Le sens du mouvement est obligatoire (entree/sortie)."},
        depotManquant,
        {"ARTICLE_MANQUANT", "Le code article est obligatoire."},
        {"QUANTITE_INVALIDE", "La quantité doit être strictement positive."}}},
      {"entree", sens("entree"), {}},
      {"sortie", sens("sortie"), {}},
      {"Sortie", sens("Sortie"), invalide("\"Sortie\"")},
      {"ENTREE", sens("ENTREE"), invalide("\"ENTREE\"")},
      {"entrée accentuée", sens("entrée"), invalide("\"entrée\"")},
      {"sortie suivie d'un blanc", sens("sortie "), invalide("\"sortie \"")},
      {"dépôt, article inconnus, quantité négative",
       mouvement({.sens = "sortie", .depot = "Entrepôt Est", .article = "ART99", .quantite = -1}),
       {{"DEPOT_INCONNU", "Le dépôt \"Entrepôt Est\" n'existe pas dans SAGE."},
        {"ARTICLE_INCONNU", "L'article \"ART99\" n'existe pas dans SAGE."},
        {"QUANTITE_INVALIDE", "La quantité doit être strictement positive."}}},
      {"dépôt illisible : SAGE_DEPOT, jamais inconnu; article illisible : SAGE_ARTICLE",
       mouvement({.sens = "entree", .depot = "Entrepôt Nord", .article = "ART01", .quantite = 1}),
       {{"SAGE_DEPOT", "ExistIntitule(): " + refus("Occupé.")},
        {"SAGE_ARTICLE", "ExistReference(): " + refus("Occupé.")}},
       {{{"espece", "FactoryDepot"}, {"membre", "ExistIntitule"}, {"echec", "Occupé."}},
        {{"espece", "FactoryArticle"}, {"membre", "ExistReference"}, {"echec", "Occupé."}}}},
  });
}

// Covers the depots first, then the lines, whose errors carry their number counted from 1. Depot
// errors and line errors can come from different lookups, so most cases keep one side valid to
// isolate the other.
TEST_F(ControlesStocks, Transferts) {
  auto transfert = [](model::TransfertDepotRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return TransfertDepot(conn, d); };
  };
  // A valid line for the cases about depots, which would otherwise also report LIGNES_VIDES.
  const std::vector<model::TransfertDepotLigneDTO> uneLigne = {{.article = "ART01", .quantite = 1}};
  // Expected when both labels are equal and not empty, whether or not the depot exists: "Entrepôt
  // Est" given twice yields two DEPOT_INCONNU and then this one.
  const Attendue identiques{"DEPOTS_IDENTIQUES",
                            "Le dépôt de destination doit être différent du dépôt d'origine."};
  // A line without an article stops there, so its quantity of -3 goes unreported, while ART99 with
  // 0 gets both the quantity and the existence error. Locations belong to a depot: B1 is found in
  // "Entrepôt Sud" as a destination but not in "Entrepôt Nord" as an origin. When the depot itself
  // is unknown, its location adds no second error.
  verifier({
      {"dépôts vides, sans ligne : pas de DEPOTS_IDENTIQUES",
       transfert({}),
       {depotManquant,
        depotManquant,
        {"LIGNES_VIDES", "Le transfert doit contenir au moins une ligne."}}},
      {"mêmes intitulés",
       transfert({"Entrepôt Nord", "Entrepôt Nord", "", uneLigne}),
       {identiques}},
      {"intitulés différant par la casse seulement",
       transfert({"Entrepôt Nord", "ENTREPÔT NORD", "", uneLigne}),
       {}},
      {"dépôt inconnu deux fois, identiques aussi",
       transfert({"Entrepôt Est", "Entrepôt Est", "", uneLigne}),
       {{"DEPOT_INCONNU", "Le dépôt \"Entrepôt Est\" n'existe pas dans SAGE."},
        {"DEPOT_INCONNU", "Le dépôt \"Entrepôt Est\" n'existe pas dans SAGE."},
        identiques}},
      {"lignes : article vide seul, puis quantité et existence",
       transfert({"Entrepôt Nord",
                  "Entrepôt Sud",
                  "",
                  {{.article = "", .quantite = -3},
                   {.article = "ART99", .quantite = 0},
                   {.article = "ART01", .quantite = 2, .emplacementOrigine = "ZZ"}}}),
       {{"ARTICLE_MANQUANT", "Ligne 1 : le code article est obligatoire."},
        {"QUANTITE_INVALIDE", "Ligne 2 (ART99) : la quantité doit être strictement positive."},
        {"ARTICLE_INCONNU", "Ligne 2 : l'article \"ART99\" n'existe pas dans SAGE."},
        {"EMPLACEMENT_INCONNU",
         "Ligne 3 : l'emplacement \"ZZ\" n'existe pas dans le dépôt \"Entrepôt Nord\"."}}},
      {"emplacements : chacun cherché dans son dépôt, avec le numéro de sa ligne",
       transfert({"Entrepôt Nord",
                  "Entrepôt Sud",
                  "",
                  {{.article = "ART01",
                    .quantite = 1,
                    .emplacementOrigine = "A1",
                    .emplacementDestination = "B1"},
                   {.article = "ART01", .quantite = 1, .emplacementOrigine = "B1"},
                   {.article = "ART01", .quantite = 1, .emplacementDestination = "ZZ9"}}}),
       {{"EMPLACEMENT_INCONNU",
         "Ligne 2 : l'emplacement \"B1\" n'existe pas dans le dépôt \"Entrepôt Nord\"."},
        {"EMPLACEMENT_INCONNU",
         "Ligne 3 : l'emplacement \"ZZ9\" n'existe pas dans le dépôt \"Entrepôt Sud\"."}}},
      {"emplacement d'un dépôt inconnu : le dépôt seul",
       transfert({"Entrepôt Est",
                  "Entrepôt Sud",
                  "",
                  {{.article = "ART01", .quantite = 1, .emplacementOrigine = "A1"}}}),
       {{"DEPOT_INCONNU", "Le dépôt \"Entrepôt Est\" n'existe pas dans SAGE."}}},
      {"emplacements illisibles",
       transfert({"Entrepôt Nord",
                  "Entrepôt Sud",
                  "",
                  {{.article = "ART01", .quantite = 1, .emplacementOrigine = "A1"}}}),
       {{"SAGE_EMPLACEMENT", "ExistCode(): " + refus("Occupé.")}},
       {{{"espece", "FactoryDepotEmplacement"}, {"membre", "ExistCode"}, {"echec", "Occupé."}}}},
      {"article illisible",
       transfert({"Entrepôt Nord", "Entrepôt Sud", "", uneLigne}),
       {{"SAGE_ARTICLE", "ExistReference(): " + refus("Occupé.")}},
       {{{"espece", "FactoryArticle"}, {"membre", "ExistReference"}, {"echec", "Occupé."}}}},
  });
}

// An existing code is no error here: A1 is already in "Entrepôt Nord" and passes, so a caller
// can't rely on this check to detect a duplicate.
TEST_F(ControlesStocks, Emplacements) {
  auto emplacement = [](model::EmplacementDepotRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return EmplacementDepot(conn, d); };
  };
  // An empty depot doesn't prevent the check of the code, so an empty request gives both errors.
  // With an unknown depot and a code filled in, only the depot is reported.
  verifier({
      {"tout vide",
       emplacement({}),
       {depotManquant, {"CODE_EMPLACEMENT_MANQUANT", "Le code de l'emplacement est obligatoire."}}},
      {"dépôt inconnu",
       emplacement({.depot = "Entrepôt Est", .code = "C1"}),
       {{"DEPOT_INCONNU", "Le dépôt \"Entrepôt Est\" n'existe pas dans SAGE."}}},
      {"code existant admis", emplacement({.depot = "Entrepôt Nord", .code = "A1"}), {}},
  });
}

} // namespace
} // namespace vandrake::validate
