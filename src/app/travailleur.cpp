/*
 * Serves requests one after another in a single process. servirTravailleur announces itself, then
 * passes the lines from LecteurLignes to repondre, which turns bad input into a failed response or
 * runs the named file, and emettre prints the outcome. The write status drives the loop, so the
 * first failed write ends the service.
 */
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
#include "plateforme/systeme.h"

namespace vandrake::app {
namespace {

template <typename T> Statut emettre(const SortieLignes& sortie, const T& valeur) {
  Resultat<std::string> texte = json::ecrire(valeur);
  if (!texte) {
    // A value that cannot be serialised is replaced by a failure, so the reader still gets a line
    // for its request.
    texte = *json::ecrire(model::Echec("SERIALISATION", texte.faute().texte()));
  }
  return sortie(fmt::format("{}{}\n", marqueur, *texte));
}

// The line's request, or why it is not one: the decoder's reason, as the file mode gives it.
Statut lireDemande(const std::string& ligne, model::demandeTravailleur& demande) {
  if (Statut lue = json::lire(ligne, demande); !lue) {
    return lue;
  }
  if (demande.fichier.empty()) {
    return Faute("clé \"fichier\" absente ou vide");
  }
  return {};
}

ReponseALivrer repondre(const LigneLue& ligne) {
  if (ligne.tropLongue) {
    return ReponseALivrer(
        model::Echec("DEMANDE_INVALIDE",
                     fmt::format("ligne trop longue : {} octets au plus, fin de ligne comprise",
                                 LecteurLignes::tailleMaximale)));
  }
  model::demandeTravailleur demande;
  if (Statut lue = lireDemande(ligne.texte, demande); !lue) {
    return ReponseALivrer(model::Echec(
        "DEMANDE_INVALIDE",
        fmt::format("ligne attendue : {{\"fichier\":\"<chemin>\"}}: {}", lue.faute().texte())));
  }
  return traiterFichierALivrer(demande.fichier);
}

} // namespace

void signalerSortieImpossible(const Faute& cause) {
  plateforme::ecrireErreur(fmt::format("erreur d'écriture de la réponse: {}\n", cause.texte()));
}

bool servirTravailleur(SourceOctets entree, const SortieLignes& sortie) {
  connPersistante().activer();
  Statut ecrit = emettre(sortie, model::Pret{.pret = true, .version = std::string(Version)});

  LecteurLignes lecteur(std::move(entree));
  while (ecrit) {
    std::optional<LigneLue> ligne = lecteur.suivante();
    if (!ligne) {
      break;
    }
    // Empty lines get no answer, but an overlong one does, even if its text is empty.
    if (!ligne->texte.empty() || ligne->tropLongue) {
      ReponseALivrer traitee = repondre(*ligne);
      ecrit = emettre(sortie, traitee.reponse);
      // Marked as delivered only once the answer is written; after a failed write it is not.
      if (ecrit) {
        traitee.livree();
      }
    }
  }
  // Reached however the loop ends, even when the ready line failed.
  fermerConnPersistante();
  if (!ecrit) {
    signalerSortieImpossible(ecrit.faute());
  }
  return ecrit.ok();
}

} // namespace vandrake::app
