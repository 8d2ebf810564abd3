/*
 * Creates a stock entry or exit document that holds one line. MouvementStock runs one Sequence
 * that creates, fills and writes the header, then reads the item and has ajouterLigneStock add the
 * line. Writing the header is the turning point: failures after it say that the document is stored
 * and try to name its piece.
 */
#include "sageom/gescom/stock.h"

#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::gescom {

Statut ajouterLigneStock(const Objet& entete, const Objet& article, double quantite) {
  Resultat<Objet> fabrique = GetPropDispatchStrict(entete, "FactoryDocumentLigne");
  if (!fabrique) {
    return fabrique.faute();
  }
  Resultat<Objet> ligne = creerEtLiberer(*fabrique);
  if (!ligne) {
    return ligne.faute();
  }
  // A refusal here or from SetDefault returns before WriteDefault, so a line that Sage would not
  // fill is not written.
  if (Statut pose = CallMethodVoid(*ligne, "SetDefaultArticle", {article, quantite}); !pose) {
    return pose;
  }
  if (Statut defauts = CallMethodVoid(*ligne, "SetDefault"); !defauts) {
    return defauts;
  }
  return CallMethodVoid(*ligne, "WriteDefault");
}

model::Reponse MouvementStock(const Conn& conn, const model::MouvementStockRequeteDTO& d) {
  // Only the exact text "sortie" gives type 190; "Sortie" or an empty value gives 180.
  const std::int32_t type = d.sens == "sortie" ? typeSortieStock : typeEntreeStock;
  Objet fabrique, entete, depot, article;
  std::string piece;
  Sequence s;
  // enregistre must directly follow Write, so that failures from CouldModified on carry the
  // mention. The piece is read at once for those failures, and an unreadable one is tolerated
  // there; the last step reads it again for the success answer, where it is required.
  s.etape(
       "SAGE_FACTORY_DOCUMENT_STOCK",
       [&] { return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryDocumentStock")); })
      .etape("SAGE_CREATE_TYPE",
             [&] { return dans(entete, CallMethodDispatchStrict(fabrique, "CreateType", {type})); })
      .etape("SAGE_SET_DEFAULT_PIECE", [&] { return CallMethodVoid(entete, "SetDefaultDO_Piece"); })
      .etape("SAGE_SET_DEFAULT", [&] { return CallMethodVoid(entete, "SetDefault"); })
      .etape("SAGE_DEPOT", [&] { return dans(depot, LireDepot(conn, d.depot)); })
      .etape("SAGE_DEPOT_STOCKAGE", [&] { return poserEtLiberer(entete, "DepotStockage", depot); })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(entete, "Write"); })
      .enregistre(mentions::document)
      .puis([&] { piece = mentions::pieceStockee(entete); })
      .etape("SAGE_COULD_MODIFIED", [&] { return CallMethodVoid(entete, "CouldModified"); })
      .etape("SAGE_READ", [&] { return CallMethodVoid(entete, "Read"); })
      .etape("SAGE_ARTICLE", [&] { return dans(article, LireArticle(conn, d.article)); })
      .etape("SAGE_LIGNE", [&] { return ajouterLigneStock(entete, article, d.quantite); })
      .etape("SAGE_DO_PIECE", [&] { return dans(piece, GetPropString(entete, "DO_Piece")); });
  if (!s) {
    // `piece` is still empty when the failure came before Write, and the answer then names no
    // document.
    return mentions::avecPiece(std::move(s).reponse(), std::move(piece));
  }
  return pieceEcrite(std::move(piece));
}

} // namespace vandrake::sageom::gescom
