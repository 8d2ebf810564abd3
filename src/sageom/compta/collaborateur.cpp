/*
 * Creates a collaborator, or updates the one with the same name and first name. The existence test
 * chooses between reading the stored object and creating one from the factory; both then go
 * through the same property steps, Write and a read of the staff number.
 */
#include "sageom/compta/collaborateur.h"

#include <string>

#include "sageom/compta/lookup.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::compta {
// The staff number is not the matching key: a request with a known name and first name and another
// Matricule changes the number of the existing collaborator.
model::Reponse CreerCollaborateur(const Conn& conn, const model::CollaborateurRequeteDTO& d) {
  bool existant = false;
  Objet collaborateur;
  std::string matricule;

  Sequence s;
  s.etape("SAGE_COLLABORATEUR",
          [&] { return dans(existant, ExisteCollaborateur(conn, d.nom, d.prenom)); });
  if (existant) {
    s.etape("SAGE_LIRE_COLLABORATEUR",
            [&] { return dans(collaborateur, LireCollaborateur(conn, d.nom, d.prenom)); });
  } else {
    Objet fabrique;
    s.etape("SAGE_FACTORY_COLLABORATEUR", [&] {
       return dans(fabrique, GetPropDispatchStrict(conn.Cpta(), "FactoryCollaborateur"));
     }).etape("SAGE_CREATE", [&] { return dans(collaborateur, creerEtLiberer(fabrique)); });
  }
  // Empty fonction and service are not sent, and the two flags are sent only when true. An update
  // can therefore set Vendeur or Acheteur but not clear them: vendeur = false leaves the stored
  // value.
  s.etape("SAGE_MATRICULE", [&] { return PutProp(collaborateur, "Matricule", d.matricule); })
      .etape("SAGE_NOM", [&] { return PutProp(collaborateur, "Nom", d.nom); })
      .etape("SAGE_PRENOM", [&] { return PutProp(collaborateur, "Prenom", d.prenom); })
      .etapeSi(!d.fonction.empty(), "SAGE_FONCTION",
               [&] { return PutProp(collaborateur, "Fonction", d.fonction); })
      .etapeSi(!d.service.empty(), "SAGE_SERVICE",
               [&] { return PutProp(collaborateur, "Service", d.service); })
      .etapeSi(d.vendeur, "SAGE_VENDEUR", [&] { return PutProp(collaborateur, "Vendeur", true); })
      .etapeSi(d.acheteur, "SAGE_ACHETEUR",
               [&] { return PutProp(collaborateur, "Acheteur", true); })
      .puis([&] {
        if (!existant) {
          // Fills what depends on the fields set; its answer does not matter.
          (void)CallMethodVoid(collaborateur, "SetDefault");
        }
      })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(collaborateur, "Write"); })
      .enregistre(" (collaborateur enregistré dans SAGE)")
      .etape("SAGE_MATRICULE_RELECTURE",
             [&] { return dans(matricule, GetPropString(collaborateur, "Matricule")); });
  if (!s) {
    return std::move(s).reponse();
  }
  model::Reponse reponse;
  reponse.ok = true;
  // This is the number read back after Write, which may differ from the requested one.
  reponse.identifiant = std::move(matricule);
  reponse.message = existant ? "Collaborateur mis à jour." : "Collaborateur créé.";
  return reponse;
}

} // namespace vandrake::sageom::compta
