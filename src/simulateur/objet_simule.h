// The one implementation of every stand-in object: its kind says what it answers.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulateur/definitions.h"
#include "simulateur/fautes.h"

namespace vandrake::simulateur {

class Societe;

class ObjetSimule final : public automation::ObjetLocal {
public:
  // A new object of the kind; the handle holds its only reference.
  static Objet creer(const Espece& espece, std::shared_ptr<Societe> societe = nullptr);
  // The stand-in object behind a handle, or null.
  static ObjetSimule* de(const Objet& objet);

  void ajouterReference() override;
  void libererReference() override;
  Issue<std::int32_t> identifiant(std::string_view nom) override;
  const void* classe() const override { return &espece_; }
  Issue<Valeur> invoquer(std::int32_t id, Appel appel, std::span<const Valeur> arguments) override;
  Issue<std::vector<Valeur>> elements() override;

  const Espece& espece() const { return espece_; }

  // Stored properties: the value written last, or the empty value of the declared type.
  Valeur champ(std::string_view nom) const;
  // The value of the field at that position once one is written, else null.
  const Valeur* ecrite(std::size_t position) const {
    return position < valeurs_.size() && valeurs_[position] ? &*valeurs_[position] : nullptr;
  }
  std::optional<Refus> ecrireChamp(std::string_view nom, const Valeur& valeur);

  std::shared_ptr<Societe> societe;     // the open company this object works on, if any
  std::map<std::string, Objet> liens;   // sub-objects, made on first read (Loggable…)
  std::map<std::string, Valeur> libres; // free-field values, by declared name
  std::vector<Valeur> contenu;          // what a collection holds
  std::vector<ErreurSage> erreurs;      // the Errors that a refusing rule set
  Objet parent;                         // the owner of a collection, a factory's application…
  bool persiste = false;                // stored by Write, or read from a table

private:
  ObjetSimule(const Espece& espece, std::shared_ptr<Societe> societe);
  ~ObjetSimule() override = default;

  // The position of a declared field among the kind's fields.
  std::optional<std::size_t> positionChamp(std::string_view nom) const;
  Valeur champ(std::size_t position) const;
  std::optional<Refus> ecrireChamp(std::size_t position, const Valeur& valeur);

  const Espece& espece_;
  std::vector<std::optional<Valeur>> valeurs_; // by field, once one is written
  int references_ = 0;
};

// Live references per kind (the control object left out).
std::map<std::string, int> referencesVivantes();

} // namespace vandrake::simulateur
