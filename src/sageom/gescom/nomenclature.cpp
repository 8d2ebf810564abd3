/*
 * Adds components to a parent item's bill of materials, one stored line at a time.
 * AjouterNomenclature reads the parent once, then hands the same Sequence to ajouterComposant for
 * each component, which fills a new line and writes it. The first failure stops the loop and
 * becomes the answer.
 */
#include "sageom/gescom/nomenclature.h"

#include <fmt/format.h>

#include "sageom/gescom/lookup.h"
#include "sageom/gescom/mentions.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::gescom {
namespace {

// One line of the parent's bill of materials. The parent's factory is read again for each
// line and its failure is worded without the line.
void ajouterComposant(Sequence& s, const Conn& conn, const Objet& parent, std::size_t numero,
                      const model::NomenclatureComposantDTO& c) {
  // Names the line in the failures of its own steps: the second component, item VIS8, gives "ligne
  // 2 (VIS8)".
  const std::string contexte = fmt::format("ligne {} ({})", numero, c.article);
  Objet composant, fabrique, ligne;
  s.dansContexte(contexte, [&](Sequence& l) {
    l.etape("SAGE_COMPOSANT", [&] { return dans(composant, LireArticle(conn, c.article)); });
  });
  s.etape("SAGE_FACTORY_NOMENCLATURE", [&] {
    return dans(fabrique, GetPropDispatchStrict(parent, "FactoryArticleNomenclature"));
  });
  s.dansContexte(contexte, [&](Sequence& l) {
    // Write comes last because it stores the line as filled so far. The quantity is put even when
    // it is 0, whereas an empty comment leaves NO_Commentaire untouched.
    l.etape("SAGE_CREATE_LIGNE", [&] { return dans(ligne, creerEtLiberer(fabrique)); })
        .etape("SAGE_SET_COMPOSANT",
               [&] { return poserEtLiberer(ligne, "ArticleComposant", composant); })
        .etape("SAGE_NO_QTE", [&] { return PutProp(ligne, "NO_Qte", c.quantite); })
        .etapeSi(!c.commentaire.empty(), "SAGE_NO_COMMENTAIRE",
                 [&] { return PutProp(ligne, "NO_Commentaire", c.commentaire); })
        .etape("SAGE_WRITE_LIGNE", [&] { return CallMethodVoid(ligne, "Write"); });
  });
}

} // namespace

model::Reponse AjouterNomenclature(const Conn& conn, const model::NomenclatureRequeteDTO& d) {
  Objet parent;
  Sequence s;
  s.etape("SAGE_ARTICLE_PARENT", [&] { return dans(parent, LireArticle(conn, d.articleParent)); });
  // Testing s keeps a failed parent read or a failed component from starting another line.
  for (std::size_t i = 0; s && i < d.composants.size(); ++i) {
    ajouterComposant(s, conn, parent, i + 1, d.composants[i]);
    s.enregistre(mentions::composants);
  }
  if (!s) {
    return std::move(s).reponse();
  }
  // An empty component list skips the loop, so the answer is then a success that counts 0
  // components.
  return succes(d.articleParent, fmt::format("{} composant(s) ajouté(s) à la nomenclature de {}.",
                                             d.composants.size(), d.articleParent));
}

} // namespace vandrake::sageom::gescom
