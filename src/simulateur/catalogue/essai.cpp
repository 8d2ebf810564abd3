// A kind with a property of every automation type, a process and free fields: what the tests
// of the automation helpers need without a company.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur::especes {

std::vector<Espece> essai() {
  std::vector<Membre> membres = enregistrement();
  for (Membre& m : traitement([](ObjetSimule&) { return std::nullopt; })) {
    membres.push_back(std::move(m));
  }
  // Echo gives back its argument; TypeDe names its automation type ("entier32"…).
  membres.push_back(methode("Echo", [](ObjetSimule&, std::span<const Valeur> args) {
    return args.empty() ? Valeur() : args[0];
  }));
  membres.push_back(methode("TypeDe", [](ObjetSimule&, std::span<const Valeur> args) {
    return Valeur::texte(std::string(nomDuType(args.empty() ? TypeValeur::Vide : args[0].type())));
  }));
  return {{.nom = "Essai",
           .champs = {{"Texte", TypeValeur::Texte},
                      {"Booleen", TypeValeur::Booleen},
                      {"Entier8", TypeValeur::Entier8},
                      {"Entier16", TypeValeur::Entier16},
                      {"Entier32", TypeValeur::Entier32},
                      {"Entier64", TypeValeur::Entier64},
                      {"EntierMachine", TypeValeur::EntierMachine},
                      {"NonSigne32", TypeValeur::NonSigne32},
                      {"Flottant32", TypeValeur::Flottant32},
                      {"Flottant64", TypeValeur::Flottant64},
                      {"Date", TypeValeur::Date},
                      {"Objet", TypeValeur::Dispatch}},
           .membres = std::move(membres),
           .champsLibres = {{"Note", typesLibres::texte, 10},
                            {"Montant", typesLibres::nombre},
                            {"Echeance", typesLibres::date}},
           // Nouveau(n): a new Essai on the same company, whose Entier32 is n.
           .acces = {{"Essai", "Nouveau", Appel::Methode, "Entier32"}}}};
}

} // namespace vandrake::simulateur::especes
