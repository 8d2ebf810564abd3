/*
 * Names, for each kind of accounting object, the factory of conn.Cpta() and the method that finds
 * it by key, and leaves the call to existeDans or lireDans. Where a kind has both a test and a
 * read, the two take the same key, so a caller can test first and then read the same object.
 */
#include "sageom/compta/lookup.h"

namespace vandrake::sageom::compta {

Resultat<bool> existeNumero(const Conn& conn, std::string_view fabrique, std::string_view numero) {
  return existeDans(conn.Cpta(), fabrique, "ExistNumero", {numero});
}

Resultat<Objet> lireNumero(const Conn& conn, std::string_view fabrique, std::string_view numero) {
  return lireDans(conn.Cpta(), fabrique, "ReadNumero", {numero});
}

// The customer wins when both codes are given; the supplier is read whenever the customer code is
// empty, even if its own is empty too.
Resultat<Objet> resoudreTiers(const Conn& conn, std::string_view client,
                              std::string_view fournisseur) {
  return client.empty() ? LireFournisseur(conn, fournisseur) : LireClient(conn, client);
}

Resultat<bool> ExisteAnalytique(const Conn& conn, std::string_view plan) {
  return existeDans(conn.Cpta(), "FactoryAnalytique", "ExistIntitule", {plan});
}

Resultat<Objet> LireAnalytique(const Conn& conn, std::string_view plan) {
  return lireDans(conn.Cpta(), "FactoryAnalytique", "ReadIntitule", {plan});
}

// The plan object comes before the number in the arguments, here and in LireCompteA.
Resultat<bool> ExisteCompteA(const Conn& conn, const Objet& plan, std::string_view section) {
  return existeDans(conn.Cpta(), "FactoryCompteA", "ExistNumero", {plan, section});
}

Resultat<Objet> LireCompteA(const Conn& conn, const Objet& plan, std::string_view section) {
  return lireDans(conn.Cpta(), "FactoryCompteA", "ReadNumero", {plan, section});
}

Resultat<bool> ExisteReglement(const Conn& conn, std::string_view intitule) {
  return existeDans(conn.Cpta(), "FactoryReglement", "ExistIntitule", {intitule});
}

Resultat<Objet> LireReglement(const Conn& conn, std::string_view intitule) {
  return lireDans(conn.Cpta(), "FactoryReglement", "ReadIntitule", {intitule});
}

// The key is an integer, so text must first go through numeroEcriture.
Resultat<Objet> LireEcriture(const Conn& conn, std::int32_t numero) {
  return lireDans(conn.Cpta(), "FactoryEcriture", "ReadNumero", {numero});
}

// The key is the pair, name first, then first name.
Resultat<bool> ExisteCollaborateur(const Conn& conn, std::string_view nom,
                                   std::string_view prenom) {
  return existeDans(conn.Cpta(), "FactoryCollaborateur", "ExistNomPrenom", {nom, prenom});
}

Resultat<Objet> LireCollaborateur(const Conn& conn, std::string_view nom, std::string_view prenom) {
  return lireDans(conn.Cpta(), "FactoryCollaborateur", "ReadNomPrenom", {nom, prenom});
}

} // namespace vandrake::sageom::compta
