/*
 * Adds a down payment to an existing sales document through one chain of named steps. The document
 * and the payment mode are looked up first, then the document's own factory makes the object, its
 * properties are set and Write stores it. Each step fills a local object that a later one uses, so
 * their order cannot be changed freely.
 */
#include "sageom/gescom/acompte.h"

#include "sageom/compta/lookup.h"
#include "sageom/gescom/lookup.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::gescom {

model::Reponse CreerAcompte(const Conn& conn, const model::AcompteRequeteDTO& d) {
  Objet document, mode, fabrique, acompte;
  Sequence s;
  // Both lookups come before the creation, so an unknown document or payment mode is found while
  // nothing has been made yet. The date and the label are set only when given; the amount is set
  // whatever its value, zero included.
  s.etape("SAGE_DOCUMENT",
          [&] { return dans(document, LireDocumentVente(conn, d.typeDocument, d.pieceDocument)); })
      .etape("SAGE_MODE_REGLEMENT",
             [&] { return dans(mode, compta::LireReglement(conn, d.modeReglement)); })
      .etape(
          "SAGE_FACTORY_ACOMPTE",
          [&] { return dans(fabrique, GetPropDispatchStrict(document, "FactoryDocumentAcompte")); })
      .etape("SAGE_CREATE", [&] { return dans(acompte, creerEtLiberer(fabrique)); })
      .etape("SAGE_SET_REGLEMENT", [&] { return poserEtLiberer(acompte, "Reglement", mode); })
      .etape("SAGE_DR_MONTANT", [&] { return PutProp(acompte, "DR_Montant", d.montant); })
      .etapeSi(!d.date.empty(), "SAGE_DR_DATE", [&] { return PutProp(acompte, "DR_Date", d.date); })
      .etapeSi(!d.libelle.empty(), "SAGE_DR_LIBELLE",
               [&] { return PutProp(acompte, "DR_Libelle", d.libelle); })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(acompte, "Write"); });
  if (!s) {
    return std::move(s).reponse();
  }
  // The identifier is the piece the caller sent; nothing is read back from Sage.
  return succes(d.pieceDocument, "Acompte ajouté.");
}

} // namespace vandrake::sageom::gescom
