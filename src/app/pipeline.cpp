#include "app/pipeline.h"

#include <exception>
#include <fmt/format.h>
#include <new>
#include <optional>
#include <utility>
#include <variant>

#include "app/connexion_persistante.h"
#include "app/methodes.h"
#include "app/version.h"
#include "applog/logger.h"
#include "json/json.h"
#include "pending/pending.h"
#include "pending/reclamation.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "texte/utf8.h"

namespace vandrake::app {
namespace {

void avertir(std::string_view texte) {
  plateforme::ecrireErreur(fmt::format("avertissement: {}\n", texte));
}

// What a path names, before anything is read: a request file, nothing, or a file that is not
// a request (a folder, a device, a file of the company), which is neither logged nor moved.
enum class Sorte { demande, absente, etrangere };

struct Examen {
  Sorte sorte = Sorte::demande;
  std::optional<model::Reponse> refus;
};

Examen examiner(const std::string& fichier, std::string_view chemin) {
  Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(fichier);
  if (!info) {
    return {}; // the read gives the cause
  }
  if (!info->existe) {
    Resultat<std::string> lecture = plateforme::lireFichier(fichier);
    const std::string cause = lecture ? std::string("fichier absent") : lecture.faute().texte();
    return {Sorte::absente,
            model::Echec("FICHIER_INTROUVABLE", fmt::format("lecture {}: {}", chemin, cause))};
  }
  if (!info->ordinaire) {
    return {Sorte::etrangere,
            model::Echec("FICHIER_INTROUVABLE",
                         fmt::format("lecture {}: {}", chemin, plateforme::pasOrdinaire))};
  }
  if (pending::EstProtege(fichier)) {
    return {Sorte::etrangere,
            model::Echec("FICHIER_REFUSE",
                         fmt::format("{} n'est pas une demande (fichier société, fichier réservé "
                                     "du dossier om, identifiants ou clé de protection)",
                                     chemin))};
  }
  if (info->taille > tailleMaximaleDemande) {
    return {Sorte::demande,
            model::Echec("FICHIER_REFUSE",
                         fmt::format("lecture {}: {} octets, au-delà de la limite de {} octets",
                                     chemin, info->taille, tailleMaximaleDemande))};
  }
  return {};
}

// Steps 2 to 4: the resolved request, or the response of an early failure.
std::variant<model::Requete, model::Reponse> preparer(const std::string& fichier,
                                                      std::string_view chemin) {
  Resultat<std::string> contenu = plateforme::lireFichier(fichier);
  if (!contenu) {
    return model::Echec("FICHIER_INTROUVABLE",
                        contenu.entourer(fmt::format("lecture {}", chemin)).texte());
  }
  model::RequeteFichier enveloppe;
  if (Statut decodage = json::lire(*contenu, enveloppe); !decodage) {
    return model::Echec("JSON_INVALIDE", decodage.faute().texte());
  }
  Resultat<model::Connexion> connexion = pending::ResoudreConnexion(plateforme::dossierDe(fichier));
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
  if (const std::optional<Faute>& manquee = log->EcritureManquee()) {
    avertir(fmt::format("log {} incomplet ({})", log->Path(), manquee->texte()));
  }
  return log->Path();
}

// A failure that escaped a step (memory exhausted above all) ends this request only; a
// connection that was in use is not kept.
model::Reponse echecInterrompu(std::string_view code, std::string_view cause) {
  fermerConnPersistante();
  return model::Echec(std::string(code), fmt::format("traitement interrompu : {}", cause));
}

template <typename F> model::Reponse sansException(F&& etape) {
  try {
    return etape();
  } catch (const std::bad_alloc&) {
    return echecInterrompu("MEMOIRE_INSUFFISANTE", "mémoire insuffisante");
  } catch (const std::exception& e) {
    return echecInterrompu("ERREUR_INTERNE", e.what());
  } catch (...) {
    return echecInterrompu("ERREUR_INTERNE", "erreur inconnue");
  }
}

// Steps 10 and 11; `fichier` is moved, `chemin` is how the request named it. Whether the request
// left "om".
bool archiver(const std::string& fichier, std::string_view chemin, const model::Reponse& reponse,
              const std::string& cheminLog) {
  Statut deplacement;
  if (reponse.ok) {
    deplacement = pending::Archiver(fichier);
  } else {
    if (!cheminLog.empty()) {
      if (Statut log = pending::DeplacerLogEnErreur(cheminLog); !log) {
        avertir(
            fmt::format("déplacement du log {} impossible ({})", cheminLog, log.faute().texte()));
      }
    }
    deplacement = pending::ArchiverEnErreur(fichier);
  }
  if (!deplacement) {
    avertir(fmt::format("archivage de {} impossible ({})", chemin, deplacement.faute().texte()));
  }
  return deplacement.ok();
}

model::Reponse enCours(std::string_view chemin) {
  return model::Echec(std::string(codeEnCours),
                      fmt::format("{} est traitée par un autre processus", chemin));
}

model::Reponse reservationImpossible(const Faute& cause) {
  return model::Echec(
      "RESERVATION_IMPOSSIBLE",
      fmt::format("réservation de la demande avant écriture impossible : {}", cause.texte()));
}

// The claim of the request being handled: taken just before its first write, or taken over from
// a run that stopped; `reprise` is then the answer that replaces running it.
struct Reserve {
  std::optional<pending::Reclamation> reclamation;
  std::optional<model::Reponse> reprise;
  bool enCours = false;
};

// A marker left by an earlier run: its recorded answer, or the interrupted run's answer.
Reserve reprendre(const std::string& fichier, std::string_view chemin) {
  Resultat<pending::ExamenReclamation> examen = pending::Reclamation::Examiner(fichier);
  if (!examen) {
    return {.reprise = reservationImpossible(examen.faute())};
  }
  if (examen->etat == pending::EtatReclamation::tenue) {
    return {.enCours = true};
  }
  if (examen->etat == pending::EtatReclamation::libre) {
    return {};
  }
  Reserve r{.reclamation = std::move(examen->reprise)};
  const pending::Marque& marque = r.reclamation->marque();
  if (marque.reponse) {
    avertir(fmt::format("{} : réponse déjà donnée par un traitement précédent, répétée sans "
                        "rappeler SAGE ; nouvel essai d'archivage",
                        chemin));
    r.reprise = *marque.reponse;
  } else {
    r.reprise = model::Echec(std::string(codeInterrompue), std::string(texteInterrompue));
  }
  return r;
}

// The claim taken once the checks pass; a response when the request may not be written.
std::optional<model::Reponse> reserver(Reserve& reserve, const std::string& fichier,
                                       std::string_view chemin) {
  Resultat<std::optional<pending::Reclamation>> prise = pending::Reclamation::Prendre(fichier);
  if (!prise) {
    return reservationImpossible(prise.faute());
  }
  if (!*prise) {
    reserve.enCours = true;
    return enCours(chemin);
  }
  // Handled and archived by another process since it was read.
  Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(fichier);
  if (info && !info->existe) {
    (void)(*prise)->Liberer();
    reserve.enCours = true;
    return enCours(chemin);
  }
  reserve.reclamation = std::move(**prise);
  return std::nullopt;
}

// After the archive move: the marker goes with the request, or keeps its answer when the request
// is still in "om".
void terminer(Reserve& reserve, std::string_view chemin, const model::Reponse& reponse,
              bool archivee) {
  if (!reserve.reclamation) {
    return;
  }
  Statut s = archivee ? reserve.reclamation->Liberer() : reserve.reclamation->Enregistrer(reponse);
  if (!s) {
    avertir(fmt::format("marque de traitement de {} : {}", chemin, s.faute().texte()));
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

model::Reponse traiterFichierPendant(std::string_view chemin, Absence absence) {
  const std::int64_t debut = plateforme::instantMonotone();
  auto duree = [&] { return (plateforme::instantMonotone() - debut) / 1'000'000; };
  // The company, the credentials, the log and the archives are found from the whole path.
  const std::string fichier = plateforme::absolu(chemin);
  Examen examen = examiner(fichier, chemin);
  if (examen.sorte != Sorte::demande) {
    examen.refus->dureeMs = duree();
    if (examen.sorte == Sorte::absente) {
      std::optional<applog::Logger> log;
      if (absence == Absence::journalisee) {
        log = ouvrirLog(fichier, logsDirPour(model::Connexion{}));
      }
      archiver(fichier, chemin, *examen.refus, fermerLog(log, *examen.refus));
    }
    return *std::move(examen.refus);
  }

  Reserve reserve;
  if (!examen.refus) {
    reserve = reprendre(fichier, chemin);
    if (reserve.enCours) {
      model::Reponse reponse = enCours(chemin);
      reponse.dureeMs = duree();
      return reponse;
    }
  }

  std::optional<model::Requete> requete;
  model::Reponse reponse;
  if (examen.refus) {
    reponse = *std::move(examen.refus);
  } else {
    reponse = sansException([&] {
      std::variant<model::Requete, model::Reponse> preparee = preparer(fichier, chemin);
      if (auto* r = std::get_if<model::Requete>(&preparee)) {
        requete = std::move(*r);
        return model::Reponse();
      }
      return std::get<model::Reponse>(std::move(preparee));
    });
  }

  std::optional<applog::Logger> log =
      ouvrirLog(fichier, logsDirPour(requete ? requete->connexion : model::Connexion{}));
  Journal journal = log ? &*log : nullptr;
  if (reserve.reprise) {
    if (reserve.reclamation) {
      const pending::Marque& m = reserve.reclamation->marque();
      logEtape(journal, "Marque d'un traitement précédent (processus {}, début {})", m.processus,
               m.debut);
    }
    reponse = *reserve.reprise;
  } else if (requete) {
    logEtape(journal, "Vandrake {} (build {})", Version, BuildDate);
    const AvantEcriture avant = [&] { return reserver(reserve, fichier, chemin); };
    reponse = sansException([&] { return traiterRequete(*requete, journal, avant); });
  }
  reponse.dureeMs = duree();

  const std::string cheminLog = fermerLog(log, reponse);
  if (reserve.enCours) {
    // Left untouched for the process that holds it.
    if (!cheminLog.empty()) {
      (void)plateforme::supprimerFichier(cheminLog);
    }
    return reponse;
  }
  const bool archivee = archiver(fichier, chemin, reponse, cheminLog);
  terminer(reserve, chemin, reponse, archivee);
  return reponse;
}

model::Reponse traiterRequete(const model::Requete& requete, Journal journal,
                              const AvantEcriture& avantEcriture) {
  logEtape(journal, "Méthode demandée: {}", requete.methode);
  logEtape(journal, "Connexion Sage (mode={})", requete.connexion.mode);
  Resultat<ConnexionPretee> pretee = obtenirConnexion(requete.connexion, journal);
  if (!pretee) {
    return model::Echec("CONNEXION_SAGE", pretee.faute().texte());
  }
  logEtape(journal, pretee->reutilisee ? "Connexion Sage réutilisée (processus persistant)"
                                       : "Connexion Sage établie");
  model::Reponse reponse = aiguiller(*pretee->conn, requete, journal, avantEcriture);
  libererConnexion(reponse, journal);
  return reponse;
}

ResultatVerification verifierFichier(std::string_view chemin) {
  const std::int64_t debut = plateforme::instantMonotone();
  auto duree = [&] { return (plateforme::instantMonotone() - debut) / 1'000'000; };
  const std::string fichier = plateforme::absolu(chemin);
  Examen examen = examiner(fichier, chemin);
  model::Reponse reponse;
  std::vector<std::string> clesInconnues;
  if (examen.refus) {
    reponse = *std::move(examen.refus);
    reponse.dureeMs = duree();
  } else {
    std::optional<applog::Logger> log = ouvrirLog(fichier, presDuProgramme("logs_verifications"));
    Journal journal = log ? &*log : nullptr;
    reponse = sansException([&] {
      std::variant<model::Requete, model::Reponse> preparee = preparer(fichier, chemin);
      auto* requete = std::get_if<model::Requete>(&preparee);
      if (requete == nullptr) {
        return std::get<model::Reponse>(std::move(preparee));
      }
      logEtape(journal, "Vandrake {} (build {}), vérification seule", Version, BuildDate);
      logEtape(journal, "Méthode demandée: {}", requete->methode);
      Resultat<ConnexionPretee> pretee = obtenirConnexion(requete->connexion, journal);
      if (!pretee) {
        return model::Echec("CONNEXION_SAGE", pretee.faute().texte());
      }
      model::Reponse verifiee = aiguillerVerification(*pretee->conn, *requete, journal);
      clesInconnues = clesNonLues(*requete);
      libererConnexion(verifiee, journal);
      return verifiee;
    });
    // Stamped before the result line, which is then the response as it is answered.
    reponse.dureeMs = duree();
    fermerLog(log, reponse);
  }
  return {std::move(reponse), std::move(clesInconnues)};
}

} // namespace vandrake::app
