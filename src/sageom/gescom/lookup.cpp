/*
 * Turns a business key, such as an item reference, a unit label or a document type and piece, into
 * a Sage object or a yes/no answer. Outside families, each function only names a factory and its
 * Read or Exist method and leaves the call to lireDans or existeDans, starting from conn.Cial()
 * or, for locations, from the depot object. Families are scanned by trouverFamille, and its three
 * outcomes (failure, empty object, family found) are mapped by LireFamille and ExisteFamille to
 * their own answers.
 */
#include "sageom/gescom/lookup.h"

#include "sageom/recherche.h"
#include "texte/format.h"
#include "texte/utf8.h"

namespace vandrake::sageom::gescom {

Resultat<bool> ExisteArticle(const Conn& conn, std::string_view reference) {
  return existeDans(conn.Cial(), "FactoryArticle", "ExistReference", {reference});
}

Resultat<Objet> LireArticle(const Conn& conn, std::string_view reference) {
  return lireDans(conn.Cial(), "FactoryArticle", "ReadReference", {reference});
}

Resultat<Objet> trouverFamille(const Conn& conn, std::string_view code) {
  Resultat<Objet> fabrique = GetPropDispatchStrict(conn.Cial(), "FactoryFamille");
  if (!fabrique) {
    return fabrique.faute();
  }
  // Trimmed once before the scan, so that each family is compared with the same key.
  const std::string_view cle = texte::rogner(code);
  return trouverDansListe(
      *fabrique, [&](const Objet& famille) { return memeCle(famille, "FA_CodeFamille", cle); });
}

Resultat<Objet> LireFamille(const Conn& conn, std::string_view code) {
  Resultat<Objet> famille = trouverFamille(conn, code);
  // Two levels are tested: the Resultat says whether the scan worked, the Objet inside it whether
  // a family was found. A failed scan passes through unchanged.
  if (famille && !*famille) {
    return faute("famille {} introuvable", texte::guillemets(code));
  }
  return famille;
}

Resultat<bool> ExisteFamille(const Conn& conn, std::string_view code) {
  Resultat<Objet> famille = trouverFamille(conn, code);
  if (!famille) {
    return famille.faute();
  }
  // The empty object of an absent family converts to false; a factory that could not be read has
  // already left as a failure.
  return static_cast<bool>(*famille);
}

Resultat<bool> ExisteUnite(const Conn& conn, std::string_view intitule) {
  return existeDans(conn.Cial(), "FactoryUnite", "ExistIntitule", {intitule});
}

Resultat<Objet> LireUnite(const Conn& conn, std::string_view intitule) {
  return lireDans(conn.Cial(), "FactoryUnite", "ReadIntitule", {intitule});
}

Resultat<Objet> LireDocumentVente(const Conn& conn, std::int32_t type, std::string_view piece) {
  return lireDans(conn.Cial(), "FactoryDocumentVente", "ReadPiece", {type, piece});
}

Resultat<Objet> LireDocumentStock(const Conn& conn, std::int32_t type, std::string_view piece) {
  return lireDans(conn.Cial(), "FactoryDocumentStock", "ReadPiece", {type, piece});
}

Resultat<Objet> LireDepot(const Conn& conn, std::string_view intitule) {
  return lireDans(conn.Cial(), "FactoryDepot", "ReadIntitule", {intitule});
}

Resultat<bool> ExisteDepot(const Conn& conn, std::string_view intitule) {
  return existeDans(conn.Cial(), "FactoryDepot", "ExistIntitule", {intitule});
}

Resultat<bool> ExisteEmplacement(const Objet& depot, std::string_view code) {
  return existeDans(depot, "FactoryDepotEmplacement", "ExistCode", {code});
}

Resultat<Objet> LireEmplacement(const Objet& depot, std::string_view code) {
  return lireDans(depot, "FactoryDepotEmplacement", "ReadCode", {code});
}

} // namespace vandrake::sageom::gescom
