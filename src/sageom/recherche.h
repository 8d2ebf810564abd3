// Generic lookups on a factory: does a record with this key exist, give me its object, find
// the first item of a list that meets a criterion. Each reads its factory again; nothing is
// cached.
#pragma once

#include <functional>
#include <string_view>

#include "sageom/helpers.h"
#include "texte/resultat.h"

namespace vandrake::sageom {

// Reads the factory of the owner, calls one method on it with the lookup's arguments,
// releases the factory.
//
// Existence: true only when Sage answers a boolean true; any other answer counts as false.
Resultat<bool> existeDans(const Objet& proprietaire, std::string_view fabrique,
                          std::string_view methode, const Args& args);
// Object: the caller owns it. An answer that is not an object is a failure of the lookup.
Resultat<Objet> lireDans(const Objet& proprietaire, std::string_view fabrique,
                         std::string_view methode, const Args& args);

// Whether an item of a list is the record searched for.
using Critere = std::function<bool(const Objet& item)>;

// The first item of the factory's list that meets the criterion (the caller owns it); an empty
// object when none does. Items that cannot be read, or that are not objects, are skipped.
Resultat<Objet> trouverDansListe(const Objet& fabrique, const Critere& correspond);

// A stored text compared with a key already trimmed: surrounding white space of the stored
// value ignored, letters compared by simple case folding. A value that cannot be read is empty.
bool memeCle(const Objet& item, std::string_view propriete, std::string_view cle);

} // namespace vandrake::sageom
