// Analytic allocations of entry lines, and projects: sections of an analytic plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/affaire.h"
#include "model/ecriture.h"
#include "model/reponse.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "texte/resultat.h"

namespace vandrake::sageom::compta {

// The plan that a request naming none means.
inline constexpr std::string_view planAffaires = "Affaires";
inline std::string_view planOuDefaut(std::string_view plan) {
  return plan.empty() ? planAffaires : plan;
}

// An entry number as Sage lists it (EC_No read as text), back to the integer it reads by.
Resultat<std::int32_t> numeroEcriture(std::string_view texte);

// Adds one allocation to an entry object: a line of the encoding process or a written entry.
// `numero` is the allocation's position within its line (from 1); a failing step answers
// SAGE_ANALYTIQUE_<numero>_<step>. Nothing when the allocation is written.
std::optional<model::Reponse> ajouterAnalytique(const Conn& conn, const Objet& ecriture, int numero,
                                                const model::EcritureAnalytiqueDTO& ventilation);

// Makes sure that the written entry `numero` (EC_No as read back) carries allocations: when it
// has none, adds the requested ones to it and counts again. Nothing when it has some.
std::optional<model::Reponse>
garantirAnalytiques(const Conn& conn, std::string_view numero,
                    const std::vector<model::EcritureAnalytiqueDTO>& ventilations);

// Creates the project, or updates the section with the same number in the plan.
model::Reponse CreerAffaire(const Conn& conn, const model::AffaireRequeteDTO& d);

} // namespace vandrake::sageom::compta
