// Customer payments on a sales document, allocated to its instalments.
#pragma once

#include <string>
#include <vector>

#include "model/reglement.h"
#include "model/reponse.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "texte/resultat.h"

namespace vandrake::sageom::gescom {

// Bytes of a payment's piece and label that Sage stores.
inline constexpr std::size_t longueurMaxRGPiece = 17;
inline constexpr std::size_t longueurMaxRGLibelle = 30;

// The instalments of a document in their enumeration order, each with its key at the same index.
struct Echeances {
  std::vector<Objet> objets;
  std::vector<std::string> cles;
};

// Reads the document's instalments through FactoryDocumentEcheance.List. On a failure, the
// instalments already obtained are released with the result.
Resultat<Echeances> lireEcheances(const Objet& document);

// The text of the first of DR_No, No, DR_Numero, Numero that reads as neither "" nor "0";
// empty when none does.
std::string cleEcheance(const Objet& echeance);

// The settled instalments a processed allocation lists (date, amount); read failures leave an
// empty date or a zero amount, an unreadable list none.
std::vector<model::EcheanceReglee> lireResultatEcheances(const Objet& process);

// Records the payment against the invoice and allocates it: the named instalment, or, for a full
// settlement of the invoice, every instalment that still owes something, or the single one. An
// amount beyond what the chosen instalments owe is refused before anything is written; full
// against partial is judged on what they owe. A payment written whose allocation then fails
// stays in Sage; the failure names it and the invoice.
model::Reponse CreerReglement(const Conn& conn, const model::ReglementRequeteDTO& d);

} // namespace vandrake::sageom::gescom
