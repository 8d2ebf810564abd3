// Bills of materials: the lines of an item's bill of materials (gescom.nomenclatures), each
// kept under its parent's AR_Ref and numbered at Write (NO_No), with its component stored by
// reference (NO_RefDet). The same component may come on several lines; an item is never a
// component of its own bill of materials.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"

namespace vandrake::simulateur::especes {
namespace {

std::optional<Refus> verifierLigneNomenclature(ObjetSimule& ligne) {
  const std::string composant = texteDeCle(ligne.champ("NO_RefDet"));
  if (composant == texteDeCle(ligne.champ("AR_Ref"))) {
    return refusSage("L'article " + composant + " ne peut pas être son propre composant.");
  }
  return std::nullopt;
}

Espece ligneNomenclature() {
  Espece e{.nom = "ArticleNomenclature",
           .champs = {{"NO_No", TypeValeur::Entier32},
                      {"AR_Ref", TypeValeur::Texte},
                      {"NO_RefDet", TypeValeur::Texte},
                      {"NO_Qte", TypeValeur::Flottant64},
                      {"NO_Commentaire", TypeValeur::Texte}},
           .membres =
               enregistrementStocke({.numerote = true, .verifier = verifierLigneNomenclature}),
           .table = "gescom.nomenclatures",
           .cle = "NO_No"};
  e.membres.push_back(reference("ArticleComposant", "Article", "NO_RefDet"));
  return e;
}

} // namespace

void fabriquesDeLArticle(Espece& article) {
  for (const char* fabrique : {"FactoryArticleNomenclature", "FactoryArticleTarifClient",
                               "FactoryArticleTarifFournisseur"}) {
    article.membres.push_back(accesFabriqueRattachee(fabrique, fabrique));
  }
}

std::vector<Espece> nomenclatures() {
  return {
      ligneNomenclature(),
      {.nom = "FactoryArticleNomenclature",
       .membres = fabriqueRattachee("ArticleNomenclature", "AR_Ref")},
  };
}

} // namespace vandrake::simulateur::especes
