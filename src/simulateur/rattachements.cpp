/*
 * Extends generic member lists by moving a named action out of the list and putting back a lambda
 * that calls it. For stored records, Write gathers what the sub-objects hold, then prepares,
 * checks and numbers the record before the generic write. For records under an owner, the factory
 * keeps that owner as its parent and reads the key through it, both to filter records and to mark
 * those it creates.
 */
#include "simulateur/rattachements.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur {
namespace {

using Arguments = std::span<const Valeur>;

// The sub-object of the owner, filled from the owner's fields at its first read.
const Objet& sousObjet(ObjetSimule& proprietaire, const SousObjetStocke& s) {
  Objet& lien = proprietaire.liens[s.nom];
  if (!lien) {
    lien = ObjetSimule::creer(espece(s.espece), proprietaire.societe);
    ObjetSimule& sous = *ObjetSimule::de(lien);
    for (const auto& [propriete, champ] : s.champs) {
      (void)sous.ecrireChamp(propriete, proprietaire.champ(champ));
    }
  }
  return lien;
}

void reporter(ObjetSimule& proprietaire, const SousObjetStocke& s) {
  auto it = proprietaire.liens.find(s.nom);
  // A sub-object never read has nothing to copy back. Once read, it prevails: a mapped field then
  // written directly on the owner is overwritten by the sub-object's value at the next Write.
  if (it == proprietaire.liens.end()) {
    return;
  }
  const ObjetSimule& sous = *ObjetSimule::de(it->second);
  for (const auto& [propriete, champ] : s.champs) {
    (void)proprietaire.ecrireChamp(champ, sous.champ(propriete));
  }
}

// The next number of the table, in the key's own type (text or integer).
void numeroter(ObjetSimule& o) {
  const Espece& e = o.espece();
  if (!o.societe || !cleVide(o.champ(e.cle))) {
    return;
  }
  // Keys "3", "012" and "X7" count as 3, 12 and 0, so the next is 13; an empty table gives 1. A
  // Write called through invoquer already holds the company's lock, with other processes' commits
  // read in, so the maximum is current.
  long long dernier = 0;
  for (const nlohmann::json& enregistrement : o.societe->lire(e.table)) {
    const std::string cle = texteDeCle(enregistrement.value(e.cle, nlohmann::json()));
    dernier = std::max(dernier, std::atoll(cle.c_str()));
  }
  // An unwritten key reads as the empty value of its declared type, which tells text from integer.
  const bool texte = o.champ(e.cle).type() == TypeValeur::Texte;
  (void)o.ecrireChamp(e.cle, texte ? Valeur::texte(std::to_string(dernier + 1))
                                   : Valeur::entier(dernier + 1));
}

ObjetSimule* proprietaireDe(const ObjetSimule& fabrique) {
  return ObjetSimule::de(fabrique.parent);
}

// The key of the object the factory was read from.
Valeur cleProprietaire(const ObjetSimule& fabrique) {
  const ObjetSimule* proprietaire = proprietaireDe(fabrique);
  return proprietaire ? proprietaire->champ(proprietaire->espece().cle) : Valeur::texte("");
}

} // namespace

Action actionDe(std::vector<Membre> membres, std::string_view nom) {
  return std::move(actionNommee(membres, nom));
}

std::vector<Membre> enregistrementStocke(Stockage stockage) {
  auto regles = std::make_shared<const Stockage>(std::move(stockage));
  std::vector<Membre> membres = enregistrement();
  for (std::string_view nom : {"Write", "WriteDefault"}) {
    Action& action = actionNommee(membres, nom);
    action = [regles, ecrire = std::move(action)](ObjetSimule& o, Appel appel,
                                                  Arguments args) -> Issue<Valeur> {
      if (appel == Appel::Methode) {
        // The order matters: preparer and verifier see the sub-objects' current values, and
        // numbering waits for the checks, so a refused record draws no number.
        for (const SousObjetStocke& s : regles->sousObjets) {
          reporter(o, s);
        }
        if (regles->preparer) {
          regles->preparer(o);
        }
        if (regles->verifier) {
          if (auto refus = regles->verifier(o)) {
            return *refus;
          }
        }
        if (regles->numerote) {
          numeroter(o);
        }
      }
      return ecrire(o, appel, args);
    };
  }
  // Fills the defaults of a new record: nothing beyond the declared defaults here.
  membres.push_back(
      methode("SetDefault", [](ObjetSimule&, Arguments) -> Issue<Valeur> { return Valeur(); }));
  for (const SousObjetStocke& s : regles->sousObjets) {
    // s refers into the vector that regles owns; capturing regles as well keeps it alive as long
    // as the member.
    membres.push_back(lecture(s.nom, [regles, &s](ObjetSimule& o) -> Issue<Valeur> {
      return Valeur::objet(sousObjet(o, s));
    }));
  }
  return membres;
}

std::vector<Membre> fabriqueRattachee(std::string produite, std::string champProprietaire,
                                      std::vector<Cle> cles) {
  auto voit = [champProprietaire](const ObjetSimule& f, const nlohmann::json& enregistrement) {
    // The owner's key is read at each call, so a factory obtained before the owner was numbered
    // uses the new key afterwards.
    return texteDeCle(enregistrement.value(champProprietaire, nlohmann::json())) ==
           texteDeCle(cleProprietaire(f));
  };
  std::vector<Membre> membres =
      fabrique({.produite = std::move(produite), .cles = std::move(cles), .voit = voit});
  for (std::string_view nom : {"Create", "CreateType"}) {
    Action& creer = actionNommee(membres, nom);
    creer = [champProprietaire, creation = std::move(creer)](ObjetSimule& f, Appel appel,
                                                             Arguments args) -> Issue<Valeur> {
      Issue<Valeur> cree = creation(f, appel, args);
      // A refusal or an answer that is no object passes through unchanged. The key is copied at
      // creation; one the owner gets later is not carried over here.
      if (auto* v = std::get_if<Valeur>(&cree); v != nullptr && v->estObjet()) {
        (void)ObjetSimule::de(v->objet())->ecrireChamp(champProprietaire, cleProprietaire(f));
      }
      return cree;
    };
  }
  return membres;
}

Membre accesFabriqueRattachee(std::string nom, std::string especeFabrique) {
  return lecture(std::move(nom), [especeFabrique](ObjetSimule& proprietaire) -> Issue<Valeur> {
    // Each read makes a new factory, whose parent handle keeps the owner alive; the owner stores
    // no handle back, which would form a cycle.
    auto fabrique = nouvelObjet(especeFabrique, proprietaire.societe);
    if (auto* refus = std::get_if<Refus>(&fabrique)) {
      return *refus;
    }
    Objet objet = std::get<Objet>(std::move(fabrique));
    ObjetSimule::de(objet)->parent = automation::objetLocal(&proprietaire);
    return Valeur::objet(std::move(objet));
  });
}

} // namespace vandrake::simulateur
