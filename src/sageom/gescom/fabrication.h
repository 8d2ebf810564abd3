// Manufacturing documents: preparations (220), orders (230) and receipts (240), all stock
// documents; the cost recalculation after a receipt; and the move of a preparation or an order
// to the next document of the chain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/fabrication.h"
#include "model/reponse.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"
#include "texte/resultat.h"

namespace vandrake::sageom::gescom {

inline constexpr std::int32_t doTypePreparationFabrication = 220;
inline constexpr std::int32_t doTypeOrdreFabrication = 230;
inline constexpr std::int32_t doTypeBonFabrication = 240;

// Header written (its reference, cut to 17 bytes, set after the first Write), then its lines;
// answers the piece, which a failure after the first Write names too.
model::Reponse creerEnTeteFabrication(const Conn& conn, std::int32_t docType,
                                      const model::FabricationEnTeteRequeteDTO& d);
model::Reponse CreerPreparationFabrication(const Conn& conn,
                                           const model::FabricationEnTeteRequeteDTO& d);
model::Reponse CreerOrdreFabrication(const Conn& conn, const model::FabricationEnTeteRequeteDTO& d);

// The manufactured item's line (+quantity), then one line per component (−quantity), then the
// cost recalculation. When Sage declines to recompute, the receipt still succeeds, its message
// says the cost was not recomputed and a warning goes to standard error. A failure after the
// header was written names its piece.
model::Reponse CreerBonFabrication(const Conn& conn, const model::BonFabricationRequeteDTO& d);

// Sage's composed-price recalculation on a written stock document. A process that cannot run
// (CanProcess false or unreadable) is no failure: the answer is then Sage's reasons, joined by
// "; "; nothing when the cost was recomputed.
Resultat<std::optional<std::string>> recalculerCMUP(const Conn& conn, const Objet& entete);

// The request's lines added to a written stock document, each in the context "ligne %d (%s)":
// the item read [SAGE_ARTICLE], its line added [SAGE_LIGNE].
void ajouterLignesFabrication(Sequence& s, const Conn& conn, const Objet& entete,
                              const std::vector<model::FabricationLigneDTO>& lignes);

// The document types of a transformation, and where the new document's lines come from.
struct TransformationFabrication {
  std::int32_t typeSource = 0;
  std::int32_t typeCible = 0;
  bool lignesDeLaDemande = false; // otherwise the source's lines are moved
};
// "pfVersOf", "pfVersBf" or "ofVersBf", compared exactly; nothing for any other name.
std::optional<TransformationFabrication> transformationFabrication(std::string_view nom);

// The source's reference (when not empty) and manufacturing date, when they can be read and
// set; never fails.
void copierChampsSimples(const Objet& source, const Objet& destination);
// The source's free fields, position by position; empty values are not written.
Statut copierInfoLibre(const Objet& source, const Objet& destination);
// The source's lines, last first, each added to the destination then removed from the source.
Statut deplacerLignes(const Objet& destination, const Objet& source);

// A new document of the next type, its reference, date and free fields copied from the source,
// its lines from the request or moved from the source; the source removed; the cost
// recomputed for a receipt. Answers the new piece as identifier.
model::Reponse TransformerFabrication(const Conn& conn, model::FabricationTransformerRequeteDTO d);

} // namespace vandrake::sageom::gescom
