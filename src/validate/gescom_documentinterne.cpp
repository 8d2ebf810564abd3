/*
 * Checks an internal document: its kind, its customer, then its lines. No error stops the later
 * checks, so one answer can hold several, in that order.
 */
#include "validate/gescom_documentinterne.h"

#include <fmt/format.h>

#include "sageom/compta/lookup.h"
#include "sageom/gescom/documentinterne.h"
#include "texte/format.h"
#include "validate/controles.h"
#include "validate/gescom_commun.h"

namespace vandrake::validate {

std::vector<model::Erreur> DocumentInterne(const sageom::Conn& conn,
                                           const model::DocumentInterneRequeteDTO& d) {
  Controles c;
  // The kind is valid when `typeSageInterne` finds a match for it; 7 gives "Type 7 non supporté
  // (attendu 1 à 6)."
  c.si(!sageom::gescom::typeSageInterne(d.type), "TYPE_INTERNE_INVALIDE",
       fmt::format("Type {} non supporté (attendu 1 à 6).", d.type));
  if (d.client.empty()) {
    c.ajouter("CLIENT_MANQUANT", "Le code client est obligatoire.");
  } else {
    c.existe(sageom::compta::ExisteClient(conn, d.client), "SAGE_CLIENT", "CLIENT_INCONNU",
             fmt::format("Le client {} n'existe pas dans SAGE.", texte::guillemets(d.client)));
  }
  c.si(d.lignes.empty(), "LIGNES_VIDES", "Le document doit contenir au moins une ligne.");
  for (std::size_t i = 0; i < d.lignes.size(); ++i) {
    // Lines are numbered from 1 in messages, so index 0 is reported as "Ligne 1".
    verifierLigneArticle(c, conn, i + 1, d.lignes[i].article, d.lignes[i].quantite);
  }
  return c.erreurs();
}

} // namespace vandrake::validate
