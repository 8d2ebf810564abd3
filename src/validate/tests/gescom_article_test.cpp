// Pre-write checks of items, of item lines and of depots, against the stand-in's company.
#include <functional>

#include "sageom/gescom/tests/societe_commerciale.h"
#include "validate/gescom_article.h"
#include "validate/gescom_commun.h"
#include "validate/tests/table_controles.h"

namespace vandrake::validate {
namespace {

using sageom::essai::refus;
using sageom::gescom::essai::AvecSocieteCommerciale;
using Json = nlohmann::json;

// Runs the checks of items, item lines and depots against the commercial company. The lambdas of
// each test turn a request, or bare arguments, into a function of the connection, which the table
// calls and whose errors it compares in order. A case may add fault rules, either to make a lookup
// fail or to show that it isn't made.
class ControlesCommerciaux : public TableDeControles<AvecSocieteCommerciale> {};

TEST_F(ControlesCommerciaux, Articles) {
  auto article = [](model::ArticleRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return Article(conn, d); };
  };
  const Attendue familleManquante{
      "FAMILLE_MANQUANTE", "La famille est obligatoire (Sage n'en choisit aucune par défaut)."};
  // A family is matched after trimming and without regard to case, so " fam01 " passes. Reference
  // ART01 already exists and is accepted all the same. The empty unit is tested with its factory
  // made unreadable: no error means that no lookup took place. In the last case the family's
  // failure doesn't keep the unit from being searched.
  verifier({
      {"tout vide",
       article({}),
       {{"REFERENCE_MANQUANTE", "La référence article est obligatoire."},
        {"DESIGNATION_MANQUANTE", "La désignation article est obligatoire."},
        familleManquante}},
      {"famille rognée, sans casse; référence existante admise",
       article({.reference = "ART01", .designation = "Chaise", .famille = " fam01 "}),
       {}},
      {"famille et unité inconnues",
       article({.reference = "A", .designation = "B", .famille = "FAM9", .unite = "Litre"}),
       {{"FAMILLE_INCONNUE", "La famille \"FAM9\" n'existe pas dans SAGE."},
        {"UNITE_INCONNUE", "L'unité \"Litre\" n'existe pas dans SAGE."}}},
      {"unité vide jamais cherchée",
       article({.reference = "A", .designation = "B", .famille = "FAM00"}),
       {},
       {{{"espece", "ApplicationCial"}, {"membre", "FactoryUnite"}, {"echec", "x"}}}},
      {"recherches en échec",
       article({.reference = "A", .designation = "B", .famille = "FAM00", .unite = "Kg"}),
       {{"SAGE_FAMILLE", "lecture List: " + refus("Occupé.")},
        {"SAGE_UNITE", "ExistIntitule(): " + refus("Occupé.")}},
       {{{"espece", "FactoryFamille"}, {"membre", "List"}, {"echec", "Occupé."}},
        {{"espece", "FactoryUnite"}, {"membre", "ExistIntitule"}, {"echec", "Occupé."}}}},
  });
}

TEST_F(ControlesCommerciaux, LignesDArticles) {
  auto ligne = [](std::string article, double quantite, const TextesLigne& textes) {
    // The item and the quantity are copied, but the texts are held by reference, so they must
    // outlive the table; composant is static and does.
    return [=, &textes](const sageom::Conn& conn) {
      Controles c;
      // The line number is fixed at 2, and it must come out unchanged in the messages.
      verifierLigneArticle(c, conn, 2, article, quantite, textes);
      return c.erreurs();
    };
  };
  // In the texts, {0} is the line number, {1} the item as given and {2} the item in quotes. For
  // item VIS with quantity 0, that yields "Composant 2 (VIS)" in one message and "VIS" in quotes
  // in the other. The quantity's code can't be set here: it is QUANTITE_INVALIDE for components
  // and document lines alike.
  static constexpr TextesLigne composant{
      .codeManquant = "COMPOSANT_MANQUANT",
      .codeSage = "SAGE_COMPOSANT",
      .codeInconnu = "COMPOSANT_INCONNU",
      .manquant = "Composant {0} : le code article est obligatoire.",
      .quantite = "Composant {0} ({1}) : la quantité doit être strictement positive.",
      .inconnu = "Composant {0} : {2} n'existe pas dans SAGE.",
  };
  const auto& document = textesLigneDocument;
  // An empty item ends the checks of its line, so the quantity of -1 isn't reported. Otherwise the
  // quantity comes first and the lookup follows whatever it found: 0 and -3 are refused, 0.5
  // passes.
  verifier({
      {"article vide, rien d'autre",
       ligne("", -1, document),
       {{"ARTICLE_MANQUANT", "Ligne 2 : le code article est obligatoire."}}},
      {"connu", ligne("ART01", 0.5, document), {}},
      {"quantité nulle puis article inconnu",
       ligne("ART\"9", 0, document),
       {{"QUANTITE_INVALIDE", "Ligne 2 (ART\"9) : la quantité doit être strictement positive."},
        {"ARTICLE_INCONNU", "Ligne 2 : l'article \"ART\\\"9\" n'existe pas dans SAGE."}}},
      {"quantité négative, article connu",
       ligne("ART01", -3, document),
       {{"QUANTITE_INVALIDE", "Ligne 2 (ART01) : la quantité doit être strictement positive."}}},
      {"recherche en échec",
       ligne("ART01", 1, document),
       {{"SAGE_ARTICLE", "ExistReference(): " + refus("Occupé.")}},
       {{{"espece", "FactoryArticle"}, {"membre", "ExistReference"}, {"echec", "Occupé."}}}},
      {"mots d'un composant",
       ligne("VIS", 0, composant),
       {{"QUANTITE_INVALIDE", "Composant 2 (VIS) : la quantité doit être strictement positive."},
        {"COMPOSANT_INCONNU", "Composant 2 : \"VIS\" n'existe pas dans SAGE."}}},
      {"composant vide",
       ligne("", 1, composant),
       {{"COMPOSANT_MANQUANT", "Composant 2 : le code article est obligatoire."}}},
  });
}

TEST_F(ControlesCommerciaux, Depots) {
  auto depot = [](std::string intitule) {
    return [intitule](const sageom::Conn& conn) { return validerDepot(conn, intitule); };
  };
  // A depot that can't be searched is not an unknown depot. "Entrepôt Nord" exists, so when its
  // factory can't be read the answer must carry SAGE_DEPOT and the cause, or the user would be
  // told that a valid depot is missing.
  verifier({
      {"vide", depot(""), {{"DEPOT_MANQUANT", "L'intitulé du dépôt est obligatoire."}}},
      {"connu", depot("Entrepôt Nord"), {}},
      {"inconnu",
       depot("Entrepôt Est"),
       {{"DEPOT_INCONNU", "Le dépôt \"Entrepôt Est\" n'existe pas dans SAGE."}}},
      {"fabrique illisible : SAGE_DEPOT avec la cause, jamais inconnu",
       depot("Entrepôt Nord"),
       {{"SAGE_DEPOT", "lecture FactoryDepot: " + refus("x")}},
       {{{"espece", "ApplicationCial"}, {"membre", "FactoryDepot"}, {"echec", "x"}}}},
  });
}

} // namespace
} // namespace vandrake::validate
