/*
 * Checks customers, suppliers, bank details, contacts and delivery addresses before they are
 * written. Each public function gathers its errors in a Controles, in the order of its checks, and
 * a failed check does not stop the next field. Lengths follow Longueur rules and are measured in
 * characters; references to existing records are looked up in SAGE only when they are not empty.
 * Bank details and contacts share the rule that exactly one of customer and supplier is given.
 */
#include "validate/compta_tiers.h"

#include <fmt/format.h>
#include <string>

#include "sageom/compta/lookup.h"
#include "texte/format.h"
#include "texte/utf8.h"
#include "validate/controles.h"

namespace vandrake::validate {
namespace {

namespace compta = sageom::compta;

// A length rule: the field's label, its limit in characters and the code of a longer value.
struct Longueur {
  std::string_view code;
  std::string_view libelle;
  std::size_t limite;
};

// These rules bear the names of the request fields they limit: in Rib, d.iban is the value and
// iban its rule.
constexpr Longueur codeFournisseur{"CODE_TROP_LONG", "Le code fournisseur", 17};
constexpr Longueur iban{"IBAN_TROP_LONG", "L'IBAN", 34};
constexpr Longueur bic{"BIC_TROP_LONG", "Le BIC", 11};
constexpr Longueur banque{"BANQUE_TROP_LONGUE", "Le code banque", 5};
constexpr Longueur guichet{"GUICHET_TROP_LONG", "Le code guichet", 5};
constexpr Longueur compte{"COMPTE_TROP_LONG", "Le numéro de compte", 11};
constexpr Longueur cle{"CLE_TROP_LONGUE", "La clé RIB", 2};
constexpr Longueur nom{"NOM_TROP_LONG", "Le nom", 35};
constexpr Longueur prenom{"PRENOM_TROP_LONG", "Le prénom", 35};
constexpr Longueur email{"EMAIL_TROP_LONG", "L'email", 80};
constexpr Longueur intituleLivraison{"INTITULE_TROP_LONG", "L'intitulé", 35};

// An empty value passes, as its length is 0; a field that must be present goes through
// verifierObligatoire instead.
void verifierLongueur(Controles& c, std::string_view valeur, const Longueur& regle) {
  if (auto erreur = erreurLongueur(valeur, regle.limite, regle.code, regle.libelle)) {
    c.ajouter(erreur->code, std::move(erreur->message));
  }
}

// A required value: `manquant` when empty, otherwise its length rule.
void verifierObligatoire(Controles& c, std::string_view valeur, const model::Erreur& manquant,
                         const Longueur& regle) {
  // One error at most: an empty value is reported as missing and its length is not tested.
  if (valeur.empty()) {
    c.ajouter(manquant.code, manquant.message);
  } else {
    verifierLongueur(c, valeur, regle);
  }
}

// An existence lookup whose absent record reads "<quoi> %q n'existe pas dans SAGE.".
void verifierExistence(Controles& c, const Resultat<bool>& existe, std::string_view codeSage,
                       std::string_view codeInconnu, std::string_view quoi,
                       std::string_view numero) {
  // The message is built before existe is called, so it is formatted even when the record is
  // found.
  c.existe(existe, codeSage, codeInconnu,
           fmt::format("{} {} n'existe pas dans SAGE.", quoi, texte::guillemets(numero)));
}

void verifierClient(Controles& c, const sageom::Conn& conn, std::string_view client) {
  verifierExistence(c, compta::ExisteClient(conn, client), "SAGE_CLIENT", "CLIENT_INCONNU",
                    "Le client", client);
}

// What a customer and a supplier account share; the supplier's code also has a length rule.
template <typename DTO>
Erreurs compteTiers(const sageom::Conn& conn, const DTO& d, std::string_view sorte,
                    const Longueur* longueurCode) {
  Controles c;
  // The code is not looked up in SAGE here; only its presence and, if a rule is passed, its length
  // are checked.
  if (d.code.empty()) {
    c.ajouter("CODE_MANQUANT", fmt::format("Le code {} est obligatoire.", sorte));
  } else if (longueurCode != nullptr) {
    verifierLongueur(c, d.code, *longueurCode);
  }
  // sorte is placed after "Le code" and "L'intitulé" in the messages, so it must be a bare noun
  // such as "client".
  c.si(d.intitule.empty(), "INTITULE_MANQUANT",
       fmt::format("L'intitulé {} est obligatoire.", sorte));
  // An empty account gets the missing error alone, without a lookup that would also call it
  // unknown.
  if (d.compteGeneral.empty()) {
    c.ajouter("COMPTE_MANQUANT", "Le compte général collectif est obligatoire.");
  } else {
    verifierExistence(c, compta::ExisteCompteG(conn, d.compteGeneral), "SAGE_COMPTE",
                      "COMPTE_INCONNU", "Le compte général", d.compteGeneral);
  }
  return c.erreurs();
}

} // namespace

std::optional<model::Erreur> erreurLongueur(std::string_view valeur, std::size_t limite,
                                            std::string_view code, std::string_view libelle) {
  // Characters are counted, not bytes: 35 é take 70 bytes and still fit a limit of 35. A value
  // exactly at the limit is accepted.
  if (texte::nombreCaracteres(valeur) <= limite) {
    return std::nullopt;
  }
  return model::Erreur{std::string(code),
                       fmt::format("{} dépasse {} caractères.", libelle, limite)};
}

Erreurs Client(const sageom::Conn& conn, const model::ClientRequeteDTO& d) {
  // The null rule means that no length limit applies to a customer's code.
  return compteTiers(conn, d, "client", nullptr);
}

Erreurs Fournisseur(const sageom::Conn& conn, const model::FournisseurRequeteDTO& d) {
  return compteTiers(conn, d, "fournisseur", &codeFournisseur);
}

Erreurs validerTiersExclusif(const sageom::Conn& conn, std::string_view client,
                             std::string_view fournisseur) {
  Controles c;
  // Neither and both are refused before any lookup, so SAGE is queried only for the single third
  // party that was given.
  if (client.empty() && fournisseur.empty()) {
    c.ajouter("TIERS_MANQUANT", "Un client ou un fournisseur est obligatoire.");
  } else if (!client.empty() && !fournisseur.empty()) {
    c.ajouter("TIERS_AMBIGU", "Un seul de client/fournisseur doit être renseigné, pas les deux.");
  } else if (!client.empty()) {
    verifierClient(c, conn, client);
  } else {
    verifierExistence(c, compta::ExisteFournisseur(conn, fournisseur), "SAGE_FOURNISSEUR",
                      "FOURNISSEUR_INCONNU", "Le fournisseur", fournisseur);
  }
  return c.erreurs();
}

Erreurs Rib(const sageom::Conn& conn, const model::RibRequeteDTO& d) {
  Controles c;
  // The third party's errors come first, and the bank fields are checked whatever the outcome.
  c.ajouter(validerTiersExclusif(conn, d.client, d.fournisseur));
  verifierObligatoire(c, d.iban, {"IBAN_MANQUANT", "L'IBAN est obligatoire."}, iban);
  // Only the IBAN is required; the BIC and the four parts below may be empty and are limited in
  // length only.
  verifierLongueur(c, d.bic, bic);
  verifierLongueur(c, d.banque, banque);
  verifierLongueur(c, d.guichet, guichet);
  verifierLongueur(c, d.compte, compte);
  verifierLongueur(c, d.cle, cle);
  return c.erreurs();
}

Erreurs Contact(const sageom::Conn& conn, const model::ContactRequeteDTO& d) {
  Controles c;
  c.ajouter(validerTiersExclusif(conn, d.client, d.fournisseur));
  // The name is the one required field of a contact; the first name and the email are held to
  // their length, and the form of the email is not tested.
  verifierObligatoire(c, d.nom, {"NOM_MANQUANT", "Le nom est obligatoire."}, nom);
  verifierLongueur(c, d.prenom, prenom);
  verifierLongueur(c, d.email, email);
  return c.erreurs();
}

Erreurs AdresseLivraison(const sageom::Conn& conn, const model::AdresseLivraisonRequeteDTO& d) {
  Controles c;
  // A delivery address belongs to a customer only, so this does not go through
  // validerTiersExclusif, but it reuses the TIERS_MANQUANT code.
  if (d.client.empty()) {
    c.ajouter("TIERS_MANQUANT", "Le client est obligatoire.");
  } else {
    verifierClient(c, conn, d.client);
  }
  // The title is checked even when the customer is missing or unknown, so both errors can come
  // back together.
  verifierObligatoire(
      c, d.intitule, {"INTITULE_MANQUANT", "L'intitulé de l'adresse de livraison est obligatoire."},
      intituleLivraison);
  return c.erreurs();
}

} // namespace vandrake::validate
