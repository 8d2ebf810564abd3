/*
 * Finds a contact by e-mail, or by name and first name, and creates or updates it through
 * ecrireRattache. The search and the writing steps use the same trimmed keys, so that a contact
 * written once is found again by the same request. The lambdas refer to local strings, which live
 * until ecrireRattache has returned.
 */
#include "sageom/compta/tierscontact.h"

#include <fmt/format.h>

#include "sageom/compta/lookup.h"
#include "sageom/compta/tiers.h"
#include "texte/utf8.h"

namespace vandrake::sageom::compta {
namespace {

// A contact whose Telecom cannot be read or is empty counts as different, so it does not stop the
// search among the others.
bool memeEmail(const Objet& contact, std::string_view email) {
  Resultat<Objet> telecom = GetPropDispatch(contact, "Telecom");
  return telecom && *telecom && memeCle(*telecom, "Email", email);
}

} // namespace

Resultat<Objet> trouverContactDansListe(const Objet& fabrique, std::string_view email,
                                        std::string_view nom, std::string_view prenom) {
  const std::string_view courriel = texte::rogner(email);
  // There is no second try by name: an e-mail that matches nobody gives an empty object even if
  // the name is known, and ecrireRattache then creates a new contact.
  if (!courriel.empty()) {
    return trouverDansListe(fabrique, [&](const Objet& item) { return memeEmail(item, courriel); });
  }
  const std::string_view n = texte::rogner(nom);
  const std::string_view p = texte::rogner(prenom);
  return trouverDansListe(fabrique, [&](const Objet& item) {
    // Both must match, so a request without a first name still has its empty first name compared.
    return memeCle(item, "Nom", n) && memeCle(item, "Prenom", p);
  });
}

model::Reponse CreerContact(const Conn& conn, const model::ContactRequeteDTO& d) {
  // Trimming the joined text removes the separator left by a missing part: "Durand" with no first
  // name gives "Durand", not "Durand ".
  std::string identifiant =
      d.email.empty() ? std::string(texte::rogner(fmt::format("{} {}", d.nom, d.prenom))) : d.email;
  // The matching keys are stored as they are searched: without surrounding blanks.
  const std::string nom(texte::rogner(d.nom));
  const std::string prenom(texte::rogner(d.prenom));
  const std::string email(texte::rogner(d.email));
  return ecrireRattache({
      .codeProprietaire = "SAGE_TIERS",
      .lireProprietaire = [&] { return resoudreTiers(conn, d.client, d.fournisseur); },
      .fabrique = "FactoryTiersContact",
      .codeFabrique = "SAGE_FACTORY_TIERS_CONTACT",
      .codeRecherche = "SAGE_RECHERCHE_CONTACT",
      .chercher =
          [&](const Objet& fabrique) {
            return trouverContactDansListe(fabrique, d.email, d.nom, d.prenom);
          },
      .renseigner =
          [&](Sequence& s, const Objet& contact) {
            // The name is written in every case, so a contact matched by e-mail takes the
            // request's name, while an empty first name or job title leaves the stored one.
            s.etape("SAGE_NOM", [&] { return PutProp(contact, "Nom", nom); })
                .etapeSi(!d.prenom.empty(), "SAGE_PRENOM",
                         [&] { return PutProp(contact, "Prenom", prenom); })
                .etapeSi(!d.fonction.empty(), "SAGE_FONCTION", [&] {
                  return PutProp(contact, "Fonction", texte::couperOctets(d.fonction, 35));
                });
            // Email is the property that memeEmail reads, so the two spellings must stay the same.
            renseignerSousObjet(s, contact, "SAGE_TELECOM", "Telecom",
                                {{"SAGE_EMAIL", "Email", email},
                                 {"SAGE_TELEPHONE", "Telephone", d.telephone},
                                 {"SAGE_PORTABLE", "Portable", d.portable},
                                 {"SAGE_FAX", "Telecopie", d.fax}});
          },
      .identifiant = std::move(identifiant),
      .messageCree = "Contact créé.",
      .messageMisAJour = "Contact mis à jour.",
  });
}

} // namespace vandrake::sageom::compta
