// Contacts of a customer or of a supplier, matched by e-mail, or by name and first name when no
// e-mail is given.
#pragma once

#include <string_view>

#include "model/reponse.h"
#include "model/tiers_rattaches.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"

namespace vandrake::sageom::compta {

// The contact of the factory's list with this e-mail (read from its Telecom sub-object) or,
// when `email` is blank, with this name and first name; keys compared as bank-account IBANs
// are. An empty object when there is none.
Resultat<Objet> trouverContactDansListe(const Objet& fabrique, std::string_view email,
                                        std::string_view nom, std::string_view prenom);

// ok with the request's e-mail (or its name and first name) and "Contact créé." or "Contact mis
// à jour."; otherwise the failing step's error. The job title is written cut to 35 bytes.
model::Reponse CreerContact(const Conn& conn, const model::ContactRequeteDTO& d);

} // namespace vandrake::sageom::compta
