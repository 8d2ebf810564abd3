// Every kind of the stand-in. A new kind is one file of catalogue/ and one line here.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <map>
#include <optional>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/fautes.h"
#include "simulateur/objet_simule.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur {
namespace {

using Declaration = std::vector<Espece> (*)();

constexpr Declaration declarations[] = {
    especes::communes,       especes::applications,  especes::comptesGeneraux,
    especes::essai,          especes::controle,      especes::tiers,
    especes::tiersRattaches, especes::journaux,      especes::analytique,
    especes::reglements,     especes::ecritures,     especes::collaborateurs,
    especes::articles,       especes::depots,        especes::documents,
    especes::lignesDocument, especes::echeances,     especes::acomptes,
    especes::fabrication,    especes::traitements,   especes::transformations,
    especes::transferts,     especes::nomenclatures, especes::tarifs,
};

Espece& parNom(std::vector<Espece>& especes, std::string_view nom) {
  auto it = std::find_if(especes.begin(), especes.end(),
                         [&](const Espece& e) { return memeNom(e.nom, nom); });
  assert(it != especes.end());
  return *it;
}

// An access limited to some values of the first argument: those calls make its kind, the others
// go to what the member did before (refused when there was nothing).
Action selonArgument(std::vector<std::int64_t> valeurs, Action propre,
                     std::optional<Action> autre) {
  return [valeurs = std::move(valeurs), propre = std::move(propre), autre = std::move(autre)](
             ObjetSimule& o, Appel appel, std::span<const Valeur> args) -> Issue<Valeur> {
    const std::optional<std::int64_t> n = args.empty() ? std::nullopt : entierDe(args[0]);
    if (n && std::find(valeurs.begin(), valeurs.end(), *n) != valeurs.end()) {
      return propre(o, appel, args);
    }
    if (autre) {
      return (*autre)(o, appel, args);
    }
    return refusSage("Argument non pris en charge.");
  };
}

void ajouterAcces(std::vector<Espece>& especes, const Acces& a, const std::string& produite) {
  std::vector<Membre>& membres = parNom(especes, a.espece).membres;
  Membre membre = acces(a, produite);
  if (a.seulementPour.empty()) {
    membres.push_back(std::move(membre));
    return;
  }
  auto existant = std::find_if(membres.begin(), membres.end(),
                               [&](const Membre& m) { return memeNom(m.nom, membre.nom); });
  if (existant == membres.end()) {
    membre.action = selonArgument(a.seulementPour, std::move(membre.action), std::nullopt);
    membres.push_back(std::move(membre));
  } else {
    existant->action =
        selonArgument(a.seulementPour, std::move(membre.action), std::move(existant->action));
  }
}

// Every kind, with the members that give access to the others added to their sources; the
// accesses limited to some arguments come last, over the others.
std::vector<Espece> assembler() {
  std::vector<Espece> especes;
  for (Declaration declarer : declarations) {
    for (Espece& e : declarer()) {
      especes.push_back(std::move(e));
    }
  }
  for (bool limites : {false, true}) {
    for (std::size_t i = 0; i < especes.size(); ++i) {
      for (const Acces& a : especes[i].acces) {
        if (a.seulementPour.empty() != limites) {
          ajouterAcces(especes, a, especes[i].nom);
        }
      }
    }
  }
  for (Espece& e : especes) {
    indexer(e);
  }
  return especes;
}

// Every kind by its name, the first of a name kept. Never destroyed: the kinds outlive any object
// released at the end of the process.
struct Catalogue {
  std::vector<Espece> especes = assembler();
  std::unordered_map<std::string, const Espece*, HachageNom, EgalNom> parNom;

  Catalogue() {
    for (const Espece& e : especes) {
      parNom.try_emplace(e.nom, &e);
    }
  }
};

const Catalogue& catalogue() {
  static const Catalogue* tout = new Catalogue();
  return *tout;
}

} // namespace

// The kinds found are kept by the caller's name, as COM clients keep identifiers: a slot is found
// by the address of the name and holds its bytes, so that a buffer reused for another name is
// looked up again.
const Espece* trouverEspece(std::string_view nom) {
  struct Place {
    const char* adresse = nullptr;
    std::string nom;
    const Espece* espece = nullptr;
  };
  thread_local std::array<Place, 64> places;
  Place& place =
      places[(reinterpret_cast<std::uintptr_t>(nom.data()) >> 3 ^ nom.size()) % places.size()];
  if (place.adresse == nom.data() && place.nom == nom) {
    return place.espece;
  }
  const auto it = catalogue().parNom.find(nom);
  const Espece* espece = it == catalogue().parNom.end() ? nullptr : it->second;
  place = {nom.data(), std::string(nom), espece};
  return espece;
}

std::map<std::string, int> referencesVivantes() {
  std::map<std::string, int> vivantes;
  for (const Espece& e : catalogue().especes) {
    if (e.vivants != 0 && e.nom != especeControle) {
      vivantes[e.nom] += e.vivants;
    }
  }
  return vivantes;
}

const Espece& espece(std::string_view nom) {
  const Espece* e = trouverEspece(nom);
  assert(e != nullptr);
  return *e;
}

} // namespace vandrake::simulateur
