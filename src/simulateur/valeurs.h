// Automation values of the stand-in: defaults, conversion to a declared type, JSON forms.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "automation/automation.h"

namespace vandrake::simulateur {

// The value of a property never written.
automation::Valeur valeurParDefaut(automation::TypeValeur type);

// A written value as a property of that type keeps it; nothing when the kinds do not match.
// Empty and null reset the property.
std::optional<automation::Valeur> convertir(const automation::Valeur& valeur,
                                            automation::TypeValeur type);

// Stored form in the company file, and back.
nlohmann::json versJson(const automation::Valeur& valeur);
automation::Valeur depuisJson(const nlohmann::json& json, automation::TypeValeur type);

// "entier16", "flottant64"… (the names of TypeValeur in lower case).
std::optional<automation::TypeValeur> typeNomme(std::string_view nom);
std::string_view nomDuType(automation::TypeValeur type);

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (`avecHeure` requires the second form).
std::optional<automation::DateHeure> lireDate(std::string_view texte, bool avecHeure);
std::string texteDate(const automation::DateHeure& date);

// An argument read as a text key (texts and numbers alike).
std::optional<std::string> texteCle(const automation::Valeur& valeur);
// An argument read as an integer (any integer or floating kind).
std::optional<std::int64_t> entierDe(const automation::Valeur& valeur);

} // namespace vandrake::simulateur
