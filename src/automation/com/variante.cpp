/*
 * Converts automation values to and from VARIANTs, with the text and date conversions they rest
 * on. Each direction is one switch on the kind, and the integer kinds keep their width and sign so
 * that a value comes back as the kind it left as. Dates pass through a day count from 1970-01-01,
 * shifted to the DATE origin, with the time of day handled as whole milliseconds. Interfaces are
 * not converted: both directions signal them to the caller by their return value. The functions
 * share no mutable state.
 */
#include "automation/com/variante.h"

#include <cmath>
#include <cstdint>

#include "texte/utf8.h"

namespace vandrake::automation::com {
namespace {

// `depuisLarge` reads wchar_t data as char16_t and `versLarge` copies unit by unit; both need the
// two sizes to be equal.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

constexpr std::int64_t msParJour = 86'400'000;
// 1899-12-30, the day numbered 0 in a DATE, counted from 1970-01-01.
constexpr std::int64_t origineOle = -25'569;

// Day count from 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t joursDepuisCivil(std::int64_t a, int m, int j) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // belong to the previous year.
  a -= m <= 2;
  // Division rounded down, also for negative years, into eras of 400 years or 146,097 days.
  const std::int64_t ere = (a >= 0 ? a : a - 399) / 400;
  const std::int64_t anneeDEre = a - ere * 400;
  // Months from March follow a 153-day pattern every five months. For 2024-03-31 this gives 30,
  // the day in the era is 8,796 and the result 19,813, hence DATE 45,382 once the origin is
  // subtracted.
  const std::int64_t jourDAnnee = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
  const std::int64_t jourDEre = anneeDEre * 365 + anneeDEre / 4 - anneeDEre / 100 + jourDAnnee;
  return ere * 146'097 + jourDEre - 719'468;
}

void civilDepuisJours(std::int64_t z, DateHeure& d) {
  z += 719'468;
  const std::int64_t ere = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t jourDEre = z - ere * 146'097;
  // Leap days are taken out before dividing by 365, otherwise the last day of a leap cycle would
  // fall into the following year.
  const std::int64_t anneeDEre =
      (jourDEre - jourDEre / 1460 + jourDEre / 36'524 - jourDEre / 146'096) / 365;
  const std::int64_t jourDAnnee = jourDEre - (365 * anneeDEre + anneeDEre / 4 - anneeDEre / 100);
  // Month index from March: 0 is March, 10 and 11 are January and February, which go back to the
  // next calendar year below.
  const std::int64_t mp = (5 * jourDAnnee + 2) / 153;
  d.jour = static_cast<int>(jourDAnnee - (153 * mp + 2) / 5 + 1);
  d.mois = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.annee = static_cast<int>(anneeDEre + ere * 400 + (d.mois <= 2));
}

} // namespace

std::wstring versLarge(std::string_view texte) {
  const std::u16string large = texte::versUtf16(texte);
  return std::wstring(large.begin(), large.end());
}

std::string depuisLarge(std::wstring_view texte) {
  return texte::depuisUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(texte.data()), texte.size()));
}

DATE versDateOle(const DateHeure& d) {
  const std::int64_t jour = joursDepuisCivil(d.annee, d.mois, d.jour) - origineOle;
  const std::int64_t ms = ((d.heure * 60LL + d.minute) * 60 + d.seconde) * 1000 + d.milliseconde;
  const double fraction = static_cast<double>(ms) / msParJour;
  // The fraction moves away from zero before day 0: 1899-12-29 06:00 is day -1 with 0.25, so
  // -1.25.
  return jour >= 0 ? static_cast<double>(jour) + fraction : static_cast<double>(jour) - fraction;
}

DateHeure depuisDateOle(DATE date) {
  DateHeure d;
  if (!std::isfinite(date)) {
    // Infinities and NaN have no day number; they give a default DateHeure.
    return d;
  }
  // Truncates toward zero rather than down, since the fraction is a magnitude: -1.25 splits into
  // day -1 and 0.25, not day -2 and 0.75.
  std::int64_t jour = static_cast<std::int64_t>(std::trunc(date));
  std::int64_t ms = std::llround(std::fabs(date - std::trunc(date)) * msParJour);
  // Rounding to the millisecond can reach a whole day; carrying it keeps the hour below 24.
  if (ms >= msParJour) {
    ms -= msParJour;
    ++jour;
  }
  civilDepuisJours(jour + origineOle, d);
  d.milliseconde = static_cast<int>(ms % 1000);
  d.seconde = static_cast<int>(ms / 1000 % 60);
  d.minute = static_cast<int>(ms / 60'000 % 60);
  d.heure = static_cast<int>(ms / 3'600'000);
  return d;
}

// The previous content of `v` is overwritten without being freed, so it must own nothing.
// Afterwards the caller has to clear it, because a text leaves an allocated BSTR there.
bool versVariantSimple(const Valeur& valeur, VARIANT& v) {
  ::VariantInit(&v);
  switch (valeur.type()) {
  case TypeValeur::Vide:
  // Autre has no VARIANT form and goes out as VT_EMPTY, so it does not survive a round trip.
  case TypeValeur::Autre:
    return true;
  case TypeValeur::Null:
    v.vt = VT_NULL;
    return true;
  case TypeValeur::Booleen:
    v.vt = VT_BOOL;
    v.boolVal = valeur.booleen() ? VARIANT_TRUE : VARIANT_FALSE;
    return true;
  case TypeValeur::Entier8:
    v.vt = VT_I1;
    v.cVal = static_cast<CHAR>(valeur.entier());
    return true;
  case TypeValeur::Entier16:
    v.vt = VT_I2;
    v.iVal = static_cast<SHORT>(valeur.entier());
    return true;
  case TypeValeur::Entier32:
    v.vt = VT_I4;
    v.lVal = static_cast<LONG>(valeur.entier());
    return true;
  case TypeValeur::Entier64:
    v.vt = VT_I8;
    v.llVal = valeur.entier();
    return true;
  case TypeValeur::EntierMachine:
    v.vt = VT_INT;
    v.intVal = static_cast<INT>(valeur.entier());
    return true;
  case TypeValeur::NonSigne8:
    v.vt = VT_UI1;
    v.bVal = static_cast<BYTE>(valeur.nonSigne());
    return true;
  case TypeValeur::NonSigne16:
    v.vt = VT_UI2;
    v.uiVal = static_cast<USHORT>(valeur.nonSigne());
    return true;
  case TypeValeur::NonSigne32:
    v.vt = VT_UI4;
    v.ulVal = static_cast<ULONG>(valeur.nonSigne());
    return true;
  case TypeValeur::NonSigne64:
    v.vt = VT_UI8;
    v.ullVal = valeur.nonSigne();
    return true;
  case TypeValeur::NonSigneMachine:
    v.vt = VT_UINT;
    v.uintVal = static_cast<UINT>(valeur.nonSigne());
    return true;
  case TypeValeur::Flottant32:
    v.vt = VT_R4;
    v.fltVal = static_cast<FLOAT>(valeur.flottant());
    return true;
  case TypeValeur::Flottant64:
    v.vt = VT_R8;
    v.dblVal = valeur.flottant();
    return true;
  case TypeValeur::Monnaie:
    // A number beyond the currency range, about 922 trillion either way, is sent as a double
    // instead of being refused.
    if (FAILED(::VarCyFromR8(valeur.flottant(), &v.cyVal))) {
      v.vt = VT_R8;
      v.dblVal = valeur.flottant();
      return true;
    }
    v.vt = VT_CY;
    return true;
  case TypeValeur::Decimal:
    // The DECIMAL overlays the whole VARIANT, its type included: the type is set last.
    if (FAILED(::VarDecFromR8(valeur.flottant(), &V_DECIMAL(&v)))) {
      ::VariantInit(&v);
      v.vt = VT_R8;
      v.dblVal = valeur.flottant();
      return true;
    }
    v.vt = VT_DECIMAL;
    return true;
  case TypeValeur::Date:
    v.vt = VT_DATE;
    v.date = versDateOle(valeur.date());
    return true;
  case TypeValeur::Texte: {
    const std::wstring large = versLarge(valeur.texte());
    // The explicit length preserves null characters inside the text.
    v.bstrVal = ::SysAllocStringLen(large.data(), static_cast<UINT>(large.size()));
    v.vt = VT_BSTR;
    return true;
  }
  case TypeValeur::Dispatch:
  case TypeValeur::Inconnu:
    return false;
  }
  return true;
}

std::optional<Valeur> depuisVariantSimple(const VARIANT& v) {
  switch (v.vt) {
  case VT_EMPTY:
    return Valeur::vide();
  case VT_NULL:
    return Valeur::null();
  case VT_BOOL:
    return Valeur::booleen(v.boolVal != VARIANT_FALSE);
  case VT_I1:
    return Valeur::entier(v.cVal, TypeValeur::Entier8);
  case VT_I2:
    return Valeur::entier(v.iVal, TypeValeur::Entier16);
  case VT_I4:
    return Valeur::entier(v.lVal, TypeValeur::Entier32);
  case VT_I8:
    return Valeur::entier(v.llVal, TypeValeur::Entier64);
  case VT_INT:
    return Valeur::entier(v.intVal, TypeValeur::EntierMachine);
  case VT_UI1:
    return Valeur::nonSigne(v.bVal, TypeValeur::NonSigne8);
  case VT_UI2:
    return Valeur::nonSigne(v.uiVal, TypeValeur::NonSigne16);
  case VT_UI4:
    return Valeur::nonSigne(v.ulVal, TypeValeur::NonSigne32);
  case VT_UI8:
    return Valeur::nonSigne(v.ullVal, TypeValeur::NonSigne64);
  case VT_UINT:
    return Valeur::nonSigne(v.uintVal, TypeValeur::NonSigneMachine);
  case VT_R4:
    return Valeur::flottant(v.fltVal, TypeValeur::Flottant32);
  case VT_R8:
    return Valeur::flottant(v.dblVal, TypeValeur::Flottant64);
  case VT_CY:
    // A currency is an integer count of ten-thousandths: -123,456 reads as -12.3456.
    return Valeur::flottant(static_cast<double>(v.cyVal.int64) / 10'000, TypeValeur::Monnaie);
  case VT_DECIMAL: {
    double x = 0;
    DECIMAL copie = V_DECIMAL(&v); // VarR8FromDec takes a non-const DECIMAL
    if (FAILED(::VarR8FromDec(&copie, &x))) {
      return Valeur::autre();
    }
    return Valeur::flottant(x, TypeValeur::Decimal);
  }
  case VT_DATE:
    return Valeur::date(depuisDateOle(v.date));
  case VT_BSTR:
    // SysStringLen gives 0 for a null BSTR, which COM treats as an empty string, so it reads as an
    // empty text.
    return Valeur::texte(depuisLarge({v.bstrVal, ::SysStringLen(v.bstrVal)}));
  case VT_DISPATCH:
  case VT_UNKNOWN:
    return std::nullopt;
  // Arrays, VT_BYREF types and VT_ERROR end here. Autre means a value without a counterpart,
  // whereas nullopt asks the caller to map an interface.
  default:
    return Valeur::autre();
  }
}

} // namespace vandrake::automation::com
