/*
 * Checks payments on invoices and down payments with one shared routine. Each public function
 * passes its own piece test and message, and the mode and amount are checked alike for both.
 */
#include "validate/gescom_reglement.h"

#include <fmt/format.h>

#include "sageom/compta/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"

namespace vandrake::validate {
namespace {

// `pieceVide` is computed by the caller because the two requests name their piece field
// differently; both cases share the code PIECE_MANQUANTE and differ only in the message.
std::vector<model::Erreur> controlesReglement(const sageom::Conn& conn, bool pieceVide,
                                              std::string messagePiece, const std::string& mode,
                                              double montant) {
  Controles c;
  c.si(pieceVide, "PIECE_MANQUANTE", std::move(messagePiece));
  if (mode.empty()) {
    c.ajouter("MODE_REGLEMENT_MANQUANT", "Le mode de règlement est obligatoire.");
  } else {
    // Asked only for a non-empty mode, so a missing mode gives one error and no lookup.
    c.existe(
        sageom::compta::ExisteReglement(conn, mode), "SAGE_MODE_REGLEMENT",
        "MODE_REGLEMENT_INCONNU",
        fmt::format("Le mode de règlement {} n'existe pas dans SAGE.", texte::guillemets(mode)));
  }
  // Zero is refused as well as negative amounts; 0.01 passes.
  c.si(montant <= 0, "MONTANT_INVALIDE", "Le montant doit être strictement positif.");
  return c.erreurs();
}

} // namespace

std::vector<model::Erreur> Reglement(const sageom::Conn& conn,
                                     const model::ReglementRequeteDTO& d) {
  return controlesReglement(conn, d.pieceFacture.empty(),
                            "Le numéro de pièce de la facture est obligatoire.", d.modeReglement,
                            d.montant);
}

std::vector<model::Erreur> Acompte(const sageom::Conn& conn, const model::AcompteRequeteDTO& d) {
  return controlesReglement(conn, d.pieceDocument.empty(),
                            "Le numéro de pièce du document est obligatoire.", d.modeReglement,
                            d.montant);
}

} // namespace vandrake::validate
