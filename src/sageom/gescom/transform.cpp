/*
 * Turns one sales document into the next ones of the chain by running a Sage process on it, then
 * reads back the pieces it produced. The requested name selects the method that creates the
 * process; the source is added to it, and the process is checked before it is run. Everything goes
 * through one Sequence, so a failure skips the remaining calls while the pieces already collected
 * stay available for the response.
 */
#include "sageom/gescom/transform.h"

#include <array>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <utility>
#include <vector>

#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"
#include "texte/format.h"

namespace vandrake::sageom::gescom {
namespace {

// The accepted names are repeated in the TRANSFORMATION_INCONNUE message, so an entry added here
// has to be added there too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> processes = {{
    {"commander", "CreateProcess_Commander"},
    {"preparer", "CreateProcess_Preparer"},
    {"livrer", "CreateProcess_Livrer"},
    {"facturer", "CreateProcess_Facturer"},
}};

// The piece numbers of the documents listed, in list order; an unreadable piece is empty.
void lirePieces(Sequence& s, const Objet& liste, std::int64_t nombre,
                std::vector<std::string>& pieces) {
  // Sage's list counts from 1: with 3 results, Item(1) to Item(3) are read. After a failed item
  // the loop goes on without making calls.
  for (std::int64_t i = 1; i <= nombre; ++i) {
    s.etape("SAGE_LIST_ITEM", [&]() -> Statut {
      Resultat<Objet> document = GetPropDispatchStrict(liste, "Item", {i});
      if (!document) {
        return document.faute();
      }
      Resultat<std::string> piece = GetPropString(*document, "DO_Piece");
      // An unreadable piece still takes its place as an empty text, so the list is not mistaken
      // for one without results.
      pieces.push_back(piece ? std::move(*piece) : std::string());
      return {};
    });
  }
}

} // namespace

std::optional<std::string_view> processDeTransformation(std::string_view transformation) {
  for (const auto& [nom, process] : processes) {
    if (nom == transformation) {
      return process;
    }
  }
  return std::nullopt;
}

model::Reponse TransformerDocument(const Conn& conn, const model::DocumentTransformRequeteDTO& d) {
  // May hold nothing here. It is dereferenced only in the step after echouerSi, which is skipped
  // for an unknown name; a source that cannot be read is therefore reported first.
  const std::optional<std::string_view> creation = processDeTransformation(d.transformation);
  Objet source, transformation, vente, process, liste;
  std::int64_t nombre = 0;
  std::vector<std::string> pieces;

  Sequence s;
  s.etape(
       "SAGE_DOCUMENT_SOURCE",
       [&] { return dans(source, LireDocumentVente(conn, d.typeDocumentSource, d.pieceSource)); })
      .etape("SAGE_TRANSFORMATION",
             [&] {
               return dans(transformation, GetPropDispatchStrict(conn.Cial(), "Transformation"));
             })
      .etape("SAGE_TRANSFORMATION_VENTE",
             [&] { return dans(vente, GetPropDispatchStrict(transformation, "Vente")); })
      .echouerSi(!creation, "TRANSFORMATION_INCONNUE",
                 fmt::format("transformation {} non supportée (attendu "
                             "commander/preparer/livrer/facturer)",
                             texte::guillemets(d.transformation)))
      .etape("SAGE_CREATE_PROCESS",
             [&] { return dans(process, CallMethodDispatchStrict(vente, *creation)); })
      .etape("SAGE_ADD_DOCUMENT", [&] { return CallMethodVoid(process, "AddDocument", {source}); })
      .sousSequence([&] { return refusDuTraitement(process); })
      .etape("SAGE_PROCESS", [&] { return CallMethodVoid(process, "Process"); })
      .enregistre(mentions::document)
      .etape("SAGE_LIST_RESULTATS",
             [&] { return dans(liste, GetPropDispatchStrict(process, "ListDocumentsResult")); })
      .etape("SAGE_LIST_COUNT", [&] { return dans(nombre, GetPropInt(liste, "Count")); });
  // If an earlier step failed, nombre is still 0 and nothing is read. A failure in here already
  // has the mention appended, so clearing it afterwards does not change that text.
  lirePieces(s, liste, nombre, pieces);
  // An empty list: the process produced nothing, so nothing was stored.
  s.enregistre("").echouerSi(pieces.empty(), "SAGE_AUCUN_RESULTAT",
                             "la transformation n'a produit aucun document résultat");
  if (!s) {
    // A result read before the failure is named, as the success names it.
    return mentions::avecIdentifiant(std::move(s).reponse(),
                                     pieces.empty() ? std::string() : pieces.front());
  }
  // At least one piece exists here. Pieces A1 and A2 give the identifier A1 and the message
  // "Document(s) résultat : [A1 A2]".
  return succes(pieces.front(), fmt::format("Document(s) résultat : [{}]", fmt::join(pieces, " ")));
}

} // namespace vandrake::sageom::gescom
