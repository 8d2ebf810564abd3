/*
 * Writes a depot transfer as one header followed by its lines, through a Sequence in which the
 * first failure skips the calls that follow. TransfertDepot writes the header first, because each
 * line's own process is attached to it, and keeps both depot objects alive, because the lines read
 * their locations from them. A line runs as a sub-sequence, so its failure reaches the caller as a
 * complete response. The document's process is checked and run only after the lines, and a failure
 * response is given the piece known so far.
 */
#include "sageom/gescom/transfert.h"

#include <fmt/format.h>
#include <string>
#include <string_view>

#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/stock.h"
#include "sageom/sequence.h"
#include "texte/utf8.h"

namespace vandrake::sageom::gescom {
namespace {

// Reads the depot and sets it as the header's property; the caller keeps the depot.
Statut poserDepot(const Conn& conn, const Objet& entete, std::string_view propriete,
                  std::string_view intitule, Objet& depot) {
  // A failed read returns before the property is touched and leaves the caller's depot as it was.
  if (Statut lu = dans(depot, LireDepot(conn, intitule)); !lu) {
    return lu;
  }
  return PutProp(entete, propriete, depot);
}

// Reads the depot's location and sets it on the transfer process, then releases it.
Statut poserEmplacement(const Objet& transfert, std::string_view propriete, const Objet& depot,
                        std::string_view code) {
  Resultat<Objet> emplacement = LireEmplacement(depot, code);
  if (!emplacement) {
    return emplacement.faute();
  }
  return poserEtLiberer(transfert, propriete, *emplacement);
}

} // namespace

std::optional<model::Reponse> transfererLigne(const Conn& conn, const Objet& entete,
                                              const Objet& depotOrigine,
                                              const Objet& depotDestination,
                                              const model::TransfertDepotLigneDTO& l,
                                              std::size_t position) {
  // Messages count lines from 1, so position 0 is reported as "ligne 1".
  const std::size_t n = position + 1;
  Objet transfert, article;
  Sequence s;
  s.etape("SAGE_CREATE_PROCESS_TRANSFERER",
          [&] {
            return dans(transfert,
                        CallMethodDispatchStrict(conn.Cial(), "CreateProcess_DocTransferer"));
          })
      .etape("SAGE_DOC_TRANSFERER_DOCUMENT", [&] { return PutProp(transfert, "Document", entete); })
      .dansContexte(
          fmt::format("ligne {} ({})", n, l.article),
          [&](Sequence& ligne) {
            // Only the two item steps name the article in their context: a failure here reads
            // "ligne 2 (ART01): …", one in the location steps reads "ligne 2: …".
            ligne.etape("SAGE_ARTICLE", [&] { return dans(article, LireArticle(conn, l.article)); })
                .etape("SAGE_SET_DEFAULT_ARTICLE", [&] {
                  return CallMethodVoid(transfert, "SetDefaultArticle", {article, l.quantite});
                });
          })
      .dansContexte(
          fmt::format("ligne {}", n),
          [&](Sequence& ligne) {
            // An empty location code makes no call for that side, so the two locations are
            // independent and either may be left out.
            ligne
                .etapeSi(!l.emplacementOrigine.empty(), "SAGE_EMPLACEMENT_ORIGINE",
                         [&] {
                           return poserEmplacement(transfert, "DepotEmplOrigine", depotOrigine,
                                                   l.emplacementOrigine);
                         })
                .etapeSi(!l.emplacementDestination.empty(), "SAGE_EMPLACEMENT_DESTINATION", [&] {
                  return poserEmplacement(transfert, "DepotEmplDest", depotDestination,
                                          l.emplacementDestination);
                });
          })
      .sousSequence([&] { return refusDuTraitement(transfert); })
      .dansContexte(fmt::format("ligne {}", n), [&](Sequence& ligne) {
        // Runs only if the check just before it answered nothing. A refusal there keeps Sage's
        // list without the line prefix, while a failure of this call gets it.
        ligne.etape("SAGE_PROCESS_LIGNE", [&] { return CallMethodVoid(transfert, "Process"); });
      });
  return std::move(s).issue();
}

model::Reponse TransfertDepot(const Conn& conn, const model::TransfertDepotRequeteDTO& d) {
  Objet process, entete, origine, destination;
  std::string piece;
  Sequence s;
  s.etape("SAGE_CREATE_PROCESS",
          [&] {
            return dans(process, CallMethodDispatchStrict(conn.Cial(), "CreateProcess_Document",
                                                          {typeTransfertDepot}));
          })
      .etape("SAGE_DOCUMENT",
             [&] { return dans(entete, GetPropDispatchStrict(process, "Document")); })
      .etapeSi(!d.reference.empty(), "SAGE_DO_REF",
               [&] {
                 return PutProp(entete, "DO_Ref",
                                texte::couperOctets(d.reference, tailleReferenceTransfert));
               })
      .etape("SAGE_DEPOT_ORIGINE",
             [&] { return poserDepot(conn, entete, "DepotOrigine", d.depotOrigine, origine); })
      .etape("SAGE_DEPOT_DESTINATION",
             [&] {
               return poserDepot(conn, entete, "DepotDestination", d.depotDestination, destination);
             })
      .etape("SAGE_SET_DEFAULT_PIECE", [&] { return CallMethodVoid(entete, "SetDefaultDO_Piece"); })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(entete, "WriteDefault"); })
      .enregistre(mentions::document)
      .puis([&] { piece = mentions::pieceStockee(entete); });
  for (std::size_t i = 0; i < d.lignes.size(); ++i) {
    s.sousSequence(
        [&] { return transfererLigne(conn, entete, origine, destination, d.lignes[i], i); });
  }
  s.sousSequence([&] { return refusDuTraitement(process); })
      .etape("SAGE_PROCESS", [&] { return CallMethodVoid(process, "Process"); })
      .etape("SAGE_DO_PIECE", [&] { return dans(piece, GetPropString(entete, "DO_Piece")); });
  // The piece read after the header write lets a later failure name the document. The last step
  // replaces it with the final DO_Piece, and if that read fails, dans leaves the earlier value in
  // place. Before the write it is empty.
  if (!s) {
    return mentions::avecPiece(std::move(s).reponse(), std::move(piece));
  }
  return pieceEcrite(std::move(piece));
}

} // namespace vandrake::sageom::gescom
