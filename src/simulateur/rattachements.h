// Behaviours of records that belong to another: sub-objects whose properties are stored in
// their owner's record, records listed and created under their owner.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simulateur/comportements.h"
#include "simulateur/definitions.h"

namespace vandrake::simulateur {

// A sub-object (Telecom, Adresse) kept in its owner's fields: each pair names a property of
// the sub-object and the owner's field that stores it.
struct SousObjetStocke {
  std::string nom;
  std::string espece;
  std::vector<std::pair<std::string, std::string>> champs;
};

// How Write stores a record of the kind.
struct Stockage {
  std::vector<SousObjetStocke> sousObjets;
  // An empty key gets the next number of the table ("1", "2"…, or 1, 2… for an integer key).
  bool numerote = false;
  // What Write computes before the checks (a piece number, a composite key…).
  std::function<void(ObjetSimule&)> preparer;
  // Sage's own refusals, checked before anything is stored.
  std::function<std::optional<Refus>(ObjetSimule&)> verifier;
};

// Write, WriteDefault, Remove and InfoLibre of a business object (as enregistrement()), Write
// first copying the sub-objects into the record's fields, and the sub-objects' properties.
std::vector<Membre> enregistrementStocke(Stockage stockage);

// The factory of the records of kind `produite` that belong to the object it is read from:
// List and the lookups by `cles` see only those whose field `champProprietaire` is the owner's
// key, Create makes one that belongs to the owner.
std::vector<Membre> fabriqueRattachee(std::string produite, std::string champProprietaire,
                                      std::vector<Cle> cles = {});

// The behaviour of the member `nom`, which `membres` must have (to build on a generic one).
Action actionDe(std::vector<Membre> membres, std::string_view nom);

// The owner's property that gives such a factory.
Membre accesFabriqueRattachee(std::string nom, std::string especeFabrique);

} // namespace vandrake::simulateur
