// Calendar dates written as text.
#pragma once

#include <string_view>

namespace vandrake::texte {

// YYYY-MM-DD (four-digit year, two-digit month and day) naming a day that exists.
bool estDateCalendaire(std::string_view texte);

} // namespace vandrake::texte
