#include "app/travailleur.h"

#include <fmt/format.h>
#include <string>
#include <utility>

#include "app/connexion_persistante.h"
#include "app/pipeline.h"
#include "app/version.h"
#include "json/json.h"
#include "model/reponse.h"
#include "model/travailleur.h"

namespace vandrake::app {
namespace {

template <typename T> void emettre(const SortieLignes& sortie, const T& valeur) {
  Resultat<std::string> texte = json::ecrire(valeur);
  if (!texte) {
    texte = *json::ecrire(model::Echec("SERIALISATION", texte.faute().texte()));
  }
  sortie(fmt::format("{}{}\n", marqueur, *texte));
}

bool lireDemande(const std::string& ligne, model::demandeTravailleur& demande) {
  return json::lire(ligne, demande) && !demande.fichier.empty();
}

} // namespace

void servirTravailleur(SourceOctets entree, const SortieLignes& sortie) {
  connPersistante().activer();
  emettre(sortie, model::Pret{.pret = true, .version = std::string(Version)});

  LecteurLignes lecteur(std::move(entree));
  while (std::optional<std::string> ligne = lecteur.suivante()) {
    if (ligne->empty()) {
      continue;
    }
    model::demandeTravailleur demande;
    if (!lireDemande(*ligne, demande)) {
      emettre(sortie,
              model::Echec("DEMANDE_INVALIDE", "ligne attendue : {\"fichier\":\"<chemin>\"}"));
      continue;
    }
    emettre(sortie, traiterFichierPendant(demande.fichier));
  }
  fermerConnPersistante();
}

} // namespace vandrake::app
