// A parsed JSON value, kept as read: numbers by their literal, object members in document order
// with repeated keys.
#pragma once

#include <string>
#include <vector>

namespace vandrake::json {

struct Membre;

struct Valeur {
  enum class Sorte { nul, booleen, nombre, texte, liste, objet };

  Sorte sorte = Sorte::nul;
  bool booleen = false;
  std::string texte; // the text, or the literal of a number
  std::vector<Valeur> elements;
  std::vector<Membre> membres;

  bool estNul() const { return sorte == Sorte::nul; }
  // The value of a number, independent of the locale; 0 for any other value.
  double flottant() const;
};

struct Membre {
  std::string cle;
  Valeur valeur;
};

// The value of one free field: any JSON value, nested lists and objects included, so that the
// code that uses it can refuse what it does not take.
using Libre = Valeur;

} // namespace vandrake::json
