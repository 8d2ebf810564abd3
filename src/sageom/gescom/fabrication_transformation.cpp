// A preparation or an order turned into the next manufacturing document: the new document is
// made by the program (no Sage transformation process), the source removed afterwards.
#include <fmt/format.h>

#include "sageom/gescom/fabrication.h"
#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/gescom/stock.h"
#include "texte/format.h"

namespace vandrake::sageom::gescom {
namespace {

// A source line read before any line moves.
struct LigneADeplacer {
  // Position in the source's List, counted from 1 and kept for the error messages.
  std::int64_t index = 0;
  // The line and its item are both held from the reading on, so the move never has to look into
  // the list again while lines are being removed from it.
  Objet ligne;
  Objet article;
  double quantite = 0;
};

// Reads one line completely or fails, adding the line's position to the fault. A half-read line is
// never returned, because the move would add it wrongly and then remove the original.
Resultat<LigneADeplacer> lireLigne(const Objet& liste, std::int64_t index) {
  LigneADeplacer l{.index = index};
  Resultat<Objet> ligne = GetPropDispatchStrict(liste, "Item", {index});
  if (!ligne) {
    return ligne.entourer(fmt::format("lecture ligne {}", index));
  }
  l.ligne = std::move(*ligne);
  Resultat<Objet> article = GetPropDispatchStrict(l.ligne, "Article");
  if (!article) {
    return article.entourer(fmt::format("lecture Article de la ligne {}", index));
  }
  l.article = std::move(*article);
  // A quantity that is not a number would move the line as 0: it fails the reading instead.
  Resultat<Valeur> lue = GetProp(l.ligne, "DL_Qte");
  // The quantity is fetched as a raw value and judged by nombreLu, so a failed read and a value
  // that is not a number both end as an error for this line.
  Resultat<double> quantite = lue ? nombreLu(*lue) : Resultat<double>(lue.faute());
  if (!quantite) {
    return quantite.entourer(fmt::format("lecture DL_Qte de la ligne {}", index));
  }
  l.quantite = *quantite;
  return l;
}

// The lines of the source, last first; a line that cannot be read (no item, a quantity that is
// not a number) stops the move before any line has moved.
Resultat<std::vector<LigneADeplacer>> lignesADeplacer(const Objet& source) {
  // Goes from the source to its line factory, then to the List and its Count. Each broken link is
  // a fault and not an empty list, since an empty list would look like a source without lines, and
  // the source is removed at the end of a transformation.
  Resultat<Objet> fabrique = GetPropDispatchStrict(source, "FactoryDocumentLigne");
  if (!fabrique) {
    return fabrique.faute();
  }
  Resultat<Objet> liste = GetPropDispatchStrict(*fabrique, "List");
  if (!liste) {
    return liste.faute();
  }
  Resultat<std::int64_t> nombre = GetPropInt(*liste, "Count");
  if (!nombre) {
    return nombre.faute();
  }
  std::vector<LigneADeplacer> lignes;
  // With 3 lines the order is 3, 2, 1, so removing one does not shift the position of those still
  // to go. deplacer adds them to the destination in this same order.
  for (std::int64_t i = *nombre; i >= 1; --i) {
    Resultat<LigneADeplacer> l = lireLigne(*liste, i);
    if (!l) {
      return l.faute();
    }
    lignes.push_back(std::move(*l));
  }
  return lignes;
}

} // namespace

// The comparison is exact, so "PfVersOf" or an empty name gives nothing. Both moves from a
// preparation take their lines from the request; only the one from an order to a receipt, 230 to
// 240, moves the source's own lines.
std::optional<TransformationFabrication> transformationFabrication(std::string_view nom) {
  if (nom == "pfVersOf") {
    return TransformationFabrication{doTypePreparationFabrication, doTypeOrdreFabrication, true};
  }
  if (nom == "pfVersBf") {
    return TransformationFabrication{doTypePreparationFabrication, doTypeBonFabrication, true};
  }
  if (nom == "ofVersBf") {
    return TransformationFabrication{doTypeOrdreFabrication, doTypeBonFabrication, false};
  }
  return std::nullopt;
}

// Faults are dropped here on both the reading and the writing side. If Sage refuses the date, the
// new document simply goes without the copied one and the transformation continues. Nothing is
// stored until the caller's Write.
void copierChampsSimples(const Objet& source, const Objet& destination) {
  if (Resultat<std::string> reference = GetPropString(source, "DO_Ref");
      reference && !reference->empty()) {
    (void)PutProp(destination, "DO_Ref", *reference);
  }
  if (Resultat<Valeur> date = GetProp(source, "DO_DateFabrication")) {
    if (std::optional<Arg> valeur = valeurSimple(*date)) {
      (void)PutProp(destination, "DO_DateFabrication", *valeur);
    }
  }
}

// Copies by position, which relies on both documents listing the same free fields in the same
// order; Count is taken from the source. The values are only set on the destination, so the caller
// has to call Write afterwards.
Statut copierInfoLibre(const Objet& source, const Objet& destination) {
  Resultat<Objet> depuis = GetPropDispatchStrict(source, "InfoLibre");
  if (!depuis) {
    return depuis.entourer("lecture InfoLibre source");
  }
  Resultat<Objet> vers = GetPropDispatchStrict(destination, "InfoLibre");
  if (!vers) {
    return vers.entourer("lecture InfoLibre destination");
  }
  Resultat<std::int64_t> nombre = GetPropInt(*depuis, "Count");
  if (!nombre) {
    return nombre.entourer("lecture InfoLibre.Count");
  }
  for (std::int64_t i = 1; i <= *nombre; ++i) {
    Resultat<Valeur> lue = GetProp(*depuis, "Item", {i});
    if (!lue) {
      return lue.entourer(fmt::format("lecture InfoLibre.Item({})", i));
    }
    std::optional<Arg> valeur = valeurSimple(*lue);
    // A value that gives no simple argument is passed over, and the destination keeps what it had
    // at that position.
    if (!valeur) {
      continue;
    }
    if (Statut ecrite = PutProp(*vers, "Item", {i}, *valeur); !ecrite) {
      return ecrite.entourer(fmt::format("écriture InfoLibre.Item({})", i));
    }
  }
  return {};
}

namespace {

// Added first, removed after: a failure never loses a line (at worst it is in both).
Statut deplacer(const Objet& destination, std::vector<LigneADeplacer>& lignes) {
  // The loop moves the objects out of the entries, so the vector is spent afterwards and cannot be
  // used for a second attempt.
  for (LigneADeplacer& l : lignes) {
    if (Statut ajoutee = ajouterLigneStock(destination, l.article, l.quantite); !ajoutee) {
      return ajoutee.entourer(fmt::format("ajout de la ligne déplacée {}", l.index));
    }
    // Taken into locals so that both are let go at the end of this turn, before the next line is
    // handled, and not when the vector dies.
    const Objet article = std::move(l.article);
    const Objet ligne = std::move(l.ligne);
    if (Statut retiree = CallMethodVoid(ligne, "Remove"); !retiree) {
      return retiree.entourer(fmt::format("suppression de la ligne {}", l.index));
    }
  }
  return {};
}

} // namespace

// Reads every line before moving the first. TransformerFabrication calls the two halves
// separately, because the new document has to be created between them.
Statut deplacerLignes(const Objet& destination, const Objet& source) {
  Resultat<std::vector<LigneADeplacer>> lignes = lignesADeplacer(source);
  if (!lignes) {
    return lignes.faute();
  }
  return deplacer(destination, *lignes);
}

// The order protects the source: its lines are read when needed, the new document is written and
// receives its lines, and only then is the source removed. A failure before the removal leaves the
// source document in place, though lines already moved are by then in the new one.
model::Reponse TransformerFabrication(const Conn& conn, model::FabricationTransformerRequeteDTO d) {
  const std::optional<TransformationFabrication> t = transformationFabrication(d.transformation);
  if (!t) {
    return model::Echec("FABRICATION_TYPE_INCONNU",
                        fmt::format("transformation {} non supportée (attendu "
                                    "pfVersOf/pfVersBf/ofVersBf)",
                                    texte::guillemets(d.transformation)));
  }
  Objet source, fabrique, cible;
  // Stays empty when the lines come from the request, as nothing is read from the source then.
  std::vector<LigneADeplacer> lignes;
  std::optional<std::string> decline;
  std::string piece;
  Sequence s;
  // The source's lines are all read before the new document exists: one that cannot be read
  // leaves the source whole and creates nothing.
  s.etape("SAGE_DOCUMENT_SOURCE",
          [&] { return dans(source, LireDocumentStock(conn, t->typeSource, d.pieceSource)); })
      .etapeSi(!t->lignesDeLaDemande, "SAGE_DEPLACEMENT_LIGNES",
               [&] { return dans(lignes, lignesADeplacer(source)); })
      .etape("SAGE_FACTORY_DOCUMENT_STOCK",
             [&] {
               return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryDocumentStock"));
             })
      .etape("SAGE_CREATE_TYPE",
             [&] {
               // For ofVersBf the target type is 240, which also turns on the cost recalculation
               // near the end; for pfVersOf it is 230 and that step is skipped.
               return dans(cible, CallMethodDispatchStrict(fabrique, "CreateType", {t->typeCible}));
             })
      .puis([&] { copierChampsSimples(source, cible); })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(cible, "Write"); })
      .enregistre(mentions::document)
      .puis([&] { piece = mentions::pieceStockee(cible); })
      .etape("SAGE_READ", [&] { return CallMethodVoid(cible, "Read"); })
      .etape("SAGE_COPIE_INFOLIBRE", [&] { return copierInfoLibre(source, cible); })
      .etape("SAGE_WRITE_INFOLIBRE", [&] { return CallMethodVoid(cible, "Write"); })
      .etapeSi(!t->lignesDeLaDemande, "SAGE_DEPLACEMENT_LIGNES",
               [&] { return deplacer(cible, lignes); });
  // The two sources of lines exclude each other. The chain above moves the source's lines when
  // this flag is false, and the request's lines are added here when it is true.
  if (t->lignesDeLaDemande) {
    ajouterLignesFabrication(s, conn, cible, d.lignes);
  }
  // Removing the source must stay after every step that reads it or fills the target, because its
  // content is gone afterwards. A recalculation that fails comes after that point: the source no
  // longer exists and the new document is the only one left.
  s.etape("SAGE_SUPPRESSION_SOURCE", [&] { return CallMethodVoid(source, "Remove"); })
      .etapeSi(t->typeCible == doTypeBonFabrication, "SAGE_RECALCUL_CMUP",
               [&] { return dans(decline, recalculerCMUP(conn, cible)); })
      .etape("SAGE_DO_PIECE", [&] { return dans(piece, GetPropString(cible, "DO_Piece")); });
  if (!s) {
    // piece was read right after the target's first Write, so the response names the new document
    // when one was stored; before that Write it is empty.
    return mentions::avecIdentifiant(std::move(s).reponse(), std::move(piece));
  }
  model::Reponse reponse;
  reponse.ok = true;
  reponse.identifiant = std::move(piece);
  return reponse;
}

} // namespace vandrake::sageom::gescom
