// Bank accounts of a customer or of a supplier, matched by IBAN.
#pragma once

#include <string_view>

#include "model/reponse.h"
#include "model/tiers_rattaches.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"

namespace vandrake::sageom::compta {

// The bank account of the factory's list whose BT_IBAN is `iban`, surrounding white space and
// letter case aside; an empty object when there is none.
Resultat<Objet> trouverRibDansListe(const Objet& fabrique, std::string_view iban);

// ok with the request's IBAN and "RIB créé." or "RIB mis à jour."; otherwise the failing
// step's error. The label is written cut to 35 bytes, the comment to 60.
model::Reponse CreerRib(const Conn& conn, const model::RibRequeteDTO& d);

} // namespace vandrake::sageom::compta
