// Collaborators and their factory. A collaborator is known by its name and first name; its staff
// number may change, but no two collaborators share one.

#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"

namespace vandrake::simulateur::especes {
namespace {

using Arguments = std::span<const Valeur>;

constexpr const char* table = "compta.collaborateurs";
// The stored field that holds the identity, name and first name joined.
constexpr const char* champIdentite = "CO_Identite";

std::string texteDe(const ObjetSimule& o, std::string_view champ) {
  Valeur v = o.champ(champ);
  return v.type() == TypeValeur::Texte ? v.texte() : std::string();
}

std::string identite(std::string_view nom, std::string_view prenom) {
  return std::string(nom) + '\x1f' + std::string(prenom);
}

// Write: the identity is taken from the fields, and the staff number must be free.
Membre ecriture(std::string nom) {
  return methode(
      nom,
      [nom, stocker = actionNommee(enregistrement(), nom)](ObjetSimule& o,
                                                           Arguments args) -> Issue<Valeur> {
        const std::string soi = identite(texteDe(o, "Nom"), texteDe(o, "Prenom"));
        (void)o.ecrireChamp(champIdentite, Valeur::texte(soi));
        const std::string matricule = texteDe(o, "Matricule");
        if (o.societe && !matricule.empty()) {
          const Table& enregistrements = o.societe->lire(table);
          for (std::size_t p : o.societe->positions(table, "Matricule", matricule)) {
            const nlohmann::json& autre = enregistrements[p];
            if (autre["Matricule"].is_string() && autre.value(champIdentite, "") != soi) {
              return refusSage("Le matricule " + matricule + " est déjà attribué.");
            }
          }
        }
        return stocker(o, Appel::Methode, args);
      });
}

// ExistNomPrenom and ReadNomPrenom (name, first name): the one-key lookups, on the identity.
std::optional<std::string> identiteDes(Arguments args) {
  if (args.size() != 2 || args[0].type() != TypeValeur::Texte ||
      args[1].type() != TypeValeur::Texte) {
    return std::nullopt;
  }
  return identite(args[0].texte(), args[1].texte());
}

std::vector<Membre> membresFabrique() {
  std::vector<Membre> generiques = fabrique("Collaborateur", {{"Identite", champIdentite}});
  std::vector<Membre> membres = {
      rechercheComposee("ExistNomPrenom", generiques, "ExistIdentite", identiteDes),
      rechercheComposee("ReadNomPrenom", generiques, "ReadIdentite", identiteDes),
  };
  membres.insert(membres.end(), generiques.begin(), generiques.end());
  return membres;
}

} // namespace

std::vector<Espece> collaborateurs() {
  std::vector<Membre> membres = {
      ecriture("Write"),
      ecriture("WriteDefault"),
      methode("SetDefault", [](ObjetSimule&, Arguments) -> Issue<Valeur> { return Valeur(); }),
  };
  for (Membre& m : enregistrement()) {
    membres.push_back(std::move(m));
  }
  return {
      {.nom = "Collaborateur",
       .champs = {{"Matricule", TypeValeur::Texte},
                  {"Nom", TypeValeur::Texte},
                  {"Prenom", TypeValeur::Texte},
                  {"Fonction", TypeValeur::Texte},
                  {"Service", TypeValeur::Texte},
                  {"Vendeur", TypeValeur::Booleen},
                  {"Acheteur", TypeValeur::Booleen},
                  {champIdentite, TypeValeur::Texte}},
       .membres = std::move(membres),
       .table = table,
       .cle = champIdentite},
      {.nom = "FactoryCollaborateur",
       .membres = membresFabrique(),
       .acces = {{"ApplicationCompta", "FactoryCollaborateur"}}},
  };
}

} // namespace vandrake::simulateur::especes
