// Stock-type documents: the line writer that every stock document shares (movements,
// internal documents, manufacturing), and the stock movement of one item in one depot.
#pragma once

#include <cstdint>
#include <string>

#include "model/reponse.h"
#include "model/stock.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "texte/resultat.h"

namespace vandrake::sageom::gescom {

// Adds a line of `quantite` of the item to a header already stored by Write: a new line of the
// header's FactoryDocumentLigne, SetDefaultArticle(item, quantity), SetDefault, WriteDefault.
// Sage fills everything else. The first failing call's error is returned unchanged; the caller
// keeps the header and the item.
Statut ajouterLigneStock(const Objet& entete, const Objet& article, double quantite);

// Stock document types of a movement.
inline constexpr std::int32_t typeEntreeStock = 180;
inline constexpr std::int32_t typeSortieStock = 190;

// One stock document of one line: an exit when `sens` is "sortie", an entry otherwise. The
// header is stored before its line, so a failing line leaves it stored without lines. Answers
// the piece Sage gave the document.
model::Reponse MouvementStock(const Conn& conn, const model::MouvementStockRequeteDTO& d);

} // namespace vandrake::sageom::gescom
