/*
 * Checks a sales or purchase document, and separately the request to transform one. The document
 * check first shortens the reference in the caller's record, then gathers errors on the date, the
 * lines and the third party, asking Sage for the third party and the items. The transformation
 * check works on the request alone.
 */
#include "validate/gescom_document.h"

#include <fmt/format.h>

#include "sageom/compta/lookup.h"
#include "sageom/gescom/transform.h"
#include "texte/date.h"
#include "texte/format.h"
#include "texte/utf8.h"
#include "validate/controles.h"
#include "validate/gescom_commun.h"

namespace vandrake::validate {
namespace {

// Expects a non-empty code; the document type decides which of the two lookups, and which error
// codes, apply.
void verifierTiers(Controles& c, const sageom::Conn& conn, const model::DocumentRequeteDTO& d) {
  namespace compta = sageom::compta;
  const std::string code = texte::guillemets(d.codeTiers);
  if (d.EstDocumentAchat()) {
    c.existe(compta::ExisteFournisseur(conn, d.codeTiers), "SAGE_FOURNISSEUR",
             "FOURNISSEUR_INCONNU", fmt::format("Le fournisseur {} n'existe pas dans SAGE.", code));
  } else {
    c.existe(compta::ExisteClient(conn, d.codeTiers), "SAGE_CLIENT", "CLIENT_INCONNU",
             fmt::format("Le client {} n'existe pas dans SAGE.", code));
  }
}

} // namespace

std::vector<model::Erreur> Document(const sageom::Conn& conn, model::DocumentRequeteDTO& d) {
  // The size counts bytes, not characters: 17 bytes pass untouched, while a two-byte "é" on bytes
  // 17 and 18 is dropped whole, leaving 16. The caller sees the shortened reference even when
  // errors are returned.
  if (d.reference.size() > model::longueurMaxDoRef) {
    d.reference = texte::couperOctets(d.reference, model::longueurMaxDoRef);
  }
  Controles c;
  // An empty date is accepted; only a date that is given must be a real calendar date.
  c.si(!d.date.empty() && !texte::estDateCalendaire(d.date), "DATE_INVALIDE",
       fmt::format("La date {} est invalide (format attendu AAAA-MM-JJ).",
                   texte::guillemets(d.date)))
      .si(d.lignes.empty(), "LIGNES_VIDES", "Le document doit contenir au moins une ligne.");
  if (!d.codeTiers.empty()) {
    verifierTiers(c, conn, d);
  }
  // With no lines the loop does nothing, and LIGNES_VIDES above is the only line error.
  for (std::size_t i = 0; i < d.lignes.size(); ++i) {
    verifierLigneArticle(c, conn, i + 1, d.lignes[i].article, d.lignes[i].quantite);
  }
  return c.erreurs();
}

std::vector<model::Erreur> DocumentTransform(const model::DocumentTransformRequeteDTO& d) {
  Controles c;
  if (d.transformation.empty()) {
    // Tested after the empty case, so an empty name gives only TRANSFORMATION_MANQUANTE.
    c.ajouter("TRANSFORMATION_MANQUANTE",
              "Le type de transformation est obligatoire (commander/preparer/livrer/facturer).");
  } else if (!sageom::gescom::processDeTransformation(d.transformation)) {
    c.ajouter("TRANSFORMATION_INCONNUE", fmt::format("Transformation {} non supportée (attendu "
                                                     "commander/preparer/livrer/facturer).",
                                                     texte::guillemets(d.transformation)));
  }
  c.si(d.pieceSource.empty(), "PIECE_SOURCE_MANQUANTE",
       "Le numéro de pièce source est obligatoire.");
  return c.erreurs();
}

} // namespace vandrake::validate
