/*
 * Writes an internal document directly through its Sage factory, with no process around it. The
 * requested kind is checked against a table before any call to Sage. The header is then stored by
 * Write, and each line is added to that stored document. Because the header exists before the
 * lines do, its piece is read early and goes into the response when a later step fails, so the
 * caller can find what was left in Sage.
 */
#include "sageom/gescom/documentinterne.h"

#include <fmt/format.h>
#include <map>

#include "sageom/compta/lookup.h"
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/stock.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::gescom {
namespace {

constexpr std::int32_t doTypeInterne1 = 270;
constexpr std::int32_t doTypeInterne2 = 280;
constexpr std::int32_t doTypeInterne3 = 290;
constexpr std::int32_t doTypeInterne4 = 300;
constexpr std::int32_t doTypeInterne5 = 310;
constexpr std::int32_t doTypeInterne6 = 325; // not 320

// A table and not a formula: kinds 1 to 5 follow 260 + 10 × kind, so 3 gives 290, but kind 6 gives
// 325 where that rule would give 320.
const std::map<std::int32_t, std::int32_t> doTypesInterne = {
    {1, doTypeInterne1}, {2, doTypeInterne2}, {3, doTypeInterne3},
    {4, doTypeInterne4}, {5, doTypeInterne5}, {6, doTypeInterne6},
};

} // namespace

// A kind outside the table, such as 0 or 7, gives nothing and no default code, which lets
// DocumentInterne refuse it before Sage is touched.
std::optional<std::int32_t> typeSageInterne(std::int32_t type) {
  auto it = doTypesInterne.find(type);
  return it != doTypesInterne.end() ? std::optional(it->second) : std::nullopt;
}

model::Reponse DocumentInterne(const Conn& conn, const model::DocumentInterneRequeteDTO& d) {
  const std::optional<std::int32_t> typeSage = typeSageInterne(d.type);
  if (!typeSage) {
    return model::Echec("TYPE_INTERNE_INVALIDE",
                        fmt::format("Type {} non supporté (attendu 1 à 6).", d.type));
  }
  Objet fabrique, entete, client;
  // Filled twice: right after Write, so a failure in the lines can name the document, and again at
  // the end for the answer.
  std::string piece;

  Sequence s;
  // DO_Ref is set after SetDefault, so a default filled there cannot replace the reference given.
  // CouldModified and Read come between the header's Write and the first line and must stay there,
  // as the lines go onto the stored document.
  s.etape(
       "SAGE_FACTORY_DOCUMENT_INTERNE",
       [&] { return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryDocumentInterne")); })
      .etape("SAGE_CREATE_TYPE",
             [&] {
               return dans(entete, CallMethodDispatchStrict(fabrique, "CreateType", {*typeSage}));
             })
      .etape("SAGE_SET_DEFAULT_PIECE", [&] { return CallMethodVoid(entete, "SetDefaultDO_Piece"); })
      .etape("SAGE_CLIENT", [&] { return dans(client, compta::LireClient(conn, d.client)); })
      .etape("SAGE_SET_CLIENT",
             [&] { return CallMethodVoid(entete, "SetDefaultClient", {std::move(client)}); })
      .etape("SAGE_SET_DEFAULT", [&] { return CallMethodVoid(entete, "SetDefault"); })
      .etapeSi(!d.reference.empty(), "SAGE_DO_REF",
               [&] { return PutProp(entete, "DO_Ref", d.reference); })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(entete, "Write"); })
      .enregistre(mentions::document)
      .puis([&] { piece = mentions::pieceStockee(entete); })
      .etape("SAGE_COULD_MODIFIED", [&] { return CallMethodVoid(entete, "CouldModified"); })
      .etape("SAGE_READ", [&] { return CallMethodVoid(entete, "Read"); });
  // Each line is written on its own, so a failure on the third leaves the header and the first two
  // lines in Sage.
  for (const model::DocumentInterneLigneDTO& l : d.lignes) {
    Objet article;
    s.etape("SAGE_ARTICLE", [&] {
       return dans(article, LireArticle(conn, l.article));
     }).etape("SAGE_LIGNE", [&] { return ajouterLigneStock(entete, article, l.quantite); });
  }
  s.etape("SAGE_DO_PIECE", [&] { return dans(piece, GetPropString(entete, "DO_Piece")); });
  if (!s) {
    // When the failure came before the header's Write, piece is still empty.
    return mentions::avecPiece(std::move(s).reponse(), std::move(piece));
  }
  return pieceEcrite(std::move(piece));
}

} // namespace vandrake::sageom::gescom
