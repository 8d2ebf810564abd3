#include "pending/pending.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "texte/format.h"

namespace vandrake::pending {

namespace {

using plateforme::dossierDe;
using plateforme::joindre;

// The first of "x-2.json", "x-3.json"… that is not taken in `dossier`.
Resultat<std::string> nomLibre(std::string_view dossier, std::string_view nom) {
  for (int n = 2;; ++n) {
    std::string candidat = joindre(dossier, fmt::format("{}-{}{}", plateforme::sansExtension(nom),
                                                        n, plateforme::extensionDe(nom)));
    Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(candidat);
    if (!info) {
      return info.faute();
    }
    if (!info->existe) {
      return candidat;
    }
  }
}

// Moves a file already at `cible` to the next free numbered name.
Statut ecarter(std::string_view dossier, const std::string& cible) {
  Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(cible);
  if (!info) {
    return info.faute();
  }
  if (!info->existe) {
    return {};
  }
  Resultat<std::string> libre = nomLibre(dossier, plateforme::nomDe(cible));
  if (!libre) {
    return libre.faute();
  }
  return plateforme::deplacerFichier(cible, *libre);
}

// Only a regular file is moved: nothing is created for a source that is missing or is not one.
Statut verifierSource(std::string_view fichier) {
  Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(fichier);
  if (!info) {
    return info.faute();
  }
  if (!info->existe) {
    return Faute("fichier absent");
  }
  if (!info->ordinaire) {
    return Faute(std::string(plateforme::pasOrdinaire));
  }
  return {};
}

// The move when the quick one fails: the source checked, the folder created, a file already at
// the target moved aside; each failure says which step.
Statut deplacerEnDetail(plateforme::FichierADeplacer& fichier, std::string_view dossier,
                        const std::string& destination, std::string_view cible) {
  const std::string& source = fichier.chemin();
  if (Statut s = verifierSource(source); !s) {
    return s.entourer(fmt::format("déplacement {} vers {}", source, cible));
  }
  if (Statut s = plateforme::creerDossiers(dossier); !s) {
    return s.entourer(fmt::format("création dossier {}", texte::guillemets(dossier)));
  }
  Statut s = ecarter(dossier, destination);
  if (s) {
    s = fichier.deplacerFichier(destination);
  }
  if (!s) {
    return s.entourer(fmt::format("déplacement {} vers {}", source, cible));
  }
  return {};
}

// Creates `dossier` and moves `fichier` into it; `cible` names the folder in the move's failure.
// The usual case, a folder already there and a free name, is one move.
Statut deplacerDans(plateforme::FichierADeplacer& fichier, std::string_view dossier,
                    std::string_view cible) {
  const std::string destination = joindre(dossier, plateforme::nomDe(fichier.chemin()));
  const std::string source = dossierDe(fichier.chemin());
  const std::optional<plateforme::Empreinte> avant = AvantDeplacement(source);
  if (!fichier.deplacerSiLibre(destination)) {
    if (Statut s = deplacerEnDetail(fichier, dossier, destination, cible); !s) {
      return s;
    }
  }
  if (avant) {
    ApresDeplacement(source, *avant);
  }
  return {};
}

Statut deplacerDans(std::string_view fichier, std::string_view dossier, std::string_view cible) {
  plateforme::FichierADeplacer designe = plateforme::FichierADeplacer::designer(fichier);
  return deplacerDans(designe, dossier, cible);
}

} // namespace

Statut Archiver(plateforme::FichierADeplacer demande) {
  const std::string dossier = joindre(dossierDe(demande.chemin()), "archives");
  return deplacerDans(demande, dossier, "archives");
}

Statut Archiver(std::string_view fichier) {
  return Archiver(plateforme::FichierADeplacer::designer(fichier));
}

Statut ArchiverEnErreur(plateforme::FichierADeplacer demande) {
  const std::string dossier = joindre(dossierDe(demande.chemin()), "archives_erreurs");
  return deplacerDans(demande, dossier, dossier);
}

Statut ArchiverEnErreur(std::string_view fichier) {
  return ArchiverEnErreur(plateforme::FichierADeplacer::designer(fichier));
}

Statut DeplacerLogEnErreur(std::string_view log) {
  return deplacerVers(log, joindre(dossierDe(dossierDe(log)), "logs_erreurs"));
}

Statut deplacerVers(std::string_view fichier, std::string_view dossier) {
  return deplacerDans(fichier, dossier, dossier);
}

} // namespace vandrake::pending
