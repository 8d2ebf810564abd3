/*
 * Checks a project request in two stages: the analytic plan must be found in SAGE first, and only
 * then are the required fields looked at. A lookup that fails and a plan that is absent give
 * different codes.
 */
#include "validate/compta_affaire.h"

#include <fmt/format.h>

#include "sageom/compta/affaire.h"
#include "sageom/compta/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"

namespace vandrake::validate {

std::vector<model::Erreur> Affaire(const sageom::Conn& conn, const model::AffaireRequeteDTO& d) {
  const std::string_view plan = sageom::compta::planOuDefaut(d.plan);
  Resultat<bool> existe = sageom::compta::ExisteAnalytique(conn, plan);
  if (!existe) {
    return {{"SAGE_PLAN_ANALYTIQUE", existe.faute().texte()}};
  }
  if (!*existe) {
    return {{"PLAN_ANALYTIQUE_INCONNU", fmt::format("Le plan analytique {} n'existe pas dans SAGE.",
                                                    texte::guillemets(plan))}};
  }
  // Both fields are tested, so a request lacking both gets two errors.
  return Controles()
      .si(d.numero.empty(), "NUMERO_MANQUANT", "Le numéro d'affaire (CA_Num) est obligatoire.")
      .si(d.intitule.empty(), "INTITULE_MANQUANT", "L'intitulé de l'affaire est obligatoire.")
      .erreurs();
}

} // namespace vandrake::validate
