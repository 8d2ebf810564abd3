/*
 * Looks records up through a Sage factory, by one keyed call or by walking its list. The keyed
 * lookups read the factory from its owner and call the method the caller names. The list search
 * takes a factory already in hand and applies a caller's criterion, for which memeCle supplies the
 * key comparison.
 */
#include "sageom/recherche.h"

#include "texte/casse.h"
#include "texte/utf8.h"

namespace vandrake::sageom {

Resultat<bool> existeDans(const Objet& proprietaire, std::string_view fabrique,
                          std::string_view methode, const Args& args) {
  Resultat<Objet> f = GetPropDispatchStrict(proprietaire, fabrique);
  if (!f) {
    return f.faute();
  }
  Resultat<Valeur> reponse = CallMethod(*f, methode, args);
  if (!reponse) {
    return reponse.faute();
  }
  return reponse->type() == automation::TypeValeur::Booleen && reponse->booleen();
}

Resultat<Objet> lireDans(const Objet& proprietaire, std::string_view fabrique,
                         std::string_view methode, const Args& args) {
  Resultat<Objet> f = GetPropDispatchStrict(proprietaire, fabrique);
  if (!f) {
    return f.faute();
  }
  return CallMethodDispatchStrict(*f, methode, args);
}

Resultat<Objet> trouverDansListe(const Objet& fabrique, const Critere& correspond) {
  Resultat<Objet> liste = GetPropDispatchStrict(fabrique, "List");
  if (!liste) {
    return liste.faute();
  }
  Resultat<std::int64_t> nombre = GetPropInt(*liste, "Count");
  if (!nombre) {
    return nombre.faute();
  }
  // Indexes start at 1 and the count is read once. Finding nothing is a success with an empty
  // object, so callers must test both.
  for (std::int64_t i = 1; i <= *nombre; ++i) {
    Resultat<Objet> item = GetPropDispatch(*liste, "Item", {i});
    if (item && *item && correspond(*item)) {
      return std::move(*item);
    }
  }
  return Objet();
}

bool memeCle(const Objet& item, std::string_view propriete, std::string_view cle) {
  Resultat<std::string> valeur = GetPropString(item, propriete);
  // An unreadable property is compared as an empty text, so it equals an empty key.
  std::string_view lue = valeur ? texte::rogner(*valeur) : std::string_view();
  return texte::egauxSansCasse(lue, cle);
}

} // namespace vandrake::sageom
