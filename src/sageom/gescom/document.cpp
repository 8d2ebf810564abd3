/*
 * Builds a sales or purchase document inside one Sage document process and stores it with a single
 * Process call. The header is filled first, then the lines are added one at a time, then
 * CanProcess is asked and Process runs. The helpers add their steps to the caller's Sequence, so
 * header, third party and lines share one result. Each line works in a context that names it,
 * which lets an error point to the line it came from.
 */
#include "sageom/gescom/document.h"

#include <fmt/format.h>

#include "sageom/compta/lookup.h"
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"
#include "texte/format.h"

namespace vandrake::sageom::gescom {
namespace {

using model::DocumentLigneDTO;

// The properties a line gives, each only when set, then its free fields.
Statut remplirLigne(const Objet& ligne, const DocumentLigneDTO& l) {
  // Keeps the first failed write. From then on poser does nothing, so later properties are not
  // tried and that first fault is the one returned.
  Statut statut;
  auto poser = [&](bool donne, std::string_view nom, const Arg& valeur) {
    if (statut && donne) {
      statut = PutProp(ligne, nom, valeur);
    }
  };
  // A zero number or an empty text means not given. A line with prixVente 0 therefore leaves
  // DL_PrixUnitaire untouched and does not set a price of 0.
  poser(l.prixVente != 0, "DL_PrixUnitaire", l.prixVente);
  poser(l.depotId != 0, "DE_No", l.depotId);
  poser(!l.numeroSerie.empty(), "LS_NoSerie", l.numeroSerie);
  poser(!l.datePeremption.empty(), "LS_Peremption", l.datePeremption);
  poser(!l.designation.empty(), "DL_Design", l.designation);
  if (!statut) {
    return statut;
  }
  // The first field refused ends the loop, and its name is added to the fault so the caller knows
  // which one it was. Fields set before it stay on the line.
  for (const auto& [nom, valeur] : l.infoLibres) {
    if (Statut pose = SetInfoLibreAuto(ligne, nom, valeur); !pose) {
      return pose.entourer(fmt::format("info libre {}", texte::guillemets(nom)));
    }
  }
  return {};
}

// Reads the item, has the process make a line from it, then fills that line. The order is fixed,
// since there is no line to fill until AddArticle has answered.
void ajouterLigne(Sequence& s, const Conn& conn, const Objet& process, const DocumentLigneDTO& l) {
  Objet article, ligne;
  s.etape("SAGE_ARTICLE", [&] { return dans(article, LireArticle(conn, l.article)); })
      .etape("SAGE_ADD_ARTICLE",
             [&] {
               // The item is released once the line is made.
               return dans(ligne, CallMethodDispatchStrict(process, "AddArticle",
                                                           {std::move(article), l.quantite}));
             })
      .etape("SAGE_LIGNE", [&] { return remplirLigne(ligne, l); });
}

// The customer or the supplier, by the document's type; released right after it is set.
void poserTiers(Sequence& s, const Conn& conn, const Objet& entete,
                const model::DocumentRequeteDTO& d) {
  // One flag picks the step names, the lookup and the setter, so they cannot disagree: a purchase
  // reads a supplier and calls SetDefaultFournisseur, any other document reads a customer and
  // calls SetDefaultClient.
  const bool achat = d.EstDocumentAchat();
  Objet tiers;
  s.etape(achat ? "SAGE_FOURNISSEUR" : "SAGE_CLIENT", [&] {
     return dans(tiers, achat ? compta::LireFournisseur(conn, d.codeTiers)
                              : compta::LireClient(conn, d.codeTiers));
   }).etape(achat ? "SAGE_SET_FOURNISSEUR" : "SAGE_SET_CLIENT", [&] {
    return CallMethodVoid(entete, achat ? "SetDefaultFournisseur" : "SetDefaultClient",
                          {std::move(tiers)});
  });
}

} // namespace

model::Reponse CreerDocument(const Conn& conn, const model::DocumentRequeteDTO& d) {
  Objet process, entete;
  std::string piece;

  Sequence s;
  s.etape("SAGE_CREATE_PROCESS",
          [&] {
            // The header is then taken from this process through its Document property and not
            // created apart, so what is set on entete belongs to the document that Process will
            // store.
            return dans(process, CallMethodDispatchStrict(conn.Cial(), "CreateProcess_Document",
                                                          {d.typeDocument}));
          })
      .etape("SAGE_DOCUMENT",
             [&] { return dans(entete, GetPropDispatchStrict(process, "Document")); })
      .etapeSi(!d.reference.empty(), "SAGE_DO_REF",
               [&] { return PutProp(entete, "DO_Ref", d.reference); });
  // Without a third party code neither the lookup nor the setter runs, and the header is left as
  // the process made it.
  if (!d.codeTiers.empty()) {
    poserTiers(s, conn, entete, d);
  }
  s.etapeSi(!d.date.empty(), "SAGE_DO_DATE", [&] {
     return PutProp(entete, "DO_Date", d.date);
   }).etapeSi(!d.dateLivraison.empty(), "SAGE_DATE_LIVR", [&] {
    return PutProp(entete, "DO_DateLivr", d.dateLivraison);
  });
  for (std::size_t i = 0; i < d.lignes.size(); ++i) {
    const DocumentLigneDTO& l = d.lignes[i];
    // The index starts at 0 and the context counts from 1: the second line, for an item VIS, is
    // reported as "ligne 2 (VIS)".
    s.dansContexte(fmt::format("ligne {} ({})", i + 1, l.article),
                   [&](Sequence& ligne) { ajouterLigne(ligne, conn, process, l); });
  }
  // CanProcess is asked only when the header and every line are in place, because it judges the
  // process as it stands; a refusal brings Sage's own errors into the response. The piece is read
  // after Process, once the document is stored.
  s.sousSequence([&] { return refusDuTraitement(process); })
      .etape("SAGE_PROCESS", [&] { return CallMethodVoid(process, "Process"); })
      .enregistre(mentions::document)
      .etape("SAGE_DO_PIECE", [&] { return dans(piece, GetPropString(entete, "DO_Piece")); });
  if (!s) {
    return std::move(s).reponse();
  }
  return pieceEcrite(std::move(piece));
}

} // namespace vandrake::sageom::gescom
