/*
 * Creates or updates a customer's delivery address by handing ecrireRattache the customer to read,
 * the search by label and the fields to fill. The label is trimmed both for the search and for
 * storage, so that a later request finds the same address.
 */
#include "sageom/compta/clientlivraison.h"

#include "sageom/compta/lookup.h"
#include "sageom/compta/tiers.h"
#include "texte/utf8.h"

namespace vandrake::sageom::compta {

Resultat<Objet> trouverAdresseLivraisonDansListe(const Objet& fabrique, std::string_view intitule) {
  // The key is trimmed once, before the walk through the list; memeCle then compares it with each
  // item's LI_Intitule.
  const std::string_view cle = texte::rogner(intitule);
  return trouverDansListe(fabrique,
                          [&](const Objet& item) { return memeCle(item, "LI_Intitule", cle); });
}

model::Reponse CreerAdresseLivraison(const Conn& conn, const model::AdresseLivraisonRequeteDTO& d) {
  // The matching key is stored as it is searched: without surrounding blanks.
  const std::string intitule(texte::rogner(d.intitule));
  return ecrireRattache({
      .codeProprietaire = "SAGE_CLIENT",
      .lireProprietaire = [&] { return LireClient(conn, d.client); },
      .fabrique = "FactoryClientLivraison",
      .codeFabrique = "SAGE_FACTORY_CLIENT_LIVRAISON",
      .codeRecherche = "SAGE_RECHERCHE_ADRESSE_LIVRAISON",
      .chercher =
          [&](const Objet& fabrique) {
            // The raw label can be passed, since the search trims it itself.
            return trouverAdresseLivraisonDansListe(fabrique, d.intitule);
          },
      .renseigner =
          [&](Sequence& s, const Objet& adresse) {
            // An empty contact is not sent, so an update keeps the stored one.
            s.etape("SAGE_LI_INTITULE", [&] {
               return PutProp(adresse, "LI_Intitule", intitule);
             }).etapeSi(!d.contact.empty(), "SAGE_LI_CONTACT", [&] {
              return PutProp(adresse, "LI_Contact", texte::couperOctets(d.contact, 35));
            });
            renseignerAdresse(s, adresse, d.adresse, d.codePostal, d.ville, d.pays);
            // The email and telephone are properties of the address's Telecom object, not of the
            // address.
            renseignerSousObjet(
                s, adresse, "SAGE_TELECOM", "Telecom",
                {{"SAGE_EMAIL", "EMail", d.email}, {"SAGE_TELEPHONE", "Telephone", d.telephone}});
          },
      .identifiant = d.intitule,
      .messageCree = "Adresse de livraison créée.",
      .messageMisAJour = "Adresse de livraison mise à jour.",
  });
}

} // namespace vandrake::sageom::compta
