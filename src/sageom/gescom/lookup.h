// Lookups of the commercial application's reference records: items, families, units, depots,
// depot locations and stored documents. Each asks its factory again; nothing is cached.
#pragma once

#include <cstdint>
#include <string_view>

#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "texte/resultat.h"

namespace vandrake::sageom::gescom {

// Items, by reference (FactoryArticle).
Resultat<bool> ExisteArticle(const Conn& conn, std::string_view reference);
Resultat<Objet> LireArticle(const Conn& conn, std::string_view reference);

// Families are found by scanning FactoryFamille's list: the first family whose code matches,
// both sides trimmed and compared by simple case folding. An absent family is no error: the
// object is then empty. Positions that cannot be read are skipped.
Resultat<Objet> trouverFamille(const Conn& conn, std::string_view code);
// An absent family is the failure "famille %q introuvable", quoting the code as requested.
Resultat<Objet> LireFamille(const Conn& conn, std::string_view code);
Resultat<bool> ExisteFamille(const Conn& conn, std::string_view code);

// Units, by label (FactoryUnite).
Resultat<bool> ExisteUnite(const Conn& conn, std::string_view intitule);
Resultat<Objet> LireUnite(const Conn& conn, std::string_view intitule);

// Stored documents, by type code and piece number.
Resultat<Objet> LireDocumentVente(const Conn& conn, std::int32_t type, std::string_view piece);
Resultat<Objet> LireDocumentStock(const Conn& conn, std::int32_t type, std::string_view piece);

// Depots, by label (FactoryDepot). ExisteDepot asks ExistIntitule: an unreadable factory is a
// failure, not an absent depot.
Resultat<Objet> LireDepot(const Conn& conn, std::string_view intitule);
Resultat<bool> ExisteDepot(const Conn& conn, std::string_view intitule);

// Locations, by code among the locations of that depot only (its FactoryDepotEmplacement).
Resultat<bool> ExisteEmplacement(const Objet& depot, std::string_view code);
Resultat<Objet> LireEmplacement(const Objet& depot, std::string_view code);

} // namespace vandrake::sageom::gescom
