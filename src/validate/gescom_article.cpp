/*
 * Checks an item request field by field and returns the errors in that order. Empty required
 * fields are reported without asking Sage, and codes that are given are looked up there.
 */
#include "validate/gescom_article.h"

#include <fmt/format.h>

#include "sageom/gescom/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"

namespace vandrake::validate {

std::vector<model::Erreur> Article(const sageom::Conn& conn, const model::ArticleRequeteDTO& d) {
  namespace gescom = sageom::gescom;
  using texte::guillemets;
  Controles c;
  c.si(d.reference.empty(), "REFERENCE_MANQUANTE", "La référence article est obligatoire.")
      .si(d.designation.empty(), "DESIGNATION_MANQUANTE",
          "La désignation article est obligatoire.");
  if (d.famille.empty()) {
    c.ajouter("FAMILLE_MANQUANTE",
              "La famille est obligatoire (Sage n'en choisit aucune par défaut).");
  } else {
    // Looked up only when not empty, so a missing family gives one error and not FAMILLE_INCONNUE
    // as well.
    c.existe(gescom::ExisteFamille(conn, d.famille), "SAGE_FAMILLE", "FAMILLE_INCONNUE",
             fmt::format("La famille {} n'existe pas dans SAGE.", guillemets(d.famille)));
  }
  // The unit is optional: an empty one adds no error and costs no lookup.
  if (!d.unite.empty()) {
    c.existe(gescom::ExisteUnite(conn, d.unite), "SAGE_UNITE", "UNITE_INCONNUE",
             fmt::format("L'unité {} n'existe pas dans SAGE.", guillemets(d.unite)));
  }
  return c.erreurs();
}

} // namespace vandrake::validate
