// The generic behaviours that kinds are built from.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "simulateur/definitions.h"

namespace vandrake::simulateur {

class Societe;

Membre lecture(std::string nom, std::function<Issue<Valeur>(ObjetSimule&)> lire);
Membre methode(std::string nom,
               std::function<Issue<Valeur>(ObjetSimule&, std::span<const Valeur>)> appeler);

// A new object of the kind, unless a fault rule refuses its creation.
Issue<Objet> nouvelObjet(std::string_view espece, std::shared_ptr<Societe> societe);

// A sub-object property: the same object of that kind at every read.
Membre sousObjet(std::string nom, std::string espece);

// A key of a factory: Exist<suffixe> and Read<suffixe> look records up by that field.
struct Cle {
  std::string suffixe; // "Numero" gives ExistNumero and ReadNumero
  std::string champ;   // "CG_Num"
};

// What a factory makes and finds.
struct Fabrique {
  std::string produite; // the kind of its records
  std::vector<Cle> cles;
  std::string champType; // CreateType(type) records its argument in this field ("DO_Type")
  // The records the factory sees (List, Exist…, Read…); all of its table when empty.
  std::function<bool(const ObjetSimule& fabrique, const nlohmann::json& enregistrement)> voit;
};

// Create, CreateType, List, CreateInfoLibre, and Exist…/Read… for each key.
std::vector<Membre> fabrique(Fabrique fabrique);
std::vector<Membre> fabrique(std::string produite, std::vector<Cle> cles,
                             std::string champType = {});

// An object property stored by key: the owner's field `champ` holds the key of a record of the
// kind `espece`. A read gives that record as a new object (nothing when the field is empty); a
// write takes an object of that kind only and stores its key.
Membre reference(std::string nom, std::string espece, std::string champ);

// The member that gives a new object of the kind on the open company (see Acces).
Membre acces(const Acces& acces, std::string espece);

// Write, WriteDefault, Remove and InfoLibre of a business object.
std::vector<Membre> enregistrement();

// The free-field collection of a stored object: Item by field name (read and write), Count.
std::vector<Membre> infoLibres();

// What Process does once CanProcess holds (store the result, fill result lists…).
using Traiter = std::function<std::optional<Refus>(ObjetSimule&)>;
// CanProcess, Errors and Process.
std::vector<Membre> traitement(Traiter traiter);

// A collection (kind "Collection") holding these elements: Count, Item from 1, _NewEnum (the
// fault rules of the company, if one is given, apply to it).
Objet nouvelleCollection(std::vector<Valeur> elements, std::shared_ptr<Societe> societe = nullptr);
std::vector<Membre> collection();

// The stored records as objects, and back.
Objet depuisEnregistrement(const Espece& espece, const std::shared_ptr<Societe>& societe,
                           const nlohmann::json& enregistrement);
// Sets the object's fields and free fields to those of the record.
void remplir(ObjetSimule& o, const nlohmann::json& enregistrement);
// A field's value as a key: texts as they are, integers as text, anything else empty.
std::string texteDeCle(const Valeur& valeur);
std::string texteDeCle(const nlohmann::json& stocke);
// No key: an empty text, the number 0 or nothing.
bool cleVide(const Valeur& valeur);

// A refusal with Sage's own text.
Refus refusSage(std::string texte);

// The action of the member named `nom` (without regard to case); the member must be there.
Action& actionNommee(std::vector<Membre>& membres, std::string_view nom);
const Action& actionNommee(const std::vector<Membre>& membres, std::string_view nom);

// A lookup of a factory whose records are named by a key made from the call's arguments (a plan
// object and a number, a name and a first name): `cle` makes it, or answers nothing when the
// arguments do not fit, and the factory's one-key lookup `generique` does the rest.
using CleDesArguments = std::function<std::optional<std::string>(std::span<const Valeur>)>;
Membre rechercheComposee(std::string nom, const std::vector<Membre>& fabrique,
                         std::string_view generique, CleDesArguments cle);

} // namespace vandrake::simulateur
