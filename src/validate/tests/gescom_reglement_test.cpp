// Pre-write checks of payments and down payments, against the stand-in's company.
#include <functional>

#include "sageom/gescom/tests/societe_reglements.h"
#include "validate/gescom_reglement.h"
#include "validate/tests/table_controles.h"

namespace vandrake::validate {
namespace {

using sageom::essai::refus;
using Json = nlohmann::json;

// Checks payment and down payment requests with one table, since both report the document number,
// the payment mode and the amount in that order. Each lambda builds its request when verifier
// calls it, after the case's fault rules are in place. An error on one field doesn't hide those on
// the next.
class ControlesReglements : public TableDeControles<sageom::gescom::essai::AvecSocieteReglements> {
};

TEST_F(ControlesReglements, ReglementsEtAcomptes) {
  // Same text for both checks; only the message about the document number differs between them.
  const Attendue modeManquant{"MODE_REGLEMENT_MANQUANT", "Le mode de règlement est obligatoire."};
  const Attendue montantInvalide{"MONTANT_INVALIDE", "Le montant doit être strictement positif."};
  verifier({
      {"règlement vide",
       [](const sageom::Conn& conn) { return Reglement(conn, {}); },
       {{"PIECE_MANQUANTE", "Le numéro de pièce de la facture est obligatoire."},
        modeManquant,
        montantInvalide}},
      {"acompte vide",
       [](const sageom::Conn& conn) { return Acompte(conn, {}); },
       {{"PIECE_MANQUANTE", "Le numéro de pièce du document est obligatoire."},
        modeManquant,
        montantInvalide}},
      {"règlement complet ; type, date, libellé et échéance jamais contrôlés",
       [](const sageom::Conn& conn) {
         // Only the amount's sign matters, so 0.01 passes, and a type of -3 or an unreadable date
         // raises nothing.
         return Reglement(conn, {.typeDocumentFacture = -3,
                                 .pieceFacture = "X",
                                 .modeReglement = "Chèque",
                                 .montant = 0.01,
                                 .date = "pas une date",
                                 .echeanceId = "?"});
       },
       {}},
      {"mode inconnu, montant négatif",
       [](const sageom::Conn& conn) {
         // The mode is matched with its case: "chèque" is unknown although "Chèque" is accepted
         // above.
         return Acompte(conn, {.pieceDocument = "X", .modeReglement = "chèque", .montant = -1});
       },
       {{"MODE_REGLEMENT_INCONNU", "Le mode de règlement \"chèque\" n'existe pas dans SAGE."},
        montantInvalide}},
      {"recherche du mode en échec",
       [](const sageom::Conn& conn) {
         // A failed lookup has its own code, so a busy SAGE isn't mistaken for an unknown mode.
         return Reglement(conn, {.pieceFacture = "X", .modeReglement = "Chèque", .montant = 1});
       },
       {{"SAGE_MODE_REGLEMENT", "ExistIntitule(): " + refus("Occupé.")}},
       {{{"espece", "FactoryReglement"}, {"membre", "ExistIntitule"}, {"echec", "Occupé."}}}},
  });
}

} // namespace
} // namespace vandrake::validate
