/*
 * Answers automation calls on an object from the tables of its kind, where fields and members
 * share one run of identifiers. A caller turns a name into an identifier with identifiant and
 * passes it to invoquer, which asks the company's fault rules first, then runs a member's action
 * or reads or writes a stored field. The object counts its own references and deletes itself at
 * the last release, so it is held through an Objet handle.
 */
#include "simulateur/objet_simule.h"

#include "simulateur/societe.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur {
namespace {

using automation::codes::membreAbsent;
using automation::codes::nombreArguments;
using automation::codes::nomInconnu;
using automation::codes::typeIncompatible;

// The members that commit: each runs under the company's lock, on its committed state.
bool valide(std::string_view membre) {
  for (std::string_view m : {"Write", "WriteDefault", "Remove", "Process", "CreateInfoLibre"}) {
    if (memeNom(m, membre)) {
      return true;
    }
  }
  return false;
}

// A Refus rule is not a failed call: it answers false and leaves its errors on the object, while
// Echec returns the failure itself. A Reponse rule on a property write gives an empty value, and
// what was written is not stored.
Issue<Valeur> effet(const Regle& regle, ObjetSimule& objet, Appel appel) {
  switch (regle.effet) {
  case Regle::Effet::Echec:
    return regle.echec;
  case Regle::Effet::Refus:
    objet.erreurs = regle.erreurs;
    return Valeur::booleen(false);
  case Regle::Effet::Reponse:
    break;
  }
  return appel == Appel::Ecriture ? Valeur() : regle.reponse;
}

} // namespace

ObjetSimule::ObjetSimule(const Espece& espece, std::shared_ptr<Societe> s)
    : societe(std::move(s)), espece_(espece) {}

Objet ObjetSimule::creer(const Espece& espece, std::shared_ptr<Societe> societe) {
  return automation::objetLocal(new ObjetSimule(espece, std::move(societe)));
}

ObjetSimule* ObjetSimule::de(const Objet& objet) {
  return dynamic_cast<ObjetSimule*>(automation::versLocal(objet));
}

void ObjetSimule::ajouterReference() {
  ++references_;
  ++espece_.vivants;
}

// The kind's count drops before the delete, since espece_ is reached through this object.
void ObjetSimule::libererReference() {
  --espece_.vivants;
  if (--references_ == 0) {
    delete this;
  }
}

Issue<std::int32_t> ObjetSimule::identifiant(std::string_view nom) {
  const auto it = espece_.identifiants.find(nom);
  if (it == espece_.identifiants.end()) {
    return Refus{nomInconnu, ""};
  }
  return it->second;
}

Issue<Valeur> ObjetSimule::invoquer(std::int32_t id, Appel appel,
                                    std::span<const Valeur> arguments) {
  // With 3 fields and 2 members, identifiers 0 to 2 are fields, 3 and 4 are members (4 runs
  // membres[1]), and 5 is refused.
  const auto nbChamps = static_cast<std::int32_t>(espece_.champs.size());
  const auto nbMembres = static_cast<std::int32_t>(espece_.membres.size());
  if (id < 0 || id >= nbChamps + nbMembres) {
    return Refus{membreAbsent, ""};
  }
  const std::string& nom =
      id < nbChamps ? espece_.champs[id].nom : espece_.membres[id - nbChamps].nom;
  // Keeps this object alive through the call, whatever the member releases.
  Objet garde = automation::objetLocal(this);
  // A matching rule ends the call here, before the lock is taken or a field changes.
  if (const Regle* regle = appliquer(societe ? &societe->regles() : nullptr, espece_.nom, nom)) {
    return effet(*regle, *this, appel);
  }
  if (id >= nbChamps) {
    // Section keeps a plain reference to the company, so this pointer must be declared before it:
    // the lock is then released on a live company even when the action resets societe.
    const std::shared_ptr<Societe> tenue = societe; // outlives the section
    std::optional<Societe::Section> section;
    if (tenue && appel == Appel::Methode && valide(nom)) {
      section.emplace(*tenue);
      if (section->echec()) {
        return *section->echec();
      }
    }
    return espece_.membres[id - nbChamps].action(*this, appel, arguments);
  }
  const auto position = static_cast<std::size_t>(id);
  if (appel == Appel::Lecture && arguments.empty()) {
    return champ(position);
  }
  if (appel == Appel::Ecriture && arguments.size() == 1) {
    if (auto refus = ecrireChamp(position, arguments[0])) {
      return *refus;
    }
    return Valeur();
  }
  // Reached by a field called as a method, read with arguments, or written with other than one
  // argument.
  return Refus{appel == Appel::Methode ? membreAbsent : nombreArguments, ""};
}

Issue<std::vector<Valeur>> ObjetSimule::elements() {
  Objet garde = automation::objetLocal(this);
  const Regle* regle =
      appliquer(societe ? &societe->regles() : nullptr, espece_.nom, membreEnumeration);
  // Only an Echec rule changes an enumeration; with another effect the contents are still
  // returned.
  if (regle != nullptr && regle->effet == Regle::Effet::Echec) {
    return regle->echec;
  }
  return contenu;
}

std::optional<std::size_t> ObjetSimule::positionChamp(std::string_view nom) const {
  // Fields come first among the identifiers.
  const auto it = espece_.identifiants.find(nom);
  if (it == espece_.identifiants.end() ||
      static_cast<std::size_t>(it->second) >= espece_.champs.size()) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(it->second);
}

Valeur ObjetSimule::champ(std::string_view nom) const {
  const std::optional<std::size_t> i = positionChamp(nom);
  return i ? champ(*i) : Valeur();
}

Valeur ObjetSimule::champ(std::size_t i) const {
  // valeurs_ is empty until the first write, hence the size test first.
  return i < valeurs_.size() && valeurs_[i] ? *valeurs_[i]
                                            : valeurParDefaut(espece_.champs[i].type);
}

std::optional<Refus> ObjetSimule::ecrireChamp(std::string_view nom, const Valeur& valeur) {
  const std::optional<std::size_t> i = positionChamp(nom);
  return i ? ecrireChamp(*i, valeur) : Refus{membreAbsent, ""};
}

std::optional<Refus> ObjetSimule::ecrireChamp(std::size_t i, const Valeur& valeur) {
  // Converted before anything is stored, so a refused value leaves the old one in place.
  std::optional<Valeur> converti = convertir(valeur, espece_.champs[i].type);
  if (!converti) {
    return Refus{typeIncompatible, ""};
  }
  valeurs_.resize(espece_.champs.size());
  valeurs_[i] = std::move(*converti);
  return std::nullopt;
}

} // namespace vandrake::simulateur
