/*
 * Stores an item in Sage under its reference, updating the existing one or creating it, and
 * declares text free fields for items. Both functions drive a Sequence of named steps that pass
 * objects to each other through captured locals. Steps run as they are added, so the code between
 * two chains can branch on what an earlier step found. The item is written once before its free
 * fields are touched and a second time with them.
 */
#include "sageom/gescom/article.h"

#include <fmt/format.h>

#include "sageom/gescom/lookup.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"
#include "texte/format.h"

namespace vandrake::sageom::gescom {

model::Reponse CreerArticle(const Conn& conn, const model::ArticleRequeteDTO& d) {
  bool existant = false;
  Objet article, famille, unite;
  std::string reference;

  Sequence s;
  s.etape("SAGE_ARTICLE", [&] { return dans(existant, ExisteArticle(conn, d.reference)); });
  // The step above has already run, so existant holds its answer here. Both branches leave the
  // item in article, and the common steps below fill it without knowing which one was taken.
  if (existant) {
    s.etape("SAGE_LIRE_ARTICLE", [&] { return dans(article, LireArticle(conn, d.reference)); });
  } else {
    // The steps capture this by reference and it dies with the branch, so they have to run before
    // the branch ends.
    Objet fabrique;
    s.etape("SAGE_FACTORY_ARTICLE", [&] {
       return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryArticle"));
     }).etape("SAGE_CREATE", [&] { return dans(article, creerEtLiberer(fabrique)); });
    // Fills the defaults of a new item; its answer does not matter.
    s.puis([&] { (void)CallMethodVoid(article, "SetDefault"); });
  }
  // An empty unit, a zero price or an empty list of free fields means not given, and the stored
  // value is left alone. With prixVente 12.5 and prixAchat 0, only AR_PrixVen is set, so an update
  // cannot bring a price back to 0. Family, reference and label are set on every call.
  s.etape("SAGE_FAMILLE", [&] { return dans(famille, LireFamille(conn, d.famille)); })
      .etape("SAGE_SET_FAMILLE", [&] { return poserEtLiberer(article, "Famille", famille); })
      .etapeSi(!d.unite.empty(), "SAGE_UNITE",
               [&] { return dans(unite, LireUnite(conn, d.unite)); })
      .etapeSi(!d.unite.empty(), "SAGE_SET_UNITE",
               [&] { return poserEtLiberer(article, "Unite", unite); })
      .etape("SAGE_AR_REF", [&] { return PutProp(article, "AR_Ref", d.reference); })
      .etape("SAGE_AR_DESIGN", [&] { return PutProp(article, "AR_Design", d.designation); })
      .etapeSi(d.prixVente != 0, "SAGE_AR_PRIXVEN",
               [&] { return PutProp(article, "AR_PrixVen", d.prixVente); })
      .etapeSi(d.prixAchat != 0, "SAGE_AR_PRIXACHAT",
               [&] { return PutProp(article, "AR_PrixAchat", d.prixAchat); })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(article, "Write"); })
      .enregistre(" (article enregistré dans SAGE)")
      // An item's free fields exist only once it is stored.
      .etapeSi(!d.infoLibres.empty(), "SAGE_INFOLIBRE",
               [&] { return SetInfoLibresTextes(article, d.infoLibres); })
      .etapeSi(!d.infoLibres.empty(), "SAGE_WRITE_INFOLIBRE",
               [&] { return CallMethodVoid(article, "Write"); })
      .etape("SAGE_AR_REF_RELECTURE",
             [&] { return dans(reference, GetPropString(article, "AR_Ref")); });
  // A failure in the free fields or in the read-back comes after the first Write, so the item is
  // stored even though the response is an error.
  if (!s) {
    return std::move(s).reponse();
  }
  // The answer carries the reference as Sage holds it, which is why AR_Ref is read again after the
  // last Write.
  return succes(std::move(reference), existant ? "Article mis à jour." : "Article créé.");
}

model::Reponse
DeclarerChampPersonnaliseArticle(const Conn& conn,
                                 const model::ChampPersonnaliseArticleRequeteDTO& d) {
  Objet fabrique;
  Sequence s;
  s.etape("SAGE_FACTORY_ARTICLE", [&] {
     return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryArticle"));
   }).etape("SAGE_CREATE_INFOLIBRE", [&] {
    // The field is created on the factory and not on one item, so no item is read or written here.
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
