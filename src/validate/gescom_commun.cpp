/*
 * Holds the depot check and the item line check that other validators call. The depot check
 * returns its own list, while the line check adds to the caller's `Controles`, so line errors
 * follow those already gathered.
 */
#include "validate/gescom_commun.h"

#include <fmt/format.h>

#include "sageom/gescom/lookup.h"
#include "texte/format.h"

namespace vandrake::validate {
namespace {

std::string message(std::string_view format, std::size_t numero, std::string_view article) {
  return fmt::format(fmt::runtime(format), numero, article, texte::guillemets(article));
}

} // namespace

std::vector<model::Erreur> validerDepot(const sageom::Conn& conn, std::string_view intitule) {
  Controles c;
  if (intitule.empty()) {
    c.ajouter("DEPOT_MANQUANT", "L'intitulé du dépôt est obligatoire.");
  } else {
    c.existe(sageom::gescom::ExisteDepot(conn, intitule), "SAGE_DEPOT", "DEPOT_INCONNU",
             fmt::format("Le dépôt {} n'existe pas dans SAGE.", texte::guillemets(intitule)));
  }
  return c.erreurs();
}

void verifierLigneArticle(Controles& c, const sageom::Conn& conn, std::size_t numero,
                          std::string_view article, double quantite, const TextesLigne& textes) {
  if (article.empty()) {
    c.ajouter(textes.codeManquant, message(textes.manquant, numero, article));
    return;
  }
  c.si(quantite <= 0, "QUANTITE_INVALIDE", message(textes.quantite, numero, article));
  c.existe(sageom::gescom::ExisteArticle(conn, article), textes.codeSage, textes.codeInconnu,
           message(textes.inconnu, numero, article));
}

} // namespace vandrake::validate
