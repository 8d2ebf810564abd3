// Arguments in automation form, and read values back to plain ones.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <limits>

#include "sageom/helpers.h"
#include "texte/format.h"

namespace vandrake::sageom {
namespace {

using automation::DateHeure;
using automation::TypeValeur;

std::string texteDate(const DateHeure& d) {
  std::string texte = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.annee, d.mois, d.jour,
                                  d.heure, d.minute, d.seconde);
  // Trailing zeros are dropped: 120 ms gives "120", then ".12", while 5 ms gives ".005". Zero is
  // kept out because its digits would all be erased, leaving a lone point.
  if (d.milliseconde != 0) {
    std::string fraction = fmt::format("{:03}", d.milliseconde);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    texte += "." + fraction;
  }
  return texte;
}

// A 32-bit float in its own shortest form: the double nearest that decimal has the same
// shortest digits, so the double formatting applies.
std::string texteFlottant32(double x) {
  if (!std::isfinite(x)) {
    return texte::flottantV(x);
  }
  char tampon[32];
  // Goes through the float's own digits: 0.1 held in 32 bits and widened to a double would show as
  // 0.10000000149011612, while its shortest form is 0.1.
  auto [fin, erreur] = std::to_chars(tampon, tampon + sizeof tampon, static_cast<float>(x));
  (void)erreur;
  // to_chars writes no terminating zero, hence the string before strtod.
  return texte::flottantV(std::strtod(std::string(tampon, fin).c_str(), nullptr));
}

// Drops the fraction toward zero (-3.9 gives -3) and clamps what does not fit, since casting an
// out-of-range double is undefined behaviour.
std::int64_t tronquer(double x) {
  constexpr double limite = 9223372036854775808.0; // 2^63
  if (std::isnan(x)) {
    return 0;
  }
  // 2^63 itself is already one too many, hence >=, whereas -2^63 is a valid value and passes the
  // strict test below.
  if (x >= limite) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (x < -limite) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(x);
}

// What a value that is not a number is, for the failure that names it.
std::string_view sorteDeValeur(const Valeur& v) {
  switch (v.type()) {
  case TypeValeur::Vide:
    return "vide";
  case TypeValeur::Null:
    return "null";
  case TypeValeur::Booleen:
    return "booléen";
  case TypeValeur::Date:
    return "date";
  case TypeValeur::Texte:
    return "texte";
  case TypeValeur::Dispatch:
  case TypeValeur::Inconnu:
    return "objet";
  default:
    return "autre";
  }
}

} // namespace

// An Arg keeps two forms of the same argument: the automation value and its text.
Arg::Arg(bool b) : Arg(Valeur::booleen(b), b ? "true" : "false") {}
Arg::Arg(std::int32_t n) : Arg(Valeur::entier(n), texte::entier(n)) {}
Arg::Arg(std::int64_t n) : Arg(Valeur::entier64(n), texte::entier(n)) {}
Arg::Arg(double x) : Arg(Valeur::flottant(x), texte::flottantV(x)) {}
Arg::Arg(std::string s) : Arg(Valeur::texte(s), s) {}
Arg::Arg(Objet objet) : Arg(Valeur::objet(objet), objet.adresse()) {}
Arg::Arg(std::nullptr_t) : Arg(Valeur::null(), std::string()) {}

Arg::Arg(std::chrono::sys_seconds instant) {
  // Rounds down, not toward zero: one hour before 1970 is day -1 at 23:00. A truncating cast would
  // give day 0 and a negative time.
  const auto jour = std::chrono::floor<std::chrono::days>(instant);
  const std::chrono::year_month_day ymd(jour);
  const std::chrono::hh_mm_ss heure(instant - jour);
  DateHeure d{static_cast<int>(ymd.year()),
              static_cast<int>(static_cast<unsigned>(ymd.month())),
              static_cast<int>(static_cast<unsigned>(ymd.day())),
              static_cast<int>(heure.hours().count()),
              static_cast<int>(heure.minutes().count()),
              static_cast<int>(heure.seconds().count())};
  // The instant is passed as text, not as an automation date; only the text form carries the UTC
  // suffix.
  valeur_ = Valeur::texte(texteDate(d));
  texte_ = texteDate(d) + " +0000 UTC";
}

Arg Arg::brut(Valeur valeur) {
  // The text is made first because the value is moved away on the next line.
  std::string texte = VariantToString(valeur);
  return Arg(std::move(valeur), std::move(texte));
}

std::optional<Arg> valeurSimple(const Valeur& lue) {
  switch (lue.type()) {
  case TypeValeur::Vide:
  case TypeValeur::Null:
  case TypeValeur::Autre:
    return std::nullopt;
  case TypeValeur::Date: {
    // Works on a copy without its milliseconds, so 12:00:00.250 becomes text ending in 12:00:00,
    // with no UTC suffix.
    DateHeure seconde = lue.date();
    seconde.milliseconde = 0;
    return Arg::brut(Valeur::texte(texteDate(seconde)));
  }
  default:
    return Arg::brut(lue);
  }
}

std::string VariantToString(const Valeur& v) {
  // Integers are settled by these two tests, so the switch below has no case for them.
  if (v.estEntierSigne()) {
    return texte::entier(v.entier());
  }
  if (v.estNonSigne()) {
    return std::to_string(v.nonSigne());
  }
  switch (v.type()) {
  case TypeValeur::Texte:
    return v.texte();
  case TypeValeur::Booleen:
    return v.booleen() ? "true" : "false";
  case TypeValeur::Flottant32:
    return texteFlottant32(v.flottant());
  case TypeValeur::Flottant64:
  // Currency and decimal values are read as doubles, so digits beyond a double's precision are
  // lost.
  case TypeValeur::Monnaie:
  case TypeValeur::Decimal:
    return texte::flottantV(v.flottant());
  case TypeValeur::Date:
    return texteDate(v.date()) + " +0000 UTC";
  case TypeValeur::Dispatch:
  case TypeValeur::Inconnu:
    return v.objet().adresse();
  default:
    return "";
  }
}

std::int64_t VariantToInt64(const Valeur& v) {
  if (v.estEntierSigne()) {
    return v.entier();
  }
  if (v.estNonSigne()) {
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Clamped before the cast: 2^64-1 becomes 2^63-1 instead of a negative number.
    return static_cast<std::int64_t>(std::min(v.nonSigne(), maximum));
  }
  switch (v.type()) {
  case TypeValeur::Flottant64:
  case TypeValeur::Flottant32:
  case TypeValeur::Monnaie:
  case TypeValeur::Decimal:
    return tronquer(v.flottant());
  default:
    // Text is not parsed: "12" gives 0, like an empty value.
    return 0;
  }
}

double VariantToFloat64(const Valeur& v) {
  if (v.estFlottant() || v.estMonnaieOuDecimal()) {
    return v.flottant();
  }
  if (v.estEntierSigne()) {
    // Exact up to 2^53 in size; beyond that it may round, as 9007199254740993 becomes
    // 9007199254740992.
    return static_cast<double>(v.entier());
  }
  if (v.estNonSigne()) {
    return static_cast<double>(v.nonSigne());
  }
  // This 0 cannot be told from a real one; nombreLu makes the difference.
  return 0;
}

Resultat<double> nombreLu(const Valeur& v) {
  // The type is checked before converting, so a real 0 is returned as a number while an empty
  // value fails as "vide".
  if (v.estFlottant() || v.estMonnaieOuDecimal() || v.estEntierSigne() || v.estNonSigne()) {
    return VariantToFloat64(v);
  }
  return faute("valeur non numérique ({})", sorteDeValeur(v));
}

} // namespace vandrake::sageom
