/*
 * Checks a bill of materials in two stages. The parent item must exist and be readable, otherwise
 * its error is returned alone. Then its AR_Nomencl mark and the components are checked together
 * and their errors gathered.
 */
#include "validate/gescom_nomenclature.h"

#include <fmt/format.h>

#include "sageom/gescom/lookup.h"
#include "sageom/helpers.h"
#include "texte/format.h"
#include "validate/controles.h"
#include "validate/gescom_commun.h"

namespace vandrake::validate {
namespace {

// `.quantite` is not set and keeps the default of `TextesLigne`: component 2, item A1, quantity 0
// gives "Ligne 2 (A1) : la quantité doit être strictement positive."
constexpr TextesLigne textesComposant{
    .codeManquant = "COMPOSANT_MANQUANT",
    .codeSage = "SAGE_COMPOSANT",
    .codeInconnu = "COMPOSANT_INCONNU",
    .manquant = "Ligne {0} : le code article du composant est obligatoire.",
    .inconnu = "Ligne {0} : le composant {2} n'existe pas dans SAGE.",
};

} // namespace

// The ARTICLE_PARENT codes keep the parent apart from the items of the lines, which use other
// codes.
std::vector<model::Erreur> validerArticleParent(const sageom::Conn& conn,
                                                std::string_view reference) {
  Controles c;
  if (reference.empty()) {
    c.ajouter("ARTICLE_PARENT_MANQUANT", "L'article parent est obligatoire.");
  } else {
    c.existe(
        sageom::gescom::ExisteArticle(conn, reference), "SAGE_ARTICLE_PARENT",
        "ARTICLE_PARENT_INCONNU",
        fmt::format("L'article parent {} n'existe pas dans SAGE.", texte::guillemets(reference)));
  }
  return c.erreurs();
}

std::vector<model::Erreur> Nomenclature(const sageom::Conn& conn,
                                        const model::NomenclatureRequeteDTO& d) {
  if (std::vector<model::Erreur> erreurs = validerArticleParent(conn, d.articleParent);
      !erreurs.empty()) {
    return erreurs;
  }
  // The existence check answers only yes or no, so the item itself is read here to reach its
  // AR_Nomencl; this second call can still fail after the first succeeded.
  Resultat<sageom::Objet> parent = sageom::gescom::LireArticle(conn, d.articleParent);
  if (!parent) {
    // The list belongs to a temporary `Controles`, but it is copied into the return value before
    // that temporary ends.
    return Controles().ajouter("SAGE_ARTICLE_PARENT", parent.faute().texte()).erreurs();
  }
  // The temporary holds the parent for this one read: it is released right after.
  const Resultat<std::int64_t> marque =
      sageom::GetPropInt(sageom::Objet(*std::move(parent)), "AR_Nomencl");
  Controles c;
  if (!marque) {
    // A mark that cannot be read is reported without stopping the component checks.
    c.ajouter("SAGE_AR_NOMENCL", marque.faute().texte());
  } else if (*marque == 0) {
    // Only 0 is refused; any other value lets the parent through.
    c.ajouter("ARTICLE_NON_NOMENCLATURE",
              fmt::format("L'article {} n'est pas marqué \"nomenclaturé\" dans SAGE "
                          "(AR_Nomencl=0) : activez-le sur la fiche article avant d'ajouter "
                          "des composants.",
                          texte::guillemets(d.articleParent)));
  }
  c.si(d.composants.empty(), "COMPOSANTS_VIDES", "Au moins un composant est requis.");
  for (std::size_t i = 0; i < d.composants.size(); ++i) {
    const model::NomenclatureComposantDTO& composant = d.composants[i];
    verifierLigneArticle(c, conn, i + 1, composant.article, composant.quantite, textesComposant);
  }
  return c.erreurs();
}

} // namespace vandrake::validate
