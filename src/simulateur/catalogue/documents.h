// The commercial document core shared by its headers and lines: piece numbering, the tables, and
// what a header's removal does to its lines.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "simulateur/definitions.h"

namespace vandrake::simulateur {

class Societe;

namespace documents {

inline constexpr const char* tableDocuments = "gescom.documents";
inline constexpr const char* tableLignes = "gescom.lignes";
inline constexpr const char* tableStocks = "gescom.stocks";

// The next piece of the document type: the type's highest piece with its trailing number plus
// one ("MS00041" gives "MS00042"); the type's first piece is its prefix and 00001 (see
// prefixePiece).
std::string prochainePiece(Societe& societe, std::int64_t type);
// The prefix of a type's first piece: "ME" 180, "MS" 190, "PF" 220, "OF" 230, "BF" 240, and
// "P<type>-" for the others ("P6-00001").
std::string prefixePiece(std::int64_t type);

// Gives the document (a header of any kind) the next piece of its type when it has none; what
// Write does, and what a process may do at Process.
void numeroterPiece(ObjetSimule& document);

// The stored key of a document: "<DO_Type>:<DO_Piece>".
std::string cleDocument(std::int64_t type, std::string_view piece);

// The stock record of the item in the depot: the depot's own (without DP_No) when no location is
// given, else the location's; null when there is none.
const nlohmann::json* trouverStock(Societe& societe, const std::string& article,
                                   const nlohmann::json& depot,
                                   const nlohmann::json& emplacement = nullptr);
// Adds the quantity to that stock record (created at 0 when there is none), ranged by its key.
void bougerStock(Societe& societe, const std::string& article, const nlohmann::json& depot,
                 const nlohmann::json& emplacement, double quantite);

// Removes the stored lines of the document of that key, taking their stock moves back.
void retirerLignes(Societe& societe, const std::string& cle);

// SetDefaultArticle(article, quantité) of a line or of a process that makes one: the item's
// reference, the quantity and the item's label.
Issue<Valeur> poserArticle(ObjetSimule& cible, std::span<const Valeur> args);

} // namespace documents
} // namespace vandrake::simulateur
