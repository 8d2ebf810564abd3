// The errors of pre-write checks, gathered in the order the checks run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/reponse.h"
#include "texte/resultat.h"

namespace vandrake::validate {

//   return Controles()
//       .si(d.nom.empty(), "NOM_MANQUANT", "Le nom est obligatoire.")
//       .si(d.taille <= 0, "TAILLE_INVALIDE", "La taille doit être strictement positive.")
//       .erreurs();
class Controles {
public:
  // Adds the error when the condition holds; every check runs.
  Controles& si(bool condition, std::string_view code, std::string message);
  Controles& ajouter(std::string_view code, std::string message);
  // Every error of another check, in its order.
  Controles& ajouter(const std::vector<model::Erreur>& erreurs);

  // The answer of an existence lookup: its failure as `codeSage` with the lookup's text, an
  // absent record as `codeInconnu` with `message`. True when the record exists.
  bool existe(const Resultat<bool>& reponse, std::string_view codeSage,
              std::string_view codeInconnu, std::string message);

  bool vide() const { return erreurs_.empty(); }
  const std::vector<model::Erreur>& erreurs() const { return erreurs_; }

private:
  std::vector<model::Erreur> erreurs_;
};

} // namespace vandrake::validate
