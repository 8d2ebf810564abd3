// What customers and suppliers have in common, and the one shape of the records that hang
// under an account (bank accounts, contacts, delivery addresses).
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "model/reponse.h"
#include "sageom/conn.h"
#include "sageom/helpers.h"
#include "sageom/recherche.h"
#include "sageom/sequence.h"

namespace vandrake::sageom::compta {

// What differs between a customer and a supplier account.
struct SorteTiers {
  std::string_view fabrique;     // "FactoryClient"
  std::string_view codeExiste;   // "SAGE_CLIENT"
  std::string_view codeLecture;  // "SAGE_LIRE_CLIENT"
  std::string_view codeFabrique; // "SAGE_FACTORY_CLIENT"
  std::size_t intituleOctets;    // CT_Intitule cut to this many bytes; 0: the whole text
  std::string_view messageCree;
  std::string_view messageMisAJour;
  std::string_view messageInchange; // an existing account left untouched (siAbsent)
};

// Creates the account, or updates the one with the same code; with `siAbsent`, an existing
// account is left as it is. The record is ClientRequeteDTO or FournisseurRequeteDTO.
template <typename DTO>
model::Reponse creerCompteTiers(const Conn& conn, const SorteTiers& sorte, const DTO& d,
                                bool siAbsent);

// A property of a sub-object, set only when its value is given.
struct ProprieteSousObjet {
  std::string_view code; // "SAGE_EMAIL"
  std::string_view nom;  // "EMail"
  const std::string& valeur;
};

// When any value is given: reads the sub-object `nom` of `fiche` (step `code`), sets the given
// values, then releases the sub-object.
void renseignerSousObjet(Sequence& s, const Objet& fiche, std::string_view code,
                         std::string_view nom,
                         std::initializer_list<ProprieteSousObjet> proprietes);

// The Adresse sub-object: street, postal code, city, country, each only when given.
void renseignerAdresse(Sequence& s, const Objet& fiche, const std::string& rue,
                       const std::string& codePostal, const std::string& ville,
                       const std::string& pays);

// A record under an account: read the owner, take its factory for such records, search it,
// update the match or create a new record, set the fields, write.
struct Rattache {
  std::string_view codeProprietaire; // "SAGE_TIERS"
  std::function<Resultat<Objet>()> lireProprietaire;
  std::string_view fabrique;      // "FactoryTiersBanque"
  std::string_view codeFabrique;  // "SAGE_FACTORY_TIERS_BANQUE"
  std::string_view codeRecherche; // "SAGE_RECHERCHE_RIB"
  std::function<Resultat<Objet>(const Objet& fabrique)> chercher;
  // The steps that set the request's fields on the record.
  std::function<void(Sequence& s, const Objet& fiche)> renseigner;
  std::string identifiant;
  std::string_view messageCree;
  std::string_view messageMisAJour;
};

model::Reponse ecrireRattache(const Rattache& r);

} // namespace vandrake::sageom::compta
