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
#include "pending/cles.h"
#include "pending/etat.h"
#include "pending/pending.h"
#include "pending/reclamation.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "texte/format.h"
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
  if (pending::EstProtege(fichier, info->taille)) {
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

// The idempotency key of an envelope; empty without one.
Resultat<std::string> lireCle(const std::optional<json::Valeur>& cle) {
  if (!cle) {
    return std::string();
  }
  if (cle->sorte != json::Valeur::Sorte::texte) {
    return faute("cle : un texte de 1 à {} octets est attendu", pending::tailleMaximaleCle);
  }
  if (cle->texte.empty() || cle->texte.size() > pending::tailleMaximaleCle) {
    return faute("cle : {} octets, un texte de 1 à {} octets est attendu", cle->texte.size(),
                 pending::tailleMaximaleCle);
  }
  return cle->texte;
}

// The binding of `data` for the method that the envelope names before it: the last "methode"
// read so far, matched as the envelope's reader matches its keys. A "methode" after `data`
// that names another record leaves the binding aside, and `data` is read from its text.
std::shared_ptr<json::detail::Liaison> liaisonDeData(std::string_view, const json::Valeur& racine) {
  static constexpr auto cles = json::detail::clesDe<model::RequeteFichier>();
  const std::size_t champMethode = json::detail::trouverCle(cles.data(), cles.size(), "methode");
  const json::Valeur* methode = nullptr;
  for (const json::Membre& m : racine.membres) {
    if (json::detail::trouverCle(cles.data(), cles.size(), m.cle) == champMethode) {
      methode = &m.valeur;
    }
  }
  if (methode == nullptr || methode->sorte != json::Valeur::Sorte::texte) {
    return nullptr;
  }
  return liaisonPour(methode->texte);
}

// Steps 2 to 4: the resolved request, or the response of an early failure. The file stays open
// in `demande` from its read, for its move.
std::variant<model::Requete, model::Reponse>
preparer(const std::string& fichier, std::string_view chemin,
         std::optional<plateforme::FichierADeplacer>& demande) {
  Resultat<plateforme::FichierADeplacer> ouvert = plateforme::FichierADeplacer::ouvrir(fichier);
  Resultat<std::string> contenu = ouvert ? ouvert->lire() : Resultat<std::string>(ouvert.faute());
  if (ouvert) {
    demande = std::move(*ouvert);
  }
  if (!contenu) {
    return model::Echec("FICHIER_INTROUVABLE",
                        contenu.entourer(fmt::format("lecture {}", chemin)).texte());
  }
  model::RequeteFichier enveloppe;
  if (Statut decodage = json::lireEnPlace(std::move(*contenu), enveloppe, liaisonDeData);
      !decodage) {
    return model::Echec("JSON_INVALIDE", decodage.faute().texte());
  }
  Resultat<std::string> cle = lireCle(enveloppe.cle);
  if (!cle) {
    return model::Echec(std::string(codeCleInvalide), cle.faute().texte());
  }
  Resultat<model::Connexion> connexion = pending::ResoudreConnexion(plateforme::dossierDe(fichier));
  if (!connexion) {
    return model::Echec("CONNEXION_INCONNUE", connexion.faute().texte());
  }
  return model::Requete{std::move(*connexion), std::move(enveloppe.methode),
                        std::move(enveloppe.data), std::move(*cle)};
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
              const std::string& cheminLog,
              std::optional<plateforme::FichierADeplacer> demande = std::nullopt) {
  if (!demande) {
    demande = plateforme::FichierADeplacer::designer(fichier);
  }
  Statut deplacement;
  if (reponse.ok) {
    deplacement = pending::Archiver(*std::move(demande));
  } else {
    if (!cheminLog.empty()) {
      if (Statut log = pending::DeplacerLogEnErreur(cheminLog); !log) {
        avertir(
            fmt::format("déplacement du log {} impossible ({})", cheminLog, log.faute().texte()));
      }
    }
    deplacement = pending::ArchiverEnErreur(*std::move(demande));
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
// a run that stopped; `reprise` is then the answer that replaces running it. `cle` holds the
// entry of the request's key from its first write to its answer.
struct Reserve {
  std::optional<pending::Reclamation> reclamation;
  std::optional<model::Reponse> reprise;
  std::optional<pending::ReservationCle> cle;
  bool cleVue = false; // the store of keys gave the answer
  bool enCours = false;
  std::optional<pending::Garde> garde; // the request's name locked since it was examined
};

// The digest kept with an answer to tell the answered request from another one dropped under
// its name.
std::string empreinteDe(const model::Requete& requete) {
  return pending::EmpreinteMarque(requete.methode, requete.data.texte());
}

// Whether the file holds the request of that digest; false when it does not decode.
bool memeDemandeQue(const std::string& fichier, std::string_view empreinte) {
  Resultat<std::string> contenu = plateforme::lireFichier(fichier);
  model::RequeteFichier enveloppe;
  return contenu && json::lire(*contenu, enveloppe) &&
         pending::MemeDemande(empreinte, enveloppe.methode, enveloppe.data.texte());
}

model::Reponse interrompue() {
  return model::Echec(std::string(codeInterrompue), std::string(texteInterrompue));
}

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
    return {.garde = std::move(examen->garde)};
  }
  Reserve r{.reclamation = std::move(examen->reprise)};
  const pending::Marque& marque = r.reclamation->marque();
  if (marque.reponse && !marque.empreinte.empty() && !memeDemandeQue(fichier, marque.empreinte)) {
    // The answer of an archived request whose answer was not delivered; this file is another
    // request dropped under its name.
    (void)r.reclamation->Liberer();
    return {};
  }
  if (marque.reponse) {
    avertir(fmt::format("{} : réponse déjà donnée par un traitement précédent, répétée sans "
                        "rappeler SAGE ; nouvel essai d'archivage",
                        chemin));
    r.reprise = *marque.reponse;
  } else {
    r.reprise = interrompue();
  }
  return r;
}

// What the store of keys answers for a request: nothing when its key is unknown (the request
// goes on), else the recorded answer, a refusal, or `enCours` while another process writes it.
struct SelonCle {
  std::optional<model::Reponse> reponse;
  bool enCours = false;
};

SelonCle selonCle(const std::string& om, const pending::EntreeCle& demande, Journal journal) {
  Resultat<pending::ExamenCle> examen = pending::ExaminerCle(om, demande.cle);
  if (!examen) {
    return {reservationImpossible(examen.faute())};
  }
  const std::string cle = texte::guillemets(demande.cle);
  if (examen->etat == pending::ExamenCle::Etat::inconnue) {
    return {};
  }
  if (examen->etat == pending::ExamenCle::Etat::tenue) {
    return {model::Echec(std::string(codeEnCours),
                         fmt::format("la clé {} est celle d'une demande traitée par un autre "
                                     "processus",
                                     cle)),
            true};
  }
  pending::EntreeCle& connue = examen->entree;
  if (examen->reprise) {
    // Its run stopped after its write began: the interrupted answer is now the key's.
    connue.reponse = interrompue();
    if (Statut s = examen->reprise->Enregistrer(*connue.reponse); !s) {
      avertir(fmt::format("clé {} : {}", cle, s.faute().texte()));
    }
  }
  // An entry cut short keeps no digest: whatever the request, the key has served.
  if (!connue.empreinte.empty() && connue.empreinte != demande.empreinte) {
    return {model::Echec(
        std::string(codeCleDejaUtilisee),
        fmt::format("la clé {} a déjà servi le {} pour une autre demande", cle, connue.date))};
  }
  logEtape(journal, "Demande déjà traitée (clé {}, le {})", cle, connue.date);
  return {*connue.reponse};
}

// The key's entry, created as the first write begins; a response when the key has served (the
// request's claim kept until it is archived) or is being served meanwhile (the claim given back,
// the request left for a later run).
std::optional<model::Reponse> reserverCle(Reserve& reserve, const std::string& om,
                                          const pending::EntreeCle& demande, Journal journal) {
  auto rendre = [&](model::Reponse reponse) {
    (void)reserve.reclamation->Liberer();
    reserve.reclamation.reset();
    return std::optional(std::move(reponse));
  };
  // A second try when the entry found was purged between the two looks.
  for (int essai = 0; essai < 2; ++essai) {
    Resultat<std::optional<pending::ReservationCle>> prise =
        pending::ReservationCle::Prendre(om, demande);
    if (!prise) {
      return rendre(reservationImpossible(prise.faute()));
    }
    if (*prise) {
      reserve.cle = std::move(**prise);
      return std::nullopt;
    }
    SelonCle selon = selonCle(om, demande, journal);
    if (selon.reponse) {
      reserve.enCours = selon.enCours;
      reserve.cleVue = true;
      return selon.enCours ? rendre(*std::move(selon.reponse)) : std::move(selon.reponse);
    }
  }
  return rendre(reservationImpossible(Faute("entrée de la clé retirée pendant la réservation")));
}

// The claim taken once the checks pass; a response when the request may not be written.
std::optional<model::Reponse> reserver(Reserve& reserve, const std::string& fichier,
                                       std::string_view chemin) {
  Resultat<std::optional<pending::Reclamation>> prise =
      pending::Reclamation::Prendre(fichier, std::move(reserve.garde));
  reserve.garde.reset();
  if (!prise) {
    return reservationImpossible(prise.faute());
  }
  if (!*prise) {
    reserve.enCours = true;
    return enCours(chemin);
  }
  reserve.reclamation = std::move(**prise);
  return std::nullopt;
}

// The answer taken over from an earlier run becomes its key's when the key has none yet.
void noterReprise(const std::string& om, const pending::EntreeCle& demande,
                  const model::Reponse& reponse) {
  Resultat<std::optional<pending::ReservationCle>> prise =
      pending::ReservationCle::Prendre(om, demande);
  std::optional<pending::ReservationCle> entree;
  if (prise && *prise) {
    entree = std::move(**prise);
  } else if (prise) {
    Resultat<pending::ExamenCle> examen = pending::ExaminerCle(om, demande.cle);
    if (examen && examen->reprise) {
      entree = std::move(examen->reprise);
    }
  }
  if (entree) {
    if (Statut s = entree->Enregistrer(reponse); !s) {
      avertir(fmt::format("clé {} : {}", texte::guillemets(demande.cle), s.faute().texte()));
    }
  }
}

// After the archive move: the marker goes with the request, or keeps its answer when the request
// is still in "om". When the answer is still to be delivered, the marker of an archived request
// is handed over instead, its answer recorded before the move.
std::optional<pending::Reclamation> terminer(Reserve& reserve, std::string_view chemin,
                                             const model::Reponse& reponse,
                                             const std::string& empreinte, bool archivee,
                                             bool aLivrer) {
  if (!reserve.reclamation) {
    return std::nullopt;
  }
  if (archivee && aLivrer) {
    return std::move(reserve.reclamation);
  }
  Statut s;
  if (archivee) {
    s = reserve.reclamation->Liberer();
  } else if (!aLivrer) {
    s = reserve.reclamation->Enregistrer(reponse, empreinte);
  }
  if (!s) {
    avertir(fmt::format("marque de traitement de {} : {}", chemin, s.faute().texte()));
  }
  return std::nullopt;
}

// A request whose file is gone, archived by a run that stopped before delivering its answer:
// that answer, recorded in its marker, once more. None when no marker holds an answer.
std::optional<ReponseALivrer> repeter(const std::string& fichier, std::string_view chemin,
                                      std::int64_t debut) {
  Resultat<pending::ExamenReclamation> examen = pending::Reclamation::Examiner(fichier);
  if (!examen) {
    return std::nullopt;
  }
  if (examen->etat == pending::EtatReclamation::tenue) {
    ReponseALivrer tenue(enCours(chemin));
    tenue.reponse.dureeMs = (plateforme::instantMonotone() - debut) / 1'000'000;
    return tenue;
  }
  if (!examen->reprise || !examen->reprise->marque().reponse) {
    return std::nullopt;
  }
  model::Reponse reponse = *examen->reprise->marque().reponse;
  ReponseALivrer repetee(std::move(reponse), std::move(examen->reprise));
  Resultat<model::Connexion> connexion = pending::ResoudreConnexion(plateforme::dossierDe(fichier));
  std::optional<applog::Logger> log =
      ouvrirLog(fichier, logsDirPour(connexion ? *connexion : model::Connexion{}));
  Journal journal = log ? &*log : nullptr;
  const pending::Marque& m = repetee.marque()->marque();
  logEtape(journal,
           "Demande déjà archivée, sa réponse répétée (traitement du processus {}, début {})",
           m.processus, m.debut);
  repetee.reponse.dureeMs = (plateforme::instantMonotone() - debut) / 1'000'000;
  const std::string cheminLog = fermerLog(log, repetee.reponse);
  if (!repetee.reponse.ok && !cheminLog.empty()) {
    if (Statut s = pending::DeplacerLogEnErreur(cheminLog); !s) {
      avertir(fmt::format("déplacement du log {} impossible ({})", cheminLog, s.faute().texte()));
    }
  }
  return repetee;
}

// For the person on call: a failure archived, with what is known of an interrupted run.
void noterEchec(const std::string& fichier, const model::Reponse& reponse, const Reserve& reserve,
                const std::optional<model::Requete>& requete) {
  pending::ContexteEchec contexte{.interrompue = !reponse.erreurs.empty() &&
                                                 reponse.erreurs.front().code == codeInterrompue,
                                  .methode = requete ? requete->methode : std::string()};
  if (reserve.reclamation) {
    contexte.processus = reserve.reclamation->marque().processus;
    contexte.debut = reserve.reclamation->marque().debut;
  }
  pending::NoterEchec(fichier, reponse, contexte);
}

ReponseALivrer traiter(std::string_view chemin, bool aLivrer, Absence absence) {
  const std::int64_t debut = plateforme::instantMonotone();
  const pending::UneReleveParDemande releve;
  auto duree = [&] { return (plateforme::instantMonotone() - debut) / 1'000'000; };
  // The company, the credentials, the log and the archives are found from the whole path.
  const std::string fichier = plateforme::absolu(chemin);
  Examen examen = examiner(fichier, chemin);
  if (examen.sorte == Sorte::absente) {
    if (std::optional<ReponseALivrer> repetee = repeter(fichier, chemin, debut)) {
      if (!aLivrer) {
        repetee->livree();
      }
      return *std::move(repetee);
    }
  }
  if (examen.sorte != Sorte::demande) {
    examen.refus->dureeMs = duree();
    if (examen.sorte == Sorte::absente) {
      std::optional<applog::Logger> log;
      if (absence == Absence::journalisee) {
        log = ouvrirLog(fichier, logsDirPour(model::Connexion{}));
      }
      archiver(fichier, chemin, *examen.refus, fermerLog(log, *examen.refus));
    }
    return ReponseALivrer(*std::move(examen.refus));
  }

  Reserve reserve;
  if (!examen.refus) {
    reserve = reprendre(fichier, chemin);
    if (reserve.enCours) {
      model::Reponse reponse = enCours(chemin);
      reponse.dureeMs = duree();
      return ReponseALivrer(std::move(reponse));
    }
  }

  std::optional<model::Requete> requete;
  std::optional<plateforme::FichierADeplacer> ouverte;
  model::Reponse reponse;
  if (examen.refus) {
    reponse = *std::move(examen.refus);
  } else {
    reponse = sansException([&] {
      std::variant<model::Requete, model::Reponse> preparee = preparer(fichier, chemin, ouverte);
      if (auto* r = std::get_if<model::Requete>(&preparee)) {
        requete = std::move(*r);
        return model::Reponse();
      }
      return std::get<model::Reponse>(std::move(preparee));
    });
  }

  const std::string om = plateforme::dossierDe(fichier);
  std::optional<pending::EntreeCle> cle;
  if (requete && !requete->cle.empty()) {
    pending::PurgerCles(om);
    cle = pending::NouvelleEntree(requete->cle, requete->methode, requete->data.texte());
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
    if (cle && reponse.erreurs.size() == 1 && reponse.erreurs.front().code == codeInterrompue) {
      noterReprise(om, *cle, reponse);
    }
  } else if (requete) {
    logEtape(journal, "Vandrake {} (build {})", Version, BuildDate);
    // Answered by the store, the request is claimed all the same: it may have been handled by
    // another process since it was read.
    auto selonMagasin = [&](SelonCle selon) {
      std::optional<model::Reponse> prise =
          selon.enCours ? std::nullopt : reserver(reserve, fichier, chemin);
      reserve.enCours = reserve.enCours || selon.enCours;
      return prise ? *std::move(prise) : *std::move(selon.reponse);
    };
    SelonCle selon = cle ? selonCle(om, *cle, journal) : SelonCle{};
    if (selon.reponse) {
      reponse = selonMagasin(std::move(selon));
    } else {
      const AvantEcriture avant = [&]() -> std::optional<model::Reponse> {
        if (std::optional<model::Reponse> arret = reserver(reserve, fichier, chemin)) {
          return arret;
        }
        return cle ? reserverCle(reserve, om, *cle, journal) : std::nullopt;
      };
      reponse = sansException([&] { return traiterRequete(*requete, journal, avant); });
      if (cle && !reponse.ok && !reserve.cle && !reserve.cleVue) {
        // Refused before its write, maybe by what a run of the same key wrote meanwhile.
        selon = selonCle(om, *cle, journal);
        if (selon.reponse) {
          reponse = selonMagasin(std::move(selon));
        }
      }
    }
  }
  reponse.dureeMs = duree();
  if (reserve.cle) {
    // A failure of a Sage step before the first write keeps no key, as a refusal of the checks.
    Statut s = ecritureDansSagePossible(*requete, reponse) ? reserve.cle->Enregistrer(reponse)
                                                           : reserve.cle->Liberer();
    if (!s) {
      avertir(fmt::format("clé {} : {}", texte::guillemets(cle->cle), s.faute().texte()));
    }
  }

  const std::string cheminLog = fermerLog(log, reponse);
  if (reserve.enCours) {
    // Left untouched for the process that holds it.
    if (!cheminLog.empty()) {
      (void)plateforme::supprimerFichier(cheminLog);
    }
    return ReponseALivrer(std::move(reponse));
  }
  // The request's digest, computed only for an answer that the claim keeps.
  std::string demande;
  auto empreinte = [&] { return requete ? empreinteDe(*requete) : std::string(); };
  if (aLivrer && reserve.reclamation) {
    // Until it is delivered: against a stop of this process, whose writes the system keeps.
    demande = empreinte();
    if (Statut s = reserve.reclamation->Enregistrer(reponse, demande, false); !s) {
      avertir(fmt::format("marque de traitement de {} : {}", chemin, s.faute().texte()));
    }
  }
  const bool archivee = archiver(fichier, chemin, reponse, cheminLog, std::move(ouverte));
  if (!aLivrer && !archivee && reserve.reclamation) {
    demande = empreinte();
  }
  if (archivee && !reponse.ok) {
    noterEchec(fichier, reponse, reserve, requete);
  }
  std::optional<pending::Reclamation> marque =
      terminer(reserve, chemin, reponse, demande, archivee, aLivrer);
  return ReponseALivrer(std::move(reponse), std::move(marque));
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
  return traiter(chemin, false, absence).reponse;
}

ReponseALivrer traiterFichierALivrer(std::string_view chemin) {
  return traiter(chemin, true, Absence::journalisee);
}

void ReponseALivrer::livree() {
  if (marque_) {
    (void)marque_->Liberer();
    marque_.reset();
  }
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
    std::optional<plateforme::FichierADeplacer> ouverte;
    reponse = sansException([&] {
      std::variant<model::Requete, model::Reponse> preparee = preparer(fichier, chemin, ouverte);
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
