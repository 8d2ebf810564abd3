// Conversions between automation values and VARIANTs. Interfaces are left to the caller: the
// client and the server each map their own objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "automation/automation.h"
#include "automation/com/windows_com.h"

namespace vandrake::automation::com {

std::wstring versLarge(std::string_view texte);
std::string depuisLarge(std::wstring_view texte);

// DATE: days since 1899-12-30, the fraction giving the time of day (its sign follows the day's).
DATE versDateOle(const DateHeure& d);
DateHeure depuisDateOle(DATE date);

// Fills `sortie` for every kind but objects; returns false, leaving it empty, for an object.
bool versVariantSimple(const Valeur& valeur, VARIANT& sortie);
// The value of a VARIANT that holds no interface; nothing for VT_DISPATCH and VT_UNKNOWN.
std::optional<Valeur> depuisVariantSimple(const VARIANT& v);

} // namespace vandrake::automation::com
