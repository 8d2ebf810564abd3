// Stock-type documents: the line writer that every stock document shares (movements,
// internal documents, manufacturing).
#pragma once

#include "sageom/helpers.h"
#include "texte/resultat.h"

namespace vandrake::sageom::gescom {

// Adds a line of `quantite` of the item to a header already stored by Write: a new line of the
// header's FactoryDocumentLigne, SetDefaultArticle(item, quantity), SetDefault, WriteDefault.
// Sage fills everything else. The first failing call's error is returned unchanged; the caller
// keeps the header and the item.
Statut ajouterLigneStock(const Objet& entete, const Objet& article, double quantite);

} // namespace vandrake::sageom::gescom
