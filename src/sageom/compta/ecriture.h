// Journal entries: all lines of one entry written together through Sage's entry-encoding
// process, then read back for their numbers, their allocations and their free fields.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "model/ecriture.h"
#include "model/reponse.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "texte/resultat.h"

namespace vandrake::sageom::compta {

// Writes the entry and answers its piece and entry numbers.
model::Reponse CreerEcriture(const Conn& conn, const model::EcritureRequeteDTO& d);

// Adds one line, with its allocations, to the encoding process. Nothing when it went through.
std::optional<model::Reponse> ajouterLigneEcriture(const Conn& conn, const Objet& process,
                                                   const model::EcritureLigneDTO& ligne);

// After Process: the written entries, in Sage's order, matched by position with the request's
// lines for their allocations and free fields.
model::Reponse lireResultatEcritures(const Conn& conn, const Objet& process,
                                     const std::vector<model::EcritureLigneDTO>& lignes);

// Writes the free fields on the written entry `numero` (EC_No as read back), then the entry.
Statut appliquerInfoLibresEcriture(const Conn& conn, std::string_view numero,
                                   const json::TextesLibres& infoLibres);

} // namespace vandrake::sageom::compta
