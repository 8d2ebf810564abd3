// Object kinds of the stand-in, declared as data: stored properties with their automation
// types, and named behaviours built from a few generic ones (see comportements.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "automation/local/objet_local.h"

namespace vandrake::simulateur {

using automation::Appel;
using automation::Issue;
using automation::Objet;
using automation::Refus;
using automation::TypeValeur;
using automation::Valeur;

class ObjetSimule;

using Action = std::function<Issue<Valeur>(ObjetSimule&, Appel, std::span<const Valeur>)>;

// A stored property, read and written with its automation type.
struct Champ {
  std::string nom;
  TypeValeur type = TypeValeur::Texte;
};

// A named behaviour: computed property or method.
struct Membre {
  std::string nom;
  Action action;
};

// Free-field types, as CreateInfoLibre numbers them.
namespace typesLibres {
inline constexpr std::int32_t date = 1;
inline constexpr std::int32_t texte = 2;
inline constexpr std::int32_t nombre = 3;
} // namespace typesLibres

struct ChampLibre {
  std::string nom;
  std::int32_t type = typesLibres::texte;
  std::int32_t taille = 0; // text fields: the longest text accepted, 0 for no limit
};

// Where new objects of a kind come from: a member of another kind that gives one on the same
// open company (a factory on its application, a process from CreateProcess_…).
struct Acces {
  std::string espece; // "ApplicationCompta"
  std::string membre; // "FactoryCompteG", "CreateProcess_Encoder"
  Appel appel = Appel::Lecture;
  // A method's argument, recorded in this field of the new object (empty: ignored).
  std::string champArgument;
  // The values of a method's first argument (integers) that this access answers; empty: every
  // call. Such an access takes those calls over from a member of the same name (another kind's
  // access), which keeps the others.
  std::vector<std::int64_t> seulementPour;
};

// ASCII letters compared without regard to case, as automation member names are.
bool memeNom(std::string_view a, std::string_view b);

// Names hashed and compared as memeNom compares them.
struct HachageNom {
  using is_transparent = void;
  std::size_t operator()(std::string_view nom) const;
};
struct EgalNom {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return memeNom(a, b); }
};

struct Espece {
  std::string nom;
  std::vector<Champ> champs;
  std::vector<Membre> membres;
  std::string table; // "compta.comptesG": where Write stores the records; empty: never stored
  std::string cle;   // the field that names a record in its table
  std::vector<ChampLibre> champsLibres; // known without a declaration by the company
  std::vector<Acces> acces;
  // The identifier of each name, fields then members, the first of a name kept; made by the
  // catalogue once the kind is whole (indexer).
  std::unordered_map<std::string, std::int32_t, HachageNom, EgalNom> identifiants;
  // The stored fields as a record holds them, in the order of its keys (byte order, as
  // nlohmann's objects keep them), each name once: its field and the position of its value (the
  // first field of that name without regard to case, as a lookup by name gives it).
  struct ChampEnregistre {
    std::size_t champ;
    std::size_t valeur;
  };
  std::vector<ChampEnregistre> enregistres;
  // The live references to objects of this kind (see referencesVivantes).
  mutable int vivants = 0;
};

// Fills the kind's identifiers from its fields and members.
void indexer(Espece& espece);

// The kinds of the catalogue (catalogue/catalogue.cpp), by name; null for an unknown name.
const Espece* trouverEspece(std::string_view nom);
// Same, for a kind that the catalogue is known to have.
const Espece& espece(std::string_view nom);

} // namespace vandrake::simulateur
