#include "validate/gescom_stock.h"

#include <fmt/format.h>

#include "sageom/gescom/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"
#include "validate/gescom_commun.h"

namespace vandrake::validate {

using texte::guillemets;

namespace {

// One side of a transfer: its depot, read once when a line names one of its locations.
class CoteTransfert {
public:
  CoteTransfert(const sageom::Conn& conn, std::string_view intitule)
      : conn_(conn), intitule_(intitule) {}

  // The location, looked up in its depot; nothing to check when the depot cannot be read (the
  // depot check has reported it).
  void verifier(Controles& c, std::size_t numero, std::string_view code) {
    if (code.empty()) {
      return;
    }
    if (!lu_) {
      lu_ = true;
      Resultat<sageom::Objet> depot = sageom::gescom::LireDepot(conn_, intitule_);
      depot_ = depot ? *std::move(depot) : sageom::Objet();
    }
    if (!depot_) {
      return;
    }
    c.existe(sageom::gescom::ExisteEmplacement(depot_, code), "SAGE_EMPLACEMENT",
             "EMPLACEMENT_INCONNU",
             fmt::format("Ligne {} : l'emplacement {} n'existe pas dans le dépôt {}.", numero,
                         guillemets(code), guillemets(intitule_)));
  }

private:
  const sageom::Conn& conn_;
  std::string_view intitule_;
  bool lu_ = false;
  sageom::Objet depot_;
};

} // namespace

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
  // Every location is looked up before anything moves: a line that Sage would refuse for its
  // location must not come after earlier lines have moved stock.
  CoteTransfert origine(conn, d.depotOrigine), destination(conn, d.depotDestination);
  for (std::size_t i = 0; i < d.lignes.size(); ++i) {
    const model::TransfertDepotLigneDTO& l = d.lignes[i];
    verifierLigneArticle(c, conn, i + 1, l.article, l.quantite);
    if (!l.article.empty()) {
      origine.verifier(c, i + 1, l.emplacementOrigine);
      destination.verifier(c, i + 1, l.emplacementDestination);
    }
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
