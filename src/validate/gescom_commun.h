// Checks that the commercial records share: a depot named by its label, and an item line
// {article, quantite} of a document, a bill of materials or a manufacturing document.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "model/reponse.h"
#include "sageom/conn.h"
#include "validate/controles.h"

namespace vandrake::validate {

// At most one error: DEPOT_MANQUANT for an empty label, DEPOT_INCONNU for an absent depot,
// SAGE_DEPOT with the cause when the depots cannot be looked up (a lost connection).
std::vector<model::Erreur> validerDepot(const sageom::Conn& conn, std::string_view intitule);

// The words of a line check. In the messages, {0} is the line number from 1, {1} the item
// reference as given and {2} the reference between double quotes.
struct TextesLigne {
  std::string_view codeManquant = "ARTICLE_MANQUANT";
  std::string_view codeSage = "SAGE_ARTICLE";
  std::string_view codeInconnu = "ARTICLE_INCONNU";
  std::string_view manquant = "Ligne {0} : le code article est obligatoire.";
  std::string_view quantite = "Ligne {0} ({1}) : la quantité doit être strictement positive.";
  std::string_view inconnu = "Ligne {0} : l'article {2} n'existe pas dans SAGE.";
};

// The words of document lines.
inline constexpr TextesLigne textesLigneDocument{};

// One line: an empty item is reported alone; otherwise a quantity that is not strictly
// positive (QUANTITE_INVALIDE), then, whatever the quantity, the item's existence.
void verifierLigneArticle(Controles& c, const sageom::Conn& conn, std::size_t numero,
                          std::string_view article, double quantite,
                          const TextesLigne& textes = textesLigneDocument);

} // namespace vandrake::validate
