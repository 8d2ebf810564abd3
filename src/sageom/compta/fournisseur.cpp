/*
 * Describes suppliers to the shared third-party routine creerCompteTiers, through a constant table
 * of factory name, step codes and messages.
 */
#include "sageom/compta/fournisseur.h"

#include "sageom/compta/tiers.h"

namespace vandrake::sageom::compta {

model::Reponse CreerFournisseur(const Conn& conn, const model::FournisseurRequeteDTO& d) {
  static constexpr SorteTiers fournisseur{
      .fabrique = "FactoryFournisseur",
      .codeExiste = "SAGE_FOURNISSEUR",
      .codeLecture = "SAGE_LIRE_FOURNISSEUR",
      .codeFabrique = "SAGE_FACTORY_FOURNISSEUR",
      .intituleOctets = 35,
      .messageCree = "Fournisseur créé.",
      .messageMisAJour = "Fournisseur mis à jour.",
  };
  // With siAbsent fixed at false, no message for an unchanged supplier is needed.
  return creerCompteTiers(conn, fournisseur, d, /*siAbsent=*/false);
}

} // namespace vandrake::sageom::compta
