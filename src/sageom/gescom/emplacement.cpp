/*
 * Makes sure a depot has a location with a given code. It reads the depot, asks whether the code
 * exists there and creates the location only when it does not. Both outcomes succeed and answer
 * the code, so repeating a request changes nothing in Sage.
 */
#include "sageom/gescom/emplacement.h"

#include "sageom/gescom/lookup.h"
#include "sageom/helpers.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::gescom {

model::Reponse CreerEmplacementDepot(const Conn& conn, const model::EmplacementDepotRequeteDTO& d) {
  Objet depot, fabrique, emplacement;
  bool existant = false;
  Sequence s;
  s.etape("SAGE_DEPOT", [&] {
     return dans(depot, LireDepot(conn, d.depot));
   }).etape("SAGE_EMPLACEMENT", [&] { return dans(existant, ExisteEmplacement(depot, d.code)); });
  // The sequence is tested as well, because existant means something only when both lookups
  // worked. After a failed one, control goes on to the error return at the end.
  if (s && existant) {
    return succes(d.code, "Emplacement déjà existant.");
  }
  s.etape("SAGE_FACTORY_EMPLACEMENT",
          [&] { return dans(fabrique, GetPropDispatchStrict(depot, "FactoryDepotEmplacement")); })
      .etape("SAGE_CREATE_EMPLACEMENT", [&] { return dans(emplacement, creerEtLiberer(fabrique)); })
      .etape("SAGE_DP_CODE", [&] { return PutProp(emplacement, "DP_Code", d.code); })
      .etape("SAGE_DP_INTITULE",
             [&] {
               // An empty label is replaced and not skipped, so every location created here has
               // DP_Intitule set.
               return PutProp(emplacement, "DP_Intitule",
                              d.intitule.empty() ? intituleEmplacementParDefaut
                                                 : std::string_view(d.intitule));
             })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(emplacement, "Write"); });
  if (!s) {
    return std::move(s).reponse();
  }
  return succes(d.code, "Emplacement créé.");
}

} // namespace vandrake::sageom::gescom
