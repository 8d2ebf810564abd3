// What a failure met after Sage has stored part of the work says at its end, and what it names,
// so that the feeding program does not send the request again as if nothing had been written.
#pragma once

#include <string>
#include <utility>

#include "model/reponse.h"
#include "sageom/helpers.h"

namespace vandrake::sageom::gescom::mentions {

inline constexpr const char* document = " (document enregistré dans SAGE)";
inline constexpr const char* composants = " (composants précédents enregistrés dans SAGE)";

// The piece of a header Sage has just stored, read at once so that a later failure can name it;
// empty when it cannot be read.
inline std::string pieceStockee(const Objet& entete) {
  Resultat<std::string> piece = GetPropString(entete, "DO_Piece");
  return piece ? *std::move(piece) : std::string();
}

// A failure that names the document it left in Sage, as the success would (its `piece`).
inline model::Reponse avecPiece(model::Reponse echec, std::string piece) {
  echec.piece = std::move(piece);
  return echec;
}

// The same for a method whose success names the document by `identifiant`.
inline model::Reponse avecIdentifiant(model::Reponse echec, std::string identifiant) {
  echec.identifiant = std::move(identifiant);
  return echec;
}

} // namespace vandrake::sageom::gescom::mentions
