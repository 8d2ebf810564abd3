/*
 * Picks what the program does from its first argument and turns the outcome into an exit status.
 * executer first lets option handle the arguments that use no company, then goes on to a
 * check-only run, the worker loop, one request file or, with no argument, a scan of every company.
 * Answers go to standard output and warnings to standard error, so a reader of the JSON never
 * meets a warning. A failed write to standard output ends in status 1 even when the request itself
 * succeeded.
 */
#include "app/modes.h"

#include <fmt/format.h>
#include <optional>

#include "app/automatisation.h"
#include "app/etat.h"
#include "app/pipeline.h"
#include "app/reference.h"
#include "app/travailleur.h"
#include "app/version.h"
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

constexpr std::string_view usage =
    "usage :\n"
    "  vandrake                       traite toutes les demandes en attente de dossiers/*/om/\n"
    "  vandrake CHEMIN.json           une demande ; réponse JSON, code 0 si ok, 1 sinon\n"
    "  vandrake --worker              protocole ligne à ligne sur l'entrée et la sortie standard\n"
    "  vandrake --verifier CHEMIN.json\n"
    "                                 contrôles seuls contre la société : rien n'est écrit ni\n"
    "                                 déplacé ; journal dans logs_verifications/ ; code 0 si ok\n"
    "  vandrake --methodes            la référence des méthodes (docs/METHODES.md)\n"
    "  vandrake --schema METHODE      le schéma JSON (draft 2020-12) de data pour METHODE\n"
    "  vandrake --codes               le catalogue des codes d'erreur (docs/codes.json)\n"
    "  vandrake --etat [--json] [DOSSIER]\n"
    "                                 l'état de la file de chaque société, sans rien toucher ;\n"
    "                                 code 0 rien à signaler, 1 à regarder, 2 à voir maintenant\n"
    "  vandrake --etat --vu FICHIER   une demande interrompue vérifiée n'est plus signalée\n"
    "  vandrake --version             la version\n"
    "  vandrake --aide, --help        cette aide\n"
    "Une demande nommée comme une option se donne avec son dossier : ./--aide\n";

// Taking a Resultat lets plain strings and generators that can fail share one exit path: a failed
// generator prints its cause on standard error, leaves standard output empty and gives 1.
int sortieTexte(const Resultat<std::string>& texte) {
  if (!texte) {
    plateforme::ecrireErreur(texte.faute().texte() + "\n");
    return 1;
  }
  if (Statut ecrit = plateforme::ecrireSortie(*texte); !ecrit) {
    signalerSortieImpossible(ecrit.faute());
    return 1;
  }
  return 0;
}

// Status 2 sets a malformed command line apart from the 1 of a failed request.
int erreurUsage(std::string_view cause) {
  plateforme::ecrireErreur(fmt::format("{}\n{}", cause, usage));
  return 2;
}

// The options that print something and use no company; none for any other argument list (any
// other first argument, "--Worker" included, is a request path as before).
std::optional<int> option(const std::vector<std::string>& arguments) {
  // Needs a non-empty list, which executer checks before calling.
  const std::string& premier = arguments.front();
  if (premier == "--version") {
    return sortieTexte(fmt::format("vandrake {} (build {})\n", Version, BuildDate));
  }
  if (premier == "--aide" || premier == "--help") {
    return sortieTexte(std::string(usage));
  }
  if (premier == "--methodes") {
    return sortieTexte(referenceMethodes());
  }
  if (premier == "--codes") {
    return sortieTexte(catalogueCodes());
  }
  if (premier == "--etat") {
    return executerEtat({arguments.begin() + 1, arguments.end()});
  }
  if (premier == "--schema") {
    return arguments.size() < 2 ? erreurUsage("--schema : nom de méthode attendu")
                                : sortieTexte(schemaMethode(arguments[1]));
  }
  // Only the missing path is handled here. With a path the function answers nullopt, and executer
  // can then read arguments[1] without a check of its own.
  if (premier == "--verifier" && arguments.size() < 2) {
    return erreurUsage("--verifier : chemin de demande attendu");
  }
  return std::nullopt;
}

} // namespace

bool balayerToutesLesSocietes(const SortieOctets& sortie) {
  const std::string racine = presDuProgramme("dossiers");
  SortieBalayage liste(sortie);
  // Kept outside the callback so that, after the scan, a failed write can be told from a root that
  // could not be read. It starts as a success, so a scan that finds no file still reaches
  // terminer.
  Statut ecrit;
  Statut balaye = pending::Balayer(
      racine,
      [&](const std::string& fichier) {
        ecrit = traiterListee(fichier, [&](const model::resultatBalayage& resultat) {
          return liste.ajouter(resultat);
        });
        return ecrit;
      },
      [](const std::string& ignoree) {
        plateforme::ecrireErreur(
            fmt::format("avertissement: {} ignoré ({})\n", ignoree, plateforme::pasOrdinaire));
      });
  // A failed write also stops the scan, so balaye alone does not say which of the two happened.
  // The root is blamed only while ecrit is still good; otherwise the write failure is reported
  // below, once.
  if (!balaye && ecrit) {
    plateforme::ecrireErreur(fmt::format("balayage {}: {}\n", racine, balaye.faute().texte()));
    return false;
  }
  if (ecrit) {
    ecrit = liste.terminer();
  }
  if (!ecrit) {
    signalerSortieImpossible(ecrit.faute());
  }
  return ecrit.ok();
}

Statut traiterListee(const std::string& fichier, const RecepteurResultats& recevoir) {
  model::Reponse reponse = traiterFichierPendant(fichier, Absence::sansTrace);
  // Success without calling recevoir: the file gets no entry in the array and the scan goes on to
  // the next one.
  if (!reponse.erreurs.empty() && reponse.erreurs.front().code == codeEnCours) {
    return {}; // another process holds it and answers for it
  }
  return recevoir({fichier, std::move(reponse)});
}

int executer(const std::vector<std::string>& arguments) {
  // Comes before option, which may already write to standard output.
  plateforme::fluxStandardBinaires();
  if (!arguments.empty()) {
    if (std::optional<int> statut = option(arguments)) {
      return *statut;
    }
  }
  preparerAutomatisation();
  if (!arguments.empty() && arguments.front() == "--verifier") {
    ResultatVerification verification = verifierFichier(arguments[1]);
    const bool imprimee = imprimer(verification.reponse);
    for (const std::string& cle : verification.clesInconnues) {
      plateforme::ecrireErreur(fmt::format("avertissement: {}\n", cle));
    }
    // Keys the method does not read are only warnings and leave the status alone; 0 needs both a
    // good answer and its successful printing.
    return imprimee && verification.reponse.ok ? 0 : 1;
  }
  if (!arguments.empty() && arguments.front() == "--worker") {
    // Its warnings never hold up its answers, even when nobody reads them.
    const plateforme::ErreursSansAttente erreurs;
    return servirTravailleur(plateforme::lireEntree, plateforme::ecrireSortie) ? 0 : 1;
  }
  if (!arguments.empty()) {
    ReponseALivrer traitee = traiterFichierALivrer(arguments.front());
    if (!imprimer(traitee.reponse)) {
      return 1;
    }
    // Releases the marker that holds the recorded answer, hence only after printing. Released
    // earlier, a stop between the two steps would leave an archived request whose answer could not
    // be repeated.
    traitee.livree();
    return traitee.reponse.ok ? 0 : 1;
  }
  // The status tells whether the scan ran and its results were written, not whether the requests
  // succeeded: three refused requests, fully reported, still give 0.
  return balayerToutesLesSocietes(plateforme::ecrireSortie) ? 0 : 1;
}

} // namespace vandrake::app
