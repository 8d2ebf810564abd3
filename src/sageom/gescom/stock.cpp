#include "sageom/gescom/stock.h"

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
  if (Statut pose = CallMethodVoid(*ligne, "SetDefaultArticle", {article, quantite}); !pose) {
    return pose;
  }
  if (Statut defauts = CallMethodVoid(*ligne, "SetDefault"); !defauts) {
    return defauts;
  }
  return CallMethodVoid(*ligne, "WriteDefault");
}

} // namespace vandrake::sageom::gescom
