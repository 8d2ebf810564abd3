// Members that the sales/purchase document process adds to the document kinds: the third party
// set by default on a header, and the free fields of a line held by a process.
#pragma once

#include <cstdint>
#include <vector>

#include "simulateur/definitions.h"

namespace vandrake::simulateur::documents {

// Purchase documents: types 90 to 170.
bool estAchat(std::int64_t type);

// SetDefaultClient(client) and SetDefaultFournisseur(fournisseur) of a header: the third party
// of the right kind for the document's type, its number stored in CT_Num.
void ajouterTiersParDefaut(std::vector<Membre>& membresEntete);

// InfoLibre of a line that a process holds (its parent is the process's header): usable
// before the line is stored, kept when the process stores it.
void ajouterLibresEnTraitement(std::vector<Membre>& membresLigne);

} // namespace vandrake::simulateur::documents
