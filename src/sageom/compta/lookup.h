// Lookups of the accounting application's records: does a record with this key exist, and give
// me its object. Each asks its factory again; nothing is cached.
#pragma once

#include <cstdint>
#include <string_view>

#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "sageom/recherche.h"
#include "texte/resultat.h"

namespace vandrake::sageom::compta {

// By number, in one of the five numbered factories (FactoryJournal, FactoryCompteG,
// FactoryTiers, FactoryClient, FactoryFournisseur); the key is passed as text, unchanged.
Resultat<bool> existeNumero(const Conn& conn, std::string_view fabrique, std::string_view numero);
Resultat<Objet> lireNumero(const Conn& conn, std::string_view fabrique, std::string_view numero);

inline Resultat<bool> ExisteJournal(const Conn& conn, std::string_view code) {
  return existeNumero(conn, "FactoryJournal", code);
}
inline Resultat<Objet> LireJournal(const Conn& conn, std::string_view code) {
  return lireNumero(conn, "FactoryJournal", code);
}
inline Resultat<bool> ExisteCompteG(const Conn& conn, std::string_view numero) {
  return existeNumero(conn, "FactoryCompteG", numero);
}
inline Resultat<Objet> LireCompteG(const Conn& conn, std::string_view numero) {
  return lireNumero(conn, "FactoryCompteG", numero);
}
inline Resultat<bool> ExisteTiers(const Conn& conn, std::string_view numero) {
  return existeNumero(conn, "FactoryTiers", numero);
}
inline Resultat<Objet> LireTiers(const Conn& conn, std::string_view numero) {
  return lireNumero(conn, "FactoryTiers", numero);
}
inline Resultat<bool> ExisteClient(const Conn& conn, std::string_view numero) {
  return existeNumero(conn, "FactoryClient", numero);
}
inline Resultat<Objet> LireClient(const Conn& conn, std::string_view numero) {
  return lireNumero(conn, "FactoryClient", numero);
}
inline Resultat<bool> ExisteFournisseur(const Conn& conn, std::string_view numero) {
  return existeNumero(conn, "FactoryFournisseur", numero);
}
inline Resultat<Objet> LireFournisseur(const Conn& conn, std::string_view numero) {
  return lireNumero(conn, "FactoryFournisseur", numero);
}

// The account a record hangs under: the customer when its code is given, otherwise the
// supplier (even for an empty code).
Resultat<Objet> resoudreTiers(const Conn& conn, std::string_view client,
                              std::string_view fournisseur);

// Analytic plans, by label (FactoryAnalytique).
Resultat<bool> ExisteAnalytique(const Conn& conn, std::string_view plan);
Resultat<Objet> LireAnalytique(const Conn& conn, std::string_view plan);

// Analytic sections, by number within a plan object (FactoryCompteA).
Resultat<bool> ExisteCompteA(const Conn& conn, const Objet& plan, std::string_view section);
Resultat<Objet> LireCompteA(const Conn& conn, const Objet& plan, std::string_view section);

// Payment methods, by label (FactoryReglement).
Resultat<bool> ExisteReglement(const Conn& conn, std::string_view intitule);
Resultat<Objet> LireReglement(const Conn& conn, std::string_view intitule);

// A written entry, by its number EC_No (FactoryEcriture).
Resultat<Objet> LireEcriture(const Conn& conn, std::int32_t numero);

// Collaborators, by name and first name (FactoryCollaborateur).
Resultat<bool> ExisteCollaborateur(const Conn& conn, std::string_view nom, std::string_view prenom);
Resultat<Objet> LireCollaborateur(const Conn& conn, std::string_view nom, std::string_view prenom);

} // namespace vandrake::sageom::compta
