#include "validate/gescom_stock.h"

#include <fmt/format.h>

#include "sageom/gescom/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"
#include "validate/gescom_commun.h"

namespace vandrake::validate {

using texte::guillemets;

std::vector<model::Erreur> MouvementStock(const sageom::Conn& conn,
                                          const model::MouvementStockRequeteDTO& d) {
  Controles c;
  if (d.sens.empty()) {
    c.ajouter("SENS_MOUVEMENT_MANQUANT", "Le sens du mouvement est obligatoire (entree/sortie).");
  } else {
    c.si(d.sens != "entree" && d.sens != "sortie", "SENS_MOUVEMENT_INVALIDE",
         fmt::format("Sens {} non supporté (attendu entree/sortie).", guillemets(d.sens)));
  }
  c.ajouter(validerDepot(conn, d.depot));
  if (d.article.empty()) {
    c.ajouter("ARTICLE_MANQUANT", "Le code article est obligatoire.");
  } else {
    c.existe(sageom::gescom::ExisteArticle(conn, d.article), "SAGE_ARTICLE", "ARTICLE_INCONNU",
             fmt::format("L'article {} n'existe pas dans SAGE.", guillemets(d.article)));
  }
  return c.si(d.quantite <= 0, "QUANTITE_INVALIDE", "La quantité doit être strictement positive.")
      .erreurs();
}

std::vector<model::Erreur> TransfertDepot(const sageom::Conn& conn,
                                          const model::TransfertDepotRequeteDTO& d) {
  Controles c;
  c.ajouter(validerDepot(conn, d.depotOrigine))
      .ajouter(validerDepot(conn, d.depotDestination))
      .si(!d.depotOrigine.empty() && d.depotOrigine == d.depotDestination, "DEPOTS_IDENTIQUES",
          "Le dépôt de destination doit être différent du dépôt d'origine.")
      .si(d.lignes.empty(), "LIGNES_VIDES", "Le transfert doit contenir au moins une ligne.");
  for (std::size_t i = 0; i < d.lignes.size(); ++i) {
    verifierLigneArticle(c, conn, i + 1, d.lignes[i].article, d.lignes[i].quantite);
  }
  return c.erreurs();
}

std::vector<model::Erreur> EmplacementDepot(const sageom::Conn& conn,
                                            const model::EmplacementDepotRequeteDTO& d) {
  return Controles()
      .ajouter(validerDepot(conn, d.depot))
      .si(d.code.empty(), "CODE_EMPLACEMENT_MANQUANT", "Le code de l'emplacement est obligatoire.")
      .erreurs();
}

} // namespace vandrake::validate
