// Analytic plans, found by label, and their sections, found by number within a plan. A section
// is stored with its plan's number; SetDefault sets its filing label (CA_Classement) to its
// label, which shows whether and when it was called.
#include <fmt/format.h>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"

namespace vandrake::simulateur::especes {
namespace {

using Arguments = std::span<const Valeur>;

// The stored field that identifies a section: its plan's number and its own, joined.
constexpr const char* champCle = "CA_Cle";

std::string cle(std::int64_t plan, std::string_view numero) {
  return fmt::format("{}:{}", plan, numero);
}

std::int64_t numeroPlan(const ObjetSimule& plan) {
  Valeur v = plan.champ("N_Analytique");
  return v.estEntierSigne() ? v.entier() : 0;
}

// Write and WriteDefault: the section takes its plan's number, then is stored by its key.
Membre ecriture(std::string nom) {
  return methode(nom,
                 [nom, stocker = actionNommee(enregistrement(), nom)](
                     ObjetSimule& section, Arguments args) -> Issue<Valeur> {
                   Valeur lien = section.champ("Analytique");
                   ObjetSimule* plan = lien.estObjet() ? ObjetSimule::de(lien.objet()) : nullptr;
                   if (plan == nullptr) {
                     return refusSage("Le plan analytique de la section doit être renseigné.");
                   }
                   Valeur numero = section.champ("CA_Num");
                   if (numero.type() != TypeValeur::Texte || numero.texte().empty()) {
                     return refusSage("Le numéro de section doit être renseigné.");
                   }
                   (void)section.ecrireChamp("N_Analytique", Valeur::entier(numeroPlan(*plan)));
                   (void)section.ecrireChamp(champCle,
                                             Valeur::texte(cle(numeroPlan(*plan), numero.texte())));
                   return stocker(section, Appel::Methode, args);
                 });
}

Issue<Valeur> parDefaut(ObjetSimule& section, Arguments) {
  (void)section.ecrireChamp("CA_Classement", section.champ("CA_Intitule"));
  return Valeur();
}

// ExistNumero and ReadNumero (plan object, section number): the one-key lookups, on the key.
std::optional<std::string> cleDes(Arguments args) {
  ObjetSimule* plan =
      args.size() == 2 && args[0].estObjet() ? ObjetSimule::de(args[0].objet()) : nullptr;
  if (plan == nullptr || args[1].type() != TypeValeur::Texte) {
    return std::nullopt;
  }
  return cle(numeroPlan(*plan), args[1].texte());
}

std::vector<Membre> membresSection() {
  std::vector<Membre> membres = {ecriture("Write"), ecriture("WriteDefault"),
                                 methode("SetDefault", parDefaut)};
  for (Membre& m : enregistrement()) {
    membres.push_back(std::move(m));
  }
  return membres;
}

std::vector<Membre> membresFabriqueSections() {
  std::vector<Membre> generiques = fabrique("CompteA", {{"Cle", champCle}});
  std::vector<Membre> membres = {
      rechercheComposee("ExistNumero", generiques, "ExistCle", cleDes),
      rechercheComposee("ReadNumero", generiques, "ReadCle", cleDes),
  };
  membres.insert(membres.end(), generiques.begin(), generiques.end());
  return membres;
}

} // namespace

std::vector<Espece> analytique() {
  return {
      {.nom = "Analytique",
       .champs = {{"N_Analytique", TypeValeur::Entier32}, {"A_Intitule", TypeValeur::Texte}},
       .membres = enregistrement(),
       .table = "compta.plansAnalytiques",
       .cle = "A_Intitule"},
      {.nom = "FactoryAnalytique",
       .membres = fabrique("Analytique", {{"Intitule", "A_Intitule"}}),
       .acces = {{"ApplicationCompta", "FactoryAnalytique"}}},
      {.nom = "CompteA",
       .champs = {{"CA_Num", TypeValeur::Texte},
                  {"CA_Intitule", TypeValeur::Texte},
                  {"CA_Classement", TypeValeur::Texte},
                  {"CA_DateDebutAffaire", TypeValeur::Date},
                  {"CA_DateFinAffaire", TypeValeur::Date},
                  {"N_Analytique", TypeValeur::Entier32},
                  {"Analytique", TypeValeur::Dispatch},
                  {champCle, TypeValeur::Texte}},
       .membres = membresSection(),
       .table = "compta.sectionsAnalytiques",
       .cle = champCle},
      {.nom = "FactoryCompteA",
       .membres = membresFabriqueSections(),
       .acces = {{"ApplicationCompta", "FactoryCompteA"}}},
  };
}

} // namespace vandrake::simulateur::especes
