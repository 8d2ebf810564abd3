// Delivery addresses of a customer, matched by their label.
#pragma once

#include <string_view>

#include "model/reponse.h"
#include "model/tiers_rattaches.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"

namespace vandrake::sageom::compta {

// The delivery address of the factory's list whose LI_Intitule is `intitule`, surrounding white
// space and letter case aside; an empty object when there is none.
Resultat<Objet> trouverAdresseLivraisonDansListe(const Objet& fabrique, std::string_view intitule);

// ok with the request's label and "Adresse de livraison créée." or "Adresse de livraison mise à
// jour."; otherwise the failing step's error. The contact is written cut to 35 bytes.
model::Reponse CreerAdresseLivraison(const Conn& conn, const model::AdresseLivraisonRequeteDTO& d);

} // namespace vandrake::sageom::compta
