// Text forms of values: quoted texts and numbers written exactly, independent of the locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vandrake::texte {

// The text between double quotes, special characters escaped (%q): printable characters kept,
// \" \\ and the short escapes \a \b \f \n \r \t \v, other characters as \xNN, \uXXXX or \UXXXXXXXX,
// bytes that are not valid UTF-8 as \xNN.
std::string guillemets(std::string_view texte);

// A floating value in its default text form (%v): shortest digits that read back to the same value,
// exponent form when the decimal exponent is below -4 or at least 6 (1e+06, 2.5e-05, 123456.5),
// and "NaN", "+Inf", "-Inf".
std::string flottantV(double valeur);

// A floating value with two decimals (%.2f), rounded on its exact binary value, "." as separator.
std::string deuxDecimales(double valeur);

// A value in cents, rounded on its exact binary value like `deuxDecimales` (100.005, stored just
// below, gives 10000); saturated beyond the 64-bit range, 0 when not finite.
std::int64_t centimes(double valeur);

// A decimal integer (%d).
std::string entier(std::int64_t valeur);

// Decimal integers at the end of `sortie`, each zero-padded to its width after its sign (%0Nd)
// and followed by its separator, if any: the digits of dates and times, without the cost of a
// format string.
struct Chiffres {
  std::int64_t valeur;
  std::size_t largeur;
  char apres = '\0';
};
void ajouterChiffres(std::string& sortie, std::initializer_list<Chiffres> parties);

} // namespace vandrake::texte
