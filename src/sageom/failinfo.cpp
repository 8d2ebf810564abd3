// Sage's own error lists turned into response errors.
#include "sageom/helpers.h"
#include "texte/format.h"

namespace vandrake::sageom {

// Walks the Errors collection of a Sage object by its Item index, which starts at 1. It never
// reports a failure of its own: a missing collection or an unreadable Count gives an empty list,
// so callers cannot tell that apart from an object without errors.
std::vector<model::Erreur> CollectErrors(const Objet& objet) {
  std::vector<model::Erreur> erreurs;
  Resultat<Objet> collection = GetPropDispatch(objet, "Errors");
  if (!collection || !*collection) {
    return erreurs;
  }
  Resultat<std::int64_t> nombre = GetPropInt(*collection, "Count");
  if (!nombre) {
    return erreurs;
  }
  for (std::int64_t i = 1; i <= *nombre; ++i) {
    Resultat<Objet> item = GetPropDispatch(*collection, "Item", {i});
    // An entry that cannot be read is skipped, so the list may be shorter than Count.
    if (!item || !*item) {
      continue;
    }
    Resultat<std::int64_t> code = GetPropInt(*item, "ErrorCode");
    Resultat<std::string> texte = GetPropString(*item, "Text");
    // An unreadable code becomes 0 and an unreadable text an empty string; the entry is kept
    // either way.
    erreurs.push_back({texte::entier(code ? *code : 0), texte ? *texte : std::string()});
  }
  return erreurs;
}

Traitable CheckCanProcess(const Objet& process) {
  Resultat<bool> possible = GetPropBool(process, "CanProcess");
  // Not being able to read CanProcess counts as a refusal, with the fault's own text as the
  // reason.
  if (!possible) {
    return {false, {{"SAGE_CANPROCESS", possible.faute().texte()}}};
  }
  if (*possible) {
    return {true, {}};
  }
  std::vector<model::Erreur> erreurs = CollectErrors(process);
  // CollectErrors can come back empty, and a refusal must still give the caller a reason, so a
  // general one is added.
  if (erreurs.empty()) {
    erreurs.push_back({"SAGE_CANPROCESS", "CanProcess a renvoyé false sans détail d'erreur"});
  }
  return {false, std::move(erreurs)};
}

// Turns the check into what a sequence expects: nothing means go on, a response means stop with
// these errors.
std::optional<model::Reponse> refusDuTraitement(const Objet& process) {
  Traitable traitable = CheckCanProcess(process);
  if (traitable.possible) {
    return std::nullopt;
  }
  model::Reponse refus;
  refus.erreurs = std::move(traitable.erreurs);
  return refus;
}

} // namespace vandrake::sageom
