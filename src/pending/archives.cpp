#include "pending/pending.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "texte/format.h"

namespace vandrake::pending {

namespace {

using plateforme::dossierDe;
using plateforme::joindre;

// Creates `dossier` and moves `fichier` into it; `cible` names the folder in the move's failure.
Statut deplacerDans(std::string_view fichier, std::string_view dossier, std::string_view cible) {
  if (Statut s = plateforme::creerDossiers(dossier); !s) {
    return s.entourer(fmt::format("création dossier {}", texte::guillemets(dossier)));
  }
  if (Statut s = plateforme::deplacerFichier(fichier, joindre(dossier, plateforme::nomDe(fichier)));
      !s) {
    return s.entourer(fmt::format("déplacement {} vers {}", fichier, cible));
  }
  return {};
}

} // namespace

Statut Archiver(std::string_view fichier) {
  return deplacerDans(fichier, joindre(dossierDe(fichier), "archives"), "archives");
}

Statut ArchiverEnErreur(std::string_view fichier) {
  return deplacerVers(fichier, joindre(dossierDe(fichier), "archives_erreurs"));
}

Statut DeplacerLogEnErreur(std::string_view log) {
  return deplacerVers(log, joindre(dossierDe(dossierDe(log)), "logs_erreurs"));
}

Statut deplacerVers(std::string_view fichier, std::string_view dossier) {
  return deplacerDans(fichier, dossier, dossier);
}

} // namespace vandrake::pending
