// Every kind of the stand-in. A new kind is one file of catalogue/ and one line here.
#include <algorithm>
#include <cassert>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"

namespace vandrake::simulateur {
namespace {

using Declaration = std::vector<Espece> (*)();

constexpr Declaration declarations[] = {
    especes::communes,       especes::applications,  especes::comptesGeneraux,
    especes::essai,          especes::controle,      especes::tiers,
    especes::tiersRattaches, especes::journaux,      especes::analytique,
    especes::reglements,     especes::ecritures,     especes::collaborateurs,
    especes::articles,       especes::depots,        especes::documents,
    especes::lignesDocument, especes::nomenclatures, especes::tarifs,
};

Espece& parNom(std::vector<Espece>& especes, std::string_view nom) {
  auto it = std::find_if(especes.begin(), especes.end(),
                         [&](const Espece& e) { return memeNom(e.nom, nom); });
  assert(it != especes.end());
  return *it;
}

// Every kind, with the members that give access to the others added to their sources.
std::vector<Espece> assembler() {
  std::vector<Espece> especes;
  for (Declaration declarer : declarations) {
    for (Espece& e : declarer()) {
      especes.push_back(std::move(e));
    }
  }
  for (std::size_t i = 0; i < especes.size(); ++i) {
    for (const Acces& a : especes[i].acces) {
      parNom(especes, a.espece).membres.push_back(acces(a, especes[i].nom));
    }
  }
  return especes;
}

const std::vector<Espece>& catalogue() {
  static const std::vector<Espece> tout = assembler();
  return tout;
}

} // namespace

const Espece* trouverEspece(std::string_view nom) {
  for (const Espece& e : catalogue()) {
    if (memeNom(e.nom, nom)) {
      return &e;
    }
  }
  return nullptr;
}

const Espece& espece(std::string_view nom) {
  const Espece* e = trouverEspece(nom);
  assert(e != nullptr);
  return *e;
}

} // namespace vandrake::simulateur
