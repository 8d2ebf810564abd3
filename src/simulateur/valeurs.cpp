/*
 * Moves automation values between their declared types, JSON and text, and builds the name lookups
 * of an Espece. Most paths meet in convertir: depuisJson makes a raw value from the JSON and
 * passes it there, empty input falls back to valeurParDefaut, and numbers that must change kind go
 * through nombreDe and then nombreEn. Dates travel as text, written by texteDate and read by
 * lireDate. No state is kept between calls, but indexer stores positions, so it has to run again
 * once fields or members change.
 */
#include "simulateur/valeurs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

#include "simulateur/definitions.h"

namespace vandrake::simulateur {
namespace {

using automation::DateHeure;

// Scanned in both directions, by typeNomme from name to type and by nomDuType from type to name.
// The size is written out, so a new row needs it raised.
constexpr std::array<std::pair<std::string_view, TypeValeur>, 22> nomsTypes{{
    {"vide", TypeValeur::Vide},
    {"null", TypeValeur::Null},
    {"booleen", TypeValeur::Booleen},
    {"entier8", TypeValeur::Entier8},
    {"entier16", TypeValeur::Entier16},
    {"entier32", TypeValeur::Entier32},
    {"entier64", TypeValeur::Entier64},
    {"entiermachine", TypeValeur::EntierMachine},
    {"nonsigne8", TypeValeur::NonSigne8},
    {"nonsigne16", TypeValeur::NonSigne16},
    {"nonsigne32", TypeValeur::NonSigne32},
    {"nonsigne64", TypeValeur::NonSigne64},
    {"nonsignemachine", TypeValeur::NonSigneMachine},
    {"flottant32", TypeValeur::Flottant32},
    {"flottant64", TypeValeur::Flottant64},
    {"monnaie", TypeValeur::Monnaie},
    {"decimal", TypeValeur::Decimal},
    {"date", TypeValeur::Date},
    {"texte", TypeValeur::Texte},
    {"dispatch", TypeValeur::Dispatch},
    {"inconnu", TypeValeur::Inconnu},
    {"autre", TypeValeur::Autre},
}};

// This range test and the one below rely on the order of TypeValeur: signed kinds first, then
// unsigned ones, with nothing else between Entier8 and NonSigneMachine.
bool estEntier(TypeValeur t) {
  return (t >= TypeValeur::Entier8 && t <= TypeValeur::NonSigneMachine);
}
bool estNonSigne(TypeValeur t) {
  return t >= TypeValeur::NonSigne8 && t <= TypeValeur::NonSigneMachine;
}
// Kinds held as a double: floating, currency and decimal.
bool estFlottant(TypeValeur t) {
  return t == TypeValeur::Flottant32 || t == TypeValeur::Flottant64 || t == TypeValeur::Monnaie ||
         t == TypeValeur::Decimal;
}

// A double holds integers exactly only up to 2^53, so convertir takes integer to integer without
// coming here. Texts, dates, booleans and objects give nothing.
std::optional<double> nombreDe(const Valeur& v) {
  if (v.estEntierSigne()) {
    return static_cast<double>(v.entier());
  }
  if (v.estNonSigne()) {
    return static_cast<double>(v.nonSigne());
  }
  if (v.estFlottant() || v.estMonnaieOuDecimal()) {
    return v.flottant();
  }
  return std::nullopt;
}

// Integers are cut toward zero: 2.9 gives 2 and -3.7 gives -3, while a negative number for an
// unsigned kind gives 0.
Valeur nombreEn(double x, TypeValeur type) {
  if (estFlottant(type)) {
    return Valeur::flottant(type == TypeValeur::Flottant32 ? static_cast<float>(x) : x, type);
  }
  // Casting a double that the integer cannot hold is undefined, so NaN, infinities and anything
  // past 9.2e18, just under 2^63, become 0 first.
  if (!std::isfinite(x) || std::fabs(x) > 9.2e18) {
    x = 0;
  }
  if (estNonSigne(type)) {
    return Valeur::nonSigne(x < 0 ? 0 : static_cast<std::uint64_t>(x), type);
  }
  return Valeur::entier(static_cast<std::int64_t>(x), type);
}

// True for an empty text too; lireDate passes slices of fixed length, after checking the size.
bool chiffres(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

// Expects digits only, so chiffres comes first. With four digits at most, the int cannot overflow.
int nombre(std::string_view s) {
  int n = 0;
  for (char c : s) {
    n = n * 10 + (c - '0');
  }
  return n;
}

} // namespace

// Folds A to Z exactly as memeNom does, so two names equal there hash alike; change one and the
// other must follow. "Ab" gives 97 * 131 + 98 = 12805. The cast to unsigned char keeps accented
// bytes from counting as negative where char is signed.
std::size_t HachageNom::operator()(std::string_view nom) const {
  std::size_t h = 0;
  for (const char c : nom) {
    h = h * 131 + static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return h;
}

// Fields are numbered from 0 and members follow on: with 3 fields and 2 members, the members get 3
// and 4. A name already present keeps its first number, so a field wins over a member of the same
// name.
void indexer(Espece& espece) {
  espece.identifiants.clear();
  for (std::size_t i = 0; i < espece.champs.size(); ++i) {
    espece.identifiants.try_emplace(espece.champs[i].nom, static_cast<std::int32_t>(i));
  }
  for (std::size_t i = 0; i < espece.membres.size(); ++i) {
    espece.identifiants.try_emplace(espece.membres[i].nom,
                                    static_cast<std::int32_t>(espece.champs.size() + i));
  }
  // Object kinds are left out here. For the others, the entry pairs the field's own position with
  // the number its name has in identifiants, which must therefore be filled beforehand.
  espece.enregistres.clear();
  for (std::size_t i = 0; i < espece.champs.size(); ++i) {
    const TypeValeur t = espece.champs[i].type;
    if (t != TypeValeur::Dispatch && t != TypeValeur::Inconnu) {
      const auto valeur = static_cast<std::size_t>(espece.identifiants.at(espece.champs[i].nom));
      espece.enregistres.push_back({i, valeur});
    }
  }
  auto nom = [&](const Espece::ChampEnregistre& c) -> const std::string& {
    return espece.champs[c.champ].nom;
  };
  // The sort has to be stable: fields of one name stay in declaration order, and the merge below
  // keeps the last of them. Fields A, B, A sort as positions 0, 2, 1; the kept entries are
  // position 2 with number 0, then position 1 with number 1.
  std::stable_sort(espece.enregistres.begin(), espece.enregistres.end(),
                   [&](const auto& a, const auto& b) { return nom(a) < nom(b); });
  // One entry per name: fields of the same name give the same value.
  std::vector<Espece::ChampEnregistre> uniques;
  for (const auto& c : espece.enregistres) {
    if (!uniques.empty() && nom(uniques.back()) == nom(c)) {
      uniques.back() = c;
    } else {
      uniques.push_back(c);
    }
  }
  espece.enregistres = std::move(uniques);
}

// Only ASCII letters are folded; the bytes of an accented letter must match exactly.
bool memeNom(std::string_view a, std::string_view b) {
  auto bas = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (bas(a[i]) != bas(b[i])) {
      return false;
    }
  }
  return true;
}

// Numbers get a zero that keeps the requested kind. Object kinds and the remaining types get a
// default-built value.
Valeur valeurParDefaut(TypeValeur type) {
  if (type == TypeValeur::Texte) {
    return Valeur::texte("");
  }
  if (type == TypeValeur::Booleen) {
    return Valeur::booleen(false);
  }
  if (type == TypeValeur::Date) {
    return Valeur::date({});
  }
  if (estEntier(type) || estFlottant(type)) {
    return nombreEn(0, type);
  }
  return Valeur();
}

// Text and numbers do not cross: a number is refused for a text property, and a text for a numeric
// one. The one parsing done is from text to date.
std::optional<Valeur> convertir(const Valeur& v, TypeValeur type) {
  if (v.type() == TypeValeur::Vide || v.type() == TypeValeur::Null) {
    return valeurParDefaut(type);
  }
  switch (type) {
  case TypeValeur::Texte:
    return v.type() == TypeValeur::Texte ? std::optional(v) : std::nullopt;
  case TypeValeur::Booleen:
    if (v.type() == TypeValeur::Booleen) {
      return v;
    }
    // Any number other than zero is true, 0.5 included.
    if (auto n = nombreDe(v)) {
      return Valeur::booleen(*n != 0);
    }
    return std::nullopt;
  case TypeValeur::Date:
    if (v.type() == TypeValeur::Date) {
      return v;
    }
    if (v.type() == TypeValeur::Texte) {
      if (auto d = lireDate(v.texte(), false)) {
        return Valeur::date(*d);
      }
    }
    return std::nullopt;
  case TypeValeur::Dispatch:
  case TypeValeur::Inconnu:
    return v.estObjet() ? std::optional(v) : std::nullopt;
  default:
    // Integers stay integers here and just below: through a double, 9007199254740993 would come
    // out as 9007199254740992.
    if (estEntier(type) && v.estEntierSigne()) {
      return estNonSigne(type) ? Valeur::nonSigne(static_cast<std::uint64_t>(v.entier()), type)
                               : Valeur::entier(v.entier(), type);
    }
    if (estEntier(type) && v.estNonSigne()) {
      return estNonSigne(type) ? Valeur::nonSigne(v.nonSigne(), type)
                               : Valeur::entier(static_cast<std::int64_t>(v.nonSigne()), type);
    }
    if (auto n = nombreDe(v); n && (estEntier(type) || estFlottant(type))) {
      return nombreEn(*n, type);
    }
    return std::nullopt;
  }
}

// Empty, null and object values become JSON null, which depuisJson turns back into the default of
// the type. Currency and decimal are stored as plain floating numbers, so their kind has to come
// from the declared type on reading.
nlohmann::json versJson(const Valeur& v) {
  if (v.type() == TypeValeur::Texte) {
    return v.texte();
  }
  if (v.type() == TypeValeur::Booleen) {
    return v.booleen();
  }
  if (v.type() == TypeValeur::Date) {
    return texteDate(v.date());
  }
  if (v.estEntierSigne()) {
    return v.entier();
  }
  if (v.estNonSigne()) {
    return v.nonSigne();
  }
  if (v.estFlottant() || v.estMonnaieOuDecimal()) {
    return v.flottant();
  }
  return nullptr;
}

// Does not fail: a stored value that does not fit, such as "abc" for a number, gives the default
// of the type.
Valeur depuisJson(const nlohmann::json& json, TypeValeur type) {
  Valeur brute;
  if (json.is_string()) {
    brute = Valeur::texte(json.get<std::string>());
  } else if (json.is_boolean()) {
    brute = Valeur::booleen(json.get<bool>());
  } else if (json.is_number_integer()) {
    // Tested before is_number, which is true of integers as well. Unsigned numbers also pass here:
    // 18446744073709551615 is read as -1, and convertir casts it back to the same bits for an
    // unsigned 64-bit type.
    brute = Valeur::entier64(json.get<std::int64_t>());
  } else if (json.is_number()) {
    brute = Valeur::flottant(json.get<double>());
  }
  return convertir(brute, type).value_or(valeurParDefaut(type));
}

std::optional<TypeValeur> typeNomme(std::string_view nom) {
  for (const auto& [n, t] : nomsTypes) {
    if (memeNom(n, nom)) {
      return t;
    }
  }
  return std::nullopt;
}

// The view points into the constant table or a literal, so it stays valid for the whole run.
std::string_view nomDuType(TypeValeur type) {
  for (const auto& [n, t] : nomsTypes) {
    if (t == type) {
      return n;
    }
  }
  return "autre";
}

std::optional<DateHeure> lireDate(std::string_view s, bool avecHeure) {
  // The length is checked before any character is read, so the fixed positions below are within
  // the text.
  bool court = s.size() == 10;
  if (!(s.size() == 19 || (court && !avecHeure)) || s[4] != '-' || s[7] != '-' ||
      !chiffres(s.substr(0, 4)) || !chiffres(s.substr(5, 2)) || !chiffres(s.substr(8, 2))) {
    return std::nullopt;
  }
  DateHeure d{nombre(s.substr(0, 4)), nombre(s.substr(5, 2)), nombre(s.substr(8, 2))};
  if (!court) {
    if (s[10] != ' ' || s[13] != ':' || s[16] != ':' || !chiffres(s.substr(11, 2)) ||
        !chiffres(s.substr(14, 2)) || !chiffres(s.substr(17, 2))) {
      return std::nullopt;
    }
    d.heure = nombre(s.substr(11, 2));
    d.minute = nombre(s.substr(14, 2));
    d.seconde = nombre(s.substr(17, 2));
  }
  static constexpr int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool bissextile = (d.annee % 4 == 0 && d.annee % 100 != 0) || d.annee % 400 == 0;
  // The month is checked before it indexes jours. 2024-02-29 passes, 2023-02-29 does not; 1900 is
  // no leap year, 2000 is.
  if (d.mois < 1 || d.mois > 12 || d.jour < 1 ||
      d.jour > jours[d.mois - 1] + (d.mois == 2 && bissextile ? 1 : 0) || d.heure > 23 ||
      d.minute > 59 || d.seconde > 59) {
    return std::nullopt;
  }
  return d;
}

// The time is written even when the date was read without one. Up to year 9999 the text has 19
// characters, which lireDate accepts with either setting: 2024-03-05 07:04:09.
std::string texteDate(const DateHeure& d) {
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.annee, d.mois, d.jour, d.heure,
                     d.minute, d.seconde);
}

// A text "12" and an integer 12, signed or not, give the same key. Floating numbers, dates and
// booleans give none.
std::optional<std::string> texteCle(const Valeur& v) {
  if (v.type() == TypeValeur::Texte) {
    return v.texte();
  }
  if (v.estEntierSigne()) {
    return std::to_string(v.entier());
  }
  if (v.estNonSigne()) {
    return std::to_string(v.nonSigne());
  }
  return std::nullopt;
}

std::optional<std::int64_t> entierDe(const Valeur& v) {
  if (v.estEntierSigne()) {
    return v.entier();
  }
  if (v.estNonSigne()) {
    return static_cast<std::int64_t>(v.nonSigne());
  }
  // Finiteness and range are checked before the cast, which would otherwise be undefined. The
  // fraction is dropped: 2.9 gives 2.
  if (v.estFlottant() && std::isfinite(v.flottant()) && std::fabs(v.flottant()) < 9.2e18) {
    return static_cast<std::int64_t>(v.flottant());
  }
  return std::nullopt;
}

} // namespace vandrake::simulateur
