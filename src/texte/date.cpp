/*
 * Checks a date by its shape first, then by the calendar, so the numbers are computed from digits
 * alone.
 */
#include "texte/date.h"

namespace vandrake::texte {
namespace {

bool chiffres(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

int nombre(std::string_view s) {
  int n = 0;
  for (char c : s) {
    n = n * 10 + (c - '0');
  }
  return n;
}

bool bissextile(int annee) {
  return (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
}

} // namespace

bool estDateCalendaire(std::string_view s) {
  // The size test comes first and guards the fixed positions read after it.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !chiffres(s.substr(0, 4)) ||
      !chiffres(s.substr(5, 2)) || !chiffres(s.substr(8, 2))) {
    return false;
  }
  static constexpr int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int annee = nombre(s.substr(0, 4));
  const int mois = nombre(s.substr(5, 2));
  const int jour = nombre(s.substr(8, 2));
  if (mois < 1 || mois > 12) {
    return false;
  }
  // The month is known to be 1 to 12 here, so the index holds. February 2024 ends on 29, February
  // 1900 on 28.
  const int dernier = jours[mois - 1] + (mois == 2 && bissextile(annee) ? 1 : 0);
  return jour >= 1 && jour <= dernier;
}

} // namespace vandrake::texte
