/*
 * Checks manufacturing preparations, orders and receipts, and the transformation of one such
 * document into another. Item lines go through the shared line check: with the default words for
 * preparations, orders and transformations, with the component words below for receipts. Errors
 * are gathered in the order of the checks, and none ends the check early.
 */
#include "validate/gescom_fabrication.h"

#include <fmt/format.h>

#include "sageom/gescom/fabrication.h"
#include "sageom/gescom/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"
#include "validate/gescom_commun.h"

namespace vandrake::validate {
namespace {

// Sets every field of `TextesLigne`, so no default wording shows through: an empty second
// component gives COMPOSANT_MANQUANT with "Composant 2 : le code article est obligatoire."
constexpr TextesLigne textesComposant{
    .codeManquant = "COMPOSANT_MANQUANT",
    .codeSage = "SAGE_COMPOSANT",
    .codeInconnu = "COMPOSANT_INCONNU",
    .manquant = "Composant {0} : le code article est obligatoire.",
    .quantite = "Composant {0} ({1}) : la quantité doit être strictement positive.",
    .inconnu = "Composant {0} : {2} n'existe pas dans SAGE.",
};

} // namespace

// An empty list gives no error here; a caller that needs at least one line must test for it, as
// `FabricationTransformer` does.
std::vector<model::Erreur>
validerLignesFabrication(const sageom::Conn& conn,
                         const std::vector<model::FabricationLigneDTO>& lignes) {
  Controles c;
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    verifierLigneArticle(c, conn, i + 1, lignes[i].article, lignes[i].quantite);
  }
  return c.erreurs();
}

std::vector<model::Erreur> PreparationFabrication(const sageom::Conn& conn,
                                                  const model::FabricationEnTeteRequeteDTO& d) {
  Controles c;
  // An empty depot must skip `validerDepot`, which would report it as DEPOT_MANQUANT.
  if (!d.depot.empty()) {
    c.ajouter(validerDepot(conn, d.depot));
  }
  return c.ajouter(validerLignesFabrication(conn, d.lignes)).erreurs();
}

std::vector<model::Erreur> BonFabrication(const sageom::Conn& conn,
                                          const model::BonFabricationRequeteDTO& d) {
  Controles c;
  if (d.articleFabrique.empty()) {
    c.ajouter("ARTICLE_MANQUANT", "Le code de l'article fabriqué est obligatoire.");
  } else {
    c.existe(
        sageom::gescom::ExisteArticle(conn, d.articleFabrique), "SAGE_ARTICLE", "ARTICLE_INCONNU",
        fmt::format("L'article {} n'existe pas dans SAGE.", texte::guillemets(d.articleFabrique)));
  }
  // Concerns the manufactured item; QUANTITE_INVALIDE is also the code for a component's quantity,
  // so only the message tells the two apart.
  c.si(d.quantite <= 0, "QUANTITE_INVALIDE",
       "La quantité fabriquée doit être strictement positive.")
      .si(d.composants.empty(), "COMPOSANTS_VIDES", "Au moins un composant est requis.");
  for (std::size_t i = 0; i < d.composants.size(); ++i) {
    verifierLigneArticle(c, conn, i + 1, d.composants[i].article, d.composants[i].quantite,
                         textesComposant);
  }
  return c.erreurs();
}

std::vector<model::Erreur>
FabricationTransformer(const sageom::Conn& conn, const model::FabricationTransformerRequeteDTO& d) {
  // Resolved before the tests because the result serves twice: to report an unknown name, and to
  // decide below whether the lines count.
  const auto transformation = sageom::gescom::transformationFabrication(d.transformation);
  Controles c;
  if (d.transformation.empty()) {
    c.ajouter("TRANSFORMATION_MANQUANTE",
              "Le type de transformation est obligatoire (pfVersOf/pfVersBf/ofVersBf).");
  } else if (!transformation) {
    c.ajouter("FABRICATION_TYPE_INCONNU",
              fmt::format("Transformation {} non supportée (attendu pfVersOf/pfVersBf/ofVersBf).",
                          texte::guillemets(d.transformation)));
  }
  c.si(d.pieceSource.empty(), "PIECE_SOURCE_MANQUANTE",
       "Le numéro de pièce source est obligatoire.");
  // An empty or unknown name leaves no transformation to consult, so the lines are not checked and
  // only the name and the source piece can be reported.
  if (transformation && transformation->lignesDeLaDemande) {
    c.si(d.lignes.empty(), "LIGNES_VIDES",
         "Au moins une ligne est requise pour cette transformation.")
        .ajouter(validerLignesFabrication(conn, d.lignes));
  }
  return c.erreurs();
}

} // namespace vandrake::validate
