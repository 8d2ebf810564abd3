#include "app/modes.h"

#include <fmt/format.h>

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

int erreurUsage(std::string_view cause) {
  plateforme::ecrireErreur(fmt::format("{}\n{}", cause, usage));
  return 2;
}

// The options that print something and use no company; none for any other argument list (any
// other first argument, "--Worker" included, is a request path as before).
std::optional<int> option(const std::vector<std::string>& arguments) {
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
  if (premier == "--verifier" && arguments.size() < 2) {
    return erreurUsage("--verifier : chemin de demande attendu");
  }
  return std::nullopt;
}

} // namespace

std::optional<std::vector<model::resultatBalayage>> balayerToutesLesSocietes() {
  const std::string racine = presDuProgramme("dossiers");
  Resultat<pending::Balayage> balayage = pending::Balayer(racine);
  if (!balayage) {
    plateforme::ecrireErreur(fmt::format("balayage {}: {}\n", racine, balayage.faute().texte()));
    return std::nullopt;
  }
  for (const std::string& ignoree : balayage->ignorees) {
    plateforme::ecrireErreur(
        fmt::format("avertissement: {} ignoré ({})\n", ignoree, plateforme::pasOrdinaire));
  }
  return traiterListe(balayage->demandes);
}

std::vector<model::resultatBalayage> traiterListe(const std::vector<std::string>& fichiers) {
  std::vector<model::resultatBalayage> resultats;
  for (const std::string& fichier : fichiers) {
    model::Reponse reponse = traiterFichierPendant(fichier, Absence::sansTrace);
    const bool enCours = !reponse.erreurs.empty() && reponse.erreurs.front().code == codeEnCours;
    if (!enCours) { // another process holds it and answers for it
      resultats.push_back({fichier, std::move(reponse)});
    }
  }
  return resultats;
}

int executer(const std::vector<std::string>& arguments) {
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
    traitee.livree();
    return traitee.reponse.ok ? 0 : 1;
  }
  std::optional<std::vector<model::resultatBalayage>> resultats = balayerToutesLesSocietes();
  return resultats && imprimer(*resultats) ? 0 : 1;
}

} // namespace vandrake::app
