#include "sageom/gescom/article.h"

#include <fmt/format.h>

#include "sageom/helpers.h"
#include "sageom/sequence.h"
#include "texte/format.h"

namespace vandrake::sageom::gescom {

model::Reponse
DeclarerChampPersonnaliseArticle(const Conn& conn,
                                 const model::ChampPersonnaliseArticleRequeteDTO& d) {
  Objet fabrique;
  Sequence s;
  s.etape("SAGE_FACTORY_ARTICLE", [&] {
     return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryArticle"));
   }).etape("SAGE_CREATE_INFOLIBRE", [&] {
    return CreateInfoLibre(fabrique, d.nom, typeChampTexte, d.taille);
  });
  if (!s) {
    return std::move(s).reponse();
  }
  model::Reponse reponse;
  reponse.ok = true;
  reponse.identifiant = d.nom;
  reponse.message =
      fmt::format("Champ personnalisé texte {} ({} caractères) déclaré sur les articles.",
                  texte::guillemets(d.nom), d.taille);
  return reponse;
}

} // namespace vandrake::sageom::gescom
