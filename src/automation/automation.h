// Late-bound automation: the value type, the object handle and the calls made through it.
// Two backends implement this header: real COM on Windows (com/) and an in-process table of
// classes (local/). Nothing above this folder knows which one runs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "texte/resultat.h"

namespace vandrake::automation {

class Valeur;

// How a member is invoked.
enum class Appel { Lecture, Ecriture, Methode };

// Owns exactly one reference to an automation object (or none). Copying adds a reference,
// destruction releases one; no caller ever releases by hand.
class Objet {
public:
  Objet() noexcept = default;
  Objet(const Objet& autre) noexcept;
  Objet(Objet&& autre) noexcept : pointeur_(std::exchange(autre.pointeur_, nullptr)) {}
  Objet& operator=(Objet autre) noexcept {
    std::swap(pointeur_, autre.pointeur_);
    return *this;
  }
  ~Objet();

  // Takes over a reference the caller already holds (backend use only).
  static Objet adopter(void* pointeur) noexcept {
    Objet objet;
    objet.pointeur_ = pointeur;
    return objet;
  }
  // Adds a reference of its own (backend use only).
  static Objet partager(void* pointeur) noexcept;

  explicit operator bool() const noexcept { return pointeur_ != nullptr; }
  void* pointeur() const noexcept { return pointeur_; }
  void reinitialiser() noexcept { Objet().echanger(*this); }
  void echanger(Objet& autre) noexcept { std::swap(pointeur_, autre.pointeur_); }

  // Property read, with optional arguments (indexed properties such as Item).
  Resultat<Valeur> lire(std::string_view membre, std::span<const Valeur> arguments = {}) const;
  // Property write; `arguments` are the indices before the written value.
  Statut ecrire(std::string_view membre, std::span<const Valeur> arguments,
                const Valeur& valeur) const;
  // Method call.
  Resultat<Valeur> appeler(std::string_view membre, std::span<const Valeur> arguments = {}) const;
  // The elements of a collection, through its standard enumerator (_NewEnum).
  Resultat<std::vector<Valeur>> enumerer() const;

  // Address-like text, for the default text form of an object value.
  std::string adresse() const;

private:
  void* pointeur_ = nullptr;
};

enum class TypeValeur {
  Vide,
  Null,
  Booleen,
  Entier8,
  Entier16,
  Entier32,
  Entier64,
  EntierMachine,
  NonSigne8,
  NonSigne16,
  NonSigne32,
  NonSigne64,
  NonSigneMachine,
  Flottant32,
  Flottant64,
  Monnaie, // VT_CY, held as its value
  Decimal, // VT_DECIMAL, held as the nearest double
  Date,
  Texte,
  Dispatch,
  Inconnu,
  Autre,
};

// Wall-clock fields of an automation date, read as UTC.
struct DateHeure {
  int annee = 1899;
  int mois = 12;
  int jour = 30;
  int heure = 0;
  int minute = 0;
  int seconde = 0;
  int milliseconde = 0;
  friend bool operator==(const DateHeure&, const DateHeure&) = default;
};

// An automation value that keeps its exact automation type.
class Valeur {
public:
  Valeur() = default; // empty
  static Valeur vide() { return Valeur(); }
  static Valeur null() { return Valeur(TypeValeur::Null, std::monostate()); }
  static Valeur booleen(bool b) { return Valeur(TypeValeur::Booleen, b); }
  static Valeur entier(std::int64_t n, TypeValeur type = TypeValeur::Entier32) {
    return Valeur(type, n);
  }
  static Valeur entier64(std::int64_t n) { return Valeur(TypeValeur::Entier64, n); }
  static Valeur nonSigne(std::uint64_t n, TypeValeur type = TypeValeur::NonSigne32) {
    return Valeur(type, n);
  }
  // Also the currency and decimal kinds (Monnaie, Decimal).
  static Valeur flottant(double x, TypeValeur type = TypeValeur::Flottant64) {
    return Valeur(type, x);
  }
  static Valeur date(DateHeure d) { return Valeur(TypeValeur::Date, d); }
  static Valeur texte(std::string s) { return Valeur(TypeValeur::Texte, std::move(s)); }
  static Valeur objet(Objet o, TypeValeur type = TypeValeur::Dispatch) {
    return Valeur(type, std::move(o));
  }
  static Valeur autre() { return Valeur(TypeValeur::Autre, std::monostate()); }

  TypeValeur type() const { return type_; }
  bool estEntierSigne() const {
    return type_ >= TypeValeur::Entier8 && type_ <= TypeValeur::EntierMachine;
  }
  bool estNonSigne() const {
    return type_ >= TypeValeur::NonSigne8 && type_ <= TypeValeur::NonSigneMachine;
  }
  bool estFlottant() const {
    return type_ == TypeValeur::Flottant32 || type_ == TypeValeur::Flottant64;
  }
  // Currency and decimal kinds, numbers held as a double.
  bool estMonnaieOuDecimal() const {
    return type_ == TypeValeur::Monnaie || type_ == TypeValeur::Decimal;
  }
  bool estObjet() const { return type_ == TypeValeur::Dispatch || type_ == TypeValeur::Inconnu; }

  // Accessors: each is valid only for the matching kinds.
  bool booleen() const { return std::get<bool>(contenu_); }
  std::int64_t entier() const { return std::get<std::int64_t>(contenu_); }
  std::uint64_t nonSigne() const { return std::get<std::uint64_t>(contenu_); }
  double flottant() const { return std::get<double>(contenu_); }
  const DateHeure& date() const { return std::get<DateHeure>(contenu_); }
  const std::string& texte() const { return std::get<std::string>(contenu_); }
  const Objet& objet() const { return std::get<Objet>(contenu_); }

private:
  using Contenu = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, DateHeure,
                               std::string, Objet>;
  template <typename T>
  Valeur(TypeValeur type, T contenu) : type_(type), contenu_(std::move(contenu)) {}

  TypeValeur type_ = TypeValeur::Vide;
  Contenu contenu_;
};

// Creates an object of the class named by a ProgID, or, when no class is registered under
// that name, by a class identifier in text form ("{…}").
Resultat<Objet> creer(std::string_view progId);

// COM initialisation of the calling thread, for a single-threaded apartment. Each success
// must be matched by one terminerCom(). The count serves tests: it only moves through these.
Statut initialiserCom();
void terminerCom();
int initialisationsComEnCours();

} // namespace vandrake::automation
