// Pre-write checks of customers, suppliers and the records that hang under an account.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "model/reponse.h"
#include "model/tiers.h"
#include "model/tiers_rattaches.h"
#include "sageom/conn.h"

namespace vandrake::validate {

using Erreurs = std::vector<model::Erreur>;

// A non-empty value longer than `limite` characters: `code` with "<libelle> dépasse <limite>
// caractères.". Nothing within the limit.
std::optional<model::Erreur> erreurLongueur(std::string_view valeur, std::size_t limite,
                                            std::string_view code, std::string_view libelle);

Erreurs Client(const sageom::Conn& conn, const model::ClientRequeteDTO& d);
Erreurs Fournisseur(const sageom::Conn& conn, const model::FournisseurRequeteDTO& d);

// Exactly one owner, customer or supplier, and one that exists: at most one error.
Erreurs validerTiersExclusif(const sageom::Conn& conn, std::string_view client,
                             std::string_view fournisseur);

Erreurs Rib(const sageom::Conn& conn, const model::RibRequeteDTO& d);
Erreurs Contact(const sageom::Conn& conn, const model::ContactRequeteDTO& d);
Erreurs AdresseLivraison(const sageom::Conn& conn, const model::AdresseLivraisonRequeteDTO& d);

} // namespace vandrake::validate
