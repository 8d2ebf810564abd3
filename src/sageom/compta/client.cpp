/*
 * Describes customers to the shared third-party routine creerCompteTiers, through a constant table
 * of factory name, step codes and messages.
 */
#include "sageom/compta/client.h"

#include "sageom/compta/tiers.h"

namespace vandrake::sageom::compta {

model::Reponse CreerClient(const Conn& conn, const model::ClientRequeteDTO& d) {
  static constexpr SorteTiers client{
      .fabrique = "FactoryClient",
      .codeExiste = "SAGE_CLIENT",
      .codeLecture = "SAGE_LIRE_CLIENT",
      .codeFabrique = "SAGE_FACTORY_CLIENT",
      .intituleOctets = 0,
      .messageCree = "Client créé.",
      .messageMisAJour = "Client mis à jour.",
      .messageInchange = "Client déjà existant, inchangé.",
  };
  // The request itself decides, by siAbsent, whether an existing customer is left untouched.
  return creerCompteTiers(conn, client, d, d.siAbsent);
}

} // namespace vandrake::sageom::compta
