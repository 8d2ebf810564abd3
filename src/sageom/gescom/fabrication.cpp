/*
 * Writes the manufacturing stock documents and has Sage recalculate the cost after a receipt. The
 * header is stored first, then the lines are added one at a time, so a failure midway leaves a
 * document behind; the piece read after the first Write is kept so the response can name it.
 * Preparations and orders share one path and differ only by type code. A receipt adds the item
 * made, then its components with the opposite sign, and ends with the recalculation.
 */
#include "sageom/gescom/fabrication.h"

#include <fmt/format.h>

#include "model/document.h"
#include "plateforme/systeme.h"
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/stock.h"
#include "texte/utf8.h"

namespace vandrake::sageom::gescom {
namespace {

// The header up to its lines: created by type, its depot when named, numbered, written (its
// piece read at once, for a later failure to name it), its reference (cut to what Sage
// stores) then a second Write, ready for lines.
void ecrireEnTete(Sequence& s, const Conn& conn, std::int32_t type, std::string_view depot,
                  std::string_view reference, Objet& entete, std::string& piece) {
  // The factory and the depot are needed only while the header is built. entete and piece belong
  // to the caller, because the line steps and the final response use them afterwards.
  Objet fabrique, objetDepot;
  // The depot is set before SetDefaultDO_Piece and SetDefault, so it is already on the header when
  // Sage picks the number and the defaults. Without a reference, both the property and the second
  // Write are skipped.
  s.etape(
       "SAGE_FACTORY_DOCUMENT_STOCK",
       [&] { return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryDocumentStock")); })
      .etape("SAGE_CREATE_TYPE",
             [&] { return dans(entete, CallMethodDispatchStrict(fabrique, "CreateType", {type})); })
      .etapeSi(!depot.empty(), "SAGE_DEPOT",
               [&] { return dans(objetDepot, LireDepot(conn, depot)); })
      .etapeSi(!depot.empty(), "SAGE_DEPOT_STOCKAGE",
               [&] { return poserEtLiberer(entete, "DepotStockage", objetDepot); })
      .etape("SAGE_SET_DEFAULT_PIECE", [&] { return CallMethodVoid(entete, "SetDefaultDO_Piece"); })
      .etape("SAGE_SET_DEFAULT", [&] { return CallMethodVoid(entete, "SetDefault"); })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(entete, "Write"); })
      .enregistre(mentions::document)
      .puis([&] { piece = mentions::pieceStockee(entete); })
      .etapeSi(!reference.empty(), "SAGE_DO_REF",
               [&] {
                 // The limit counts bytes and not characters. In UTF-8 an "é" takes two, so nine
                 // of them make 18 bytes and already exceed 17.
                 return PutProp(entete, "DO_Ref",
                                texte::couperOctets(reference, model::longueurMaxDoRef));
               })
      .etapeSi(!reference.empty(), "SAGE_WRITE", [&] { return CallMethodVoid(entete, "Write"); })
      .etape("SAGE_COULD_MODIFIED", [&] { return CallMethodVoid(entete, "CouldModified"); })
      .etape("SAGE_READ", [&] { return CallMethodVoid(entete, "Read"); });
}

// Joins the messages and drops the codes: "A" and "B" give "A; B". An empty list gives an empty
// text.
std::string motifs(const std::vector<model::Erreur>& erreurs) {
  std::string texte;
  for (const model::Erreur& e : erreurs) {
    texte += (texte.empty() ? "" : "; ") + e.message;
  }
  return texte;
}

} // namespace

void ajouterLignesFabrication(Sequence& s, const Conn& conn, const Objet& entete,
                              const std::vector<model::FabricationLigneDTO>& lignes) {
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    const model::FabricationLigneDTO& l = lignes[i];
    s.dansContexte(fmt::format("ligne {} ({})", i + 1, l.article), [&](Sequence& ligne) {
      // One object per turn, so a line can never be added with the item of the line before.
      Objet article;
      ligne.etape("SAGE_ARTICLE", [&] { return dans(article, LireArticle(conn, l.article)); })
          .etape("SAGE_LIGNE", [&] { return ajouterLigneStock(entete, article, l.quantite); });
    });
  }
}

model::Reponse creerEnTeteFabrication(const Conn& conn, std::int32_t docType,
                                      const model::FabricationEnTeteRequeteDTO& d) {
  Objet entete;
  std::string piece;
  Sequence s;
  // From here on the document exists in Sage. An empty list of lines is accepted and gives a
  // document with only its header.
  ecrireEnTete(s, conn, docType, d.depot, d.reference, entete, piece);
  ajouterLignesFabrication(s, conn, entete, d.lignes);
  // Reading the piece again after the lines makes a success answer what Sage holds at the end; the
  // value read after the first Write serves the failures before this step.
  s.etape("SAGE_DO_PIECE", [&] { return dans(piece, GetPropString(entete, "DO_Piece")); });
  if (!s) {
    return mentions::avecPiece(std::move(s).reponse(), std::move(piece));
  }
  return pieceEcrite(std::move(piece));
}

model::Reponse CreerPreparationFabrication(const Conn& conn,
                                           const model::FabricationEnTeteRequeteDTO& d) {
  return creerEnTeteFabrication(conn, doTypePreparationFabrication, d);
}

model::Reponse CreerOrdreFabrication(const Conn& conn,
                                     const model::FabricationEnTeteRequeteDTO& d) {
  return creerEnTeteFabrication(conn, doTypeOrdreFabrication, d);
}

model::Reponse CreerBonFabrication(const Conn& conn, const model::BonFabricationRequeteDTO& d) {
  Objet entete, produit;
  std::string piece;
  // Tells a declined recalculation from a done one: a text holds Sage's reasons, nothing means the
  // cost was recomputed. A recalculation that fails outright ends in the sequence instead.
  std::optional<std::string> decline;
  Sequence s;
  // The empty depot makes ecrireEnTete skip its two depot steps, so DepotStockage is not set on a
  // receipt.
  ecrireEnTete(s, conn, doTypeBonFabrication, {}, d.reference, entete, piece);
  s.etape("SAGE_ARTICLE_FABRIQUE", [&] {
     return dans(produit, LireArticle(conn, d.articleFabrique));
   }).etape("SAGE_LIGNE_PRODUIT", [&] {
    // Moved into a local so that the item is let go when this step ends and not when the whole
    // function returns.
    const Objet lu = std::move(produit);
    return ajouterLigneStock(entete, lu, d.quantite);
  });
  for (std::size_t i = 0; i < d.composants.size(); ++i) {
    const model::BonFabricationComposantDTO& c = d.composants[i];
    s.dansContexte(fmt::format("composant {} ({})", i + 1, c.article), [&](Sequence& ligne) {
      Objet article;
      // The sign is what makes this a component line: a component of 3 is passed as -3, while the
      // item made went in above with its quantity unchanged.
      ligne.etape("SAGE_COMPOSANT", [&] { return dans(article, LireArticle(conn, c.article)); })
          .etape("SAGE_LIGNE_COMPOSANT",
                 [&] { return ajouterLigneStock(entete, article, -c.quantite); });
    });
  }
  // The recalculation comes last because it works on the written document and needs the product
  // line and all components in it.
  s.etape("SAGE_DO_PIECE", [&] {
     return dans(piece, GetPropString(entete, "DO_Piece"));
   }).etape("SAGE_RECALCUL_CMUP", [&] { return dans(decline, recalculerCMUP(conn, entete)); });
  if (!s) {
    return mentions::avecPiece(std::move(s).reponse(), std::move(piece));
  }
  // A refusal by Sage is only a warning, since the receipt and its lines are stored by now and an
  // error would report as failed a document that exists.
  if (decline) {
    plateforme::ecrireErreur(fmt::format(
        "avertissement: recalcul du CMUP non effectué sur la pièce {} ({})\n", piece, *decline));
  }
  // piece is moved away here, so the warning that prints it has to come first.
  model::Reponse reponse = pieceEcrite(std::move(piece));
  reponse.message = decline ? "Bon de fabrication créé, CMUP non recalculé."
                            : "Bon de fabrication créé, CMUP recalculé.";
  return reponse;
}

Resultat<std::optional<std::string>> recalculerCMUP(const Conn& conn, const Objet& entete) {
  Resultat<Objet> process =
      CallMethodDispatchStrict(conn.Cial(), "CreateProcess_RecalculPrixCompose", {entete});
  if (!process) {
    return process.faute();
  }
  if (Traitable traitable = CheckCanProcess(*process); !traitable.possible) {
    // The optional itself marks the refusal, even if the joined text is empty, so callers must
    // test the optional and not the text.
    return std::optional(motifs(traitable.erreurs));
  }
  // Once CanProcess has agreed, a failing Process is a real fault and makes the caller's step
  // fail, unlike a refusal.
  if (Statut fait = CallMethodVoid(*process, "Process"); !fait) {
    return fait.faute();
  }
  return std::optional<std::string>();
}

} // namespace vandrake::sageom::gescom
