#include "app/pipeline.h"

#include <fmt/format.h>
#include <optional>
#include <utility>
#include <variant>

#include "app/connexion_persistante.h"
#include "app/methodes.h"
#include "app/version.h"
#include "applog/logger.h"
#include "json/json.h"
#include "pending/pending.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "texte/utf8.h"

namespace vandrake::app {
namespace {

void avertir(std::string_view texte) {
  plateforme::ecrireErreur(fmt::format("avertissement: {}\n", texte));
}

// Steps 2 to 4: the resolved request, or the response of an early failure.
std::variant<model::Requete, model::Reponse> preparer(std::string_view chemin) {
  Resultat<std::string> contenu = plateforme::lireFichier(chemin);
  if (!contenu) {
    return model::Echec("FICHIER_INTROUVABLE",
                        contenu.entourer(fmt::format("lecture {}", chemin)).texte());
  }
  model::RequeteFichier enveloppe;
  if (Statut decodage = json::lire(*contenu, enveloppe); !decodage) {
    return model::Echec("JSON_INVALIDE", decodage.faute().texte());
  }
  Resultat<model::Connexion> connexion = pending::ResoudreConnexion(plateforme::dossierDe(chemin));
  if (!connexion) {
    return model::Echec("CONNEXION_INCONNUE", connexion.faute().texte());
  }
  return model::Requete{std::move(*connexion), std::move(enveloppe.methode),
                        std::move(enveloppe.data)};
}

std::optional<applog::Logger> ouvrirLog(std::string_view chemin, const std::string& dossier) {
  Resultat<applog::Logger> log = applog::Logger::New(chemin, dossier);
  if (!log) {
    avertir(fmt::format("log désactivé ({})", log.faute().texte()));
    return std::nullopt;
  }
  return std::move(*log);
}

// Step 9: the result line; answers the path of the closed log, empty without a log.
std::string fermerLog(std::optional<applog::Logger>& log, const model::Reponse& reponse) {
  if (!log) {
    return std::string();
  }
  log->Resultat(reponse);
  log->Close();
  return log->Path();
}

// Steps 10 and 11.
void archiver(std::string_view chemin, const model::Reponse& reponse,
              const std::string& cheminLog) {
  Statut deplacement;
  if (reponse.ok) {
    deplacement = pending::Archiver(chemin);
  } else {
    if (!cheminLog.empty()) {
      if (Statut log = pending::DeplacerLogEnErreur(cheminLog); !log) {
        avertir(
            fmt::format("déplacement du log {} impossible ({})", cheminLog, log.faute().texte()));
      }
    }
    deplacement = pending::ArchiverEnErreur(chemin);
  }
  if (!deplacement) {
    avertir(fmt::format("archivage de {} impossible ({})", chemin, deplacement.faute().texte()));
  }
}

} // namespace

std::string presDuProgramme(std::string_view nom) {
  Resultat<std::string> dossier = plateforme::dossierExecutable();
  return dossier ? plateforme::joindre(*dossier, nom) : std::string(nom);
}

std::string logsDirPour(const model::Connexion& connexion) {
  if (connexion.mode == "mae" && !texte::rogner(connexion.mae).empty()) {
    return plateforme::joindre(plateforme::dossierDe(connexion.mae), "logs");
  }
  return presDuProgramme("logs");
}

model::Reponse traiterFichierPendant(std::string_view chemin) {
  const std::int64_t debut = plateforme::instantMonotone();
  std::variant<model::Requete, model::Reponse> preparee = preparer(chemin);
  const model::Requete* requete = std::get_if<model::Requete>(&preparee);

  std::optional<applog::Logger> log =
      ouvrirLog(chemin, logsDirPour(requete ? requete->connexion : model::Connexion{}));
  Journal journal = log ? &*log : nullptr;

  model::Reponse reponse;
  if (requete) {
    logEtape(journal, "Vandrake {} (build {})", Version, BuildDate);
    reponse = traiterRequete(*requete, journal);
  } else {
    reponse = std::get<model::Reponse>(std::move(preparee));
  }
  reponse.dureeMs = (plateforme::instantMonotone() - debut) / 1'000'000;

  const std::string cheminLog = fermerLog(log, reponse);
  archiver(chemin, reponse, cheminLog);
  return reponse;
}

model::Reponse traiterRequete(const model::Requete& requete, Journal journal) {
  logEtape(journal, "Méthode demandée: {}", requete.methode);
  logEtape(journal, "Connexion Sage (mode={})", requete.connexion.mode);
  Resultat<ConnexionPretee> pretee = obtenirConnexion(requete.connexion, journal);
  if (!pretee) {
    return model::Echec("CONNEXION_SAGE", pretee.faute().texte());
  }
  logEtape(journal, pretee->reutilisee ? "Connexion Sage réutilisée (processus persistant)"
                                       : "Connexion Sage établie");
  model::Reponse reponse = aiguiller(*pretee->conn, requete, journal);
  libererConnexion(reponse, journal);
  return reponse;
}

} // namespace vandrake::app
