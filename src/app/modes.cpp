#include "app/modes.h"

#include <fmt/format.h>

#include "app/automatisation.h"
#include "app/pipeline.h"
#include "app/travailleur.h"
#include "json/json.h"
#include "pending/pending.h"
#include "plateforme/systeme.h"

namespace vandrake::app {
namespace {

// One JSON line on standard output; false, after a message on standard error, when the value
// cannot be serialised or written.
template <typename T> bool imprimer(const T& valeur) {
  Resultat<std::string> texte = json::ecrire(valeur);
  if (!texte) {
    plateforme::ecrireErreur(fmt::format("erreur de sérialisation: {}\n", texte.faute().texte()));
    return false;
  }
  if (Statut ecrit = plateforme::ecrireSortie(*texte + "\n"); !ecrit) {
    signalerSortieImpossible(ecrit.faute());
    return false;
  }
  return true;
}

} // namespace

std::optional<std::vector<model::resultatBalayage>> balayerToutesLesSocietes() {
  const std::string racine = presDuProgramme("dossiers");
  Resultat<std::vector<std::string>> fichiers = pending::Balayer(racine);
  if (!fichiers) {
    plateforme::ecrireErreur(fmt::format("balayage {}: {}\n", racine, fichiers.faute().texte()));
    return std::nullopt;
  }
  std::vector<model::resultatBalayage> resultats;
  for (const std::string& fichier : *fichiers) {
    model::Reponse reponse = traiterFichierPendant(fichier);
    const bool enCours = !reponse.erreurs.empty() && reponse.erreurs.front().code == codeEnCours;
    if (!enCours) { // another process holds it and answers for it
      resultats.push_back({fichier, std::move(reponse)});
    }
  }
  return resultats;
}

int executer(const std::vector<std::string>& arguments) {
  plateforme::fluxStandardBinaires();
  preparerAutomatisation();
  if (!arguments.empty() && arguments.front() == "--worker") {
    return servirTravailleur(plateforme::lireEntree, plateforme::ecrireSortie) ? 0 : 1;
  }
  if (!arguments.empty()) {
    model::Reponse reponse = traiterFichierPendant(arguments.front());
    return imprimer(reponse) && reponse.ok ? 0 : 1;
  }
  std::optional<std::vector<model::resultatBalayage>> resultats = balayerToutesLesSocietes();
  return resultats && imprimer(*resultats) ? 0 : 1;
}

} // namespace vandrake::app
