// The generic behaviours that kinds are built from.
#pragma once

#include <memory>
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

// Create, CreateType, List, CreateInfoLibre, and Exist…/Read… for each key, of records of
// the kind `produite`.
std::vector<Membre> fabrique(std::string produite, std::vector<Cle> cles);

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

// A collection (kind "Collection") holding these elements: Count, Item from 1, _NewEnum.
Objet nouvelleCollection(std::vector<Valeur> elements);
std::vector<Membre> collection();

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
