/*
 * Finds a bank account by its IBAN and creates or updates it. CreerRib holds no sequence of its
 * own: it hands ecrireRattache the owner lookup, the search and the field steps as lambdas. These
 * capture the request and the local IBAN by reference, which holds because they are all called
 * before ecrireRattache returns.
 */
#include "sageom/compta/tiersbanque.h"

#include "sageom/compta/lookup.h"
#include "sageom/compta/tiers.h"
#include "texte/utf8.h"

namespace vandrake::sageom::compta {

Resultat<Objet> trouverRibDansListe(const Objet& fabrique, std::string_view iban) {
  // A view into the caller's text, trimmed once for the whole list rather than for each item.
  const std::string_view cle = texte::rogner(iban);
  return trouverDansListe(fabrique,
                          [&](const Objet& item) { return memeCle(item, "BT_IBAN", cle); });
}

model::Reponse CreerRib(const Conn& conn, const model::RibRequeteDTO& d) {
  // The matching key is stored as it is searched: without surrounding blanks.
  const std::string iban(texte::rogner(d.iban));
  return ecrireRattache({
      .codeProprietaire = "SAGE_TIERS",
      .lireProprietaire = [&] { return resoudreTiers(conn, d.client, d.fournisseur); },
      .fabrique = "FactoryTiersBanque",
      .codeFabrique = "SAGE_FACTORY_TIERS_BANQUE",
      .codeRecherche = "SAGE_RECHERCHE_RIB",
      .chercher = [&](const Objet& fabrique) { return trouverRibDansListe(fabrique, d.iban); },
      .renseigner =
          [&](Sequence& s, const Objet& rib) {
            // Sets an optional field; an empty one is left out, so a matched record keeps what it
            // had.
            auto propriete = [&](std::string_view code, std::string_view nom,
                                 const std::string& valeur) {
              s.etapeSi(!valeur.empty(), code, [&] { return PutProp(rib, nom, valeur); });
            };
            // Written even on a match. As the search ignores letter case, a request with fr76
            // replaces a stored FR76.
            s.etape("SAGE_BT_IBAN", [&] { return PutProp(rib, "BT_IBAN", iban); });
            propriete("SAGE_BT_BIC", "BT_Bic", d.bic);
            propriete("SAGE_BT_BANQUE", "BT_Banque", d.banque);
            propriete("SAGE_BT_GUICHET", "BT_Guichet", d.guichet);
            propriete("SAGE_BT_COMPTE", "BT_Compte", d.compte);
            propriete("SAGE_BT_CLE", "BT_Cle", d.cle);
            propriete("SAGE_BT_INTITULE", "BT_Intitule", texte::couperOctets(d.intitule, 35));
            propriete("SAGE_BT_COMMENTAIRE", "BT_Commentaire",
                      texte::couperOctets(d.commentaire, 60));
          },
      .identifiant = d.iban,
      .messageCree = "RIB créé.",
      .messageMisAJour = "RIB mis à jour.",
  });
}

} // namespace vandrake::sageom::compta
