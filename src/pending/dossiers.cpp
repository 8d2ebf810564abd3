#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "json/json.h"
#include "pending/pending.h"
#include "pending/reclamation.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/protection.h"
#include "secrets/secrets.h"
#include "texte/casse.h"

namespace vandrake::pending {

namespace {

using plateforme::Entree;
using plateforme::joindre;

bool extensionEst(std::string_view nom, std::string_view extension) {
  return texte::egauxSansCasse(plateforme::extensionDe(nom), extension);
}

// Files of the "om" folder that are not requests.
bool estReserve(std::string_view nom) {
  constexpr std::array<std::string_view, 4> reserves = {"ebp.json", "spc.json", "connecteur.json",
                                                        "conso.json"};
  return std::ranges::any_of(reserves,
                             [&](std::string_view r) { return texte::egauxSansCasse(nom, r); });
}

// A request file, or an entry named like one that is something else, links followed (a folder,
// a pipe, a device). An entry gone since the listing, or a dangling link, is neither.
void ajouterRequetes(const std::string& om, Balayage& balayage) {
  RetirerMarquesOrphelines(om);
  auto entrees = plateforme::listerDossier(om);
  if (!entrees) {
    return;
  }
  for (const Entree& e : *entrees) {
    if (!EstNomDeDemande(e.nom)) {
      continue;
    }
    std::string chemin = joindre(om, e.nom);
    auto info = plateforme::infoFichier(chemin);
    if (info && info->existe) {
      (info->ordinaire ? balayage.demandes : balayage.ignorees).push_back(std::move(chemin));
    }
  }
}

// What was found in a request folder while it keeps the stamp it had then: its company file,
// and that it has no "spc.json" (a file that appears changes the folder; one rewritten in place
// does not, so a present one is read each time).
struct Retenu {
  plateforme::Empreinte dossier;
  std::optional<DossierSage> sage;
  bool sansSpc = false;
};

std::map<std::string, Retenu, std::less<>>& retenus() {
  static std::map<std::string, Retenu, std::less<>> dossiers;
  return dossiers;
}

// The entry of the folder, emptied when the folder changed since; none when its stamp cannot be
// read.
Retenu* retenuPour(std::string_view dossierRequetes) {
  auto empreinte = plateforme::empreinteFichier(dossierRequetes);
  auto it = retenus().find(dossierRequetes);
  if (!empreinte) {
    if (it != retenus().end()) {
      retenus().erase(it);
    }
    return nullptr;
  }
  if (it == retenus().end()) {
    it = retenus().emplace(std::string(dossierRequetes), Retenu{}).first;
  }
  if (it->second.dossier != *empreinte) {
    it->second = Retenu{*empreinte};
  }
  return &it->second;
}

Resultat<DossierSage> dossierDe(Retenu* retenu, std::string_view dossierRequetes) {
  if (retenu != nullptr && retenu->sage) {
    return *retenu->sage;
  }
  Resultat<DossierSage> trouve = TrouverDossier(dossierRequetes);
  if (trouve && retenu != nullptr) {
    retenu->sage = *trouve;
  }
  return trouve;
}

} // namespace

Resultat<Balayage> Balayer(std::string_view racine) {
  auto societes = plateforme::listerDossierSiPresent(racine);
  if (!societes) {
    return societes.entourer(fmt::format("lecture {}", racine));
  }
  Balayage balayage;
  if (!*societes) {
    return balayage;
  }
  for (const Entree& societe : **societes) {
    if (societe.estDossier) {
      ajouterRequetes(joindre(joindre(racine, societe.nom), "om"), balayage);
    }
  }
  return balayage;
}

bool EstNomDeDemande(std::string_view nom) {
  return extensionEst(nom, ".json") && !estReserve(nom);
}

// A company file, or a file kept beside it under its name (the stand-in's journal and lock,
// "A.mae.journal", "A.mae.verrou").
bool estFichierSociete(std::string_view nom) {
  for (std::string_view n = nom; !plateforme::extensionDe(n).empty();
       n = n.substr(0, n.size() - plateforme::extensionDe(n).size())) {
    if (extensionEst(n, ".mae") || extensionEst(n, ".gcm")) {
      return true;
    }
  }
  return false;
}

bool EstProtege(std::string_view fichier) {
  const std::string nom = plateforme::nomDe(fichier);
  return estFichierSociete(nom) || estReserve(nom) ||
         texte::egauxSansCasse(plateforme::nomDe(plateforme::dossierDe(fichier)), "chat") ||
         plateforme::nomDe(plateforme::dossierDe(fichier)) == ".en-cours" ||
         plateforme::nomDe(plateforme::dossierDe(fichier)) == ".cles" ||
         plateforme::nomDe(plateforme::dossierDe(fichier)) == ".etat" ||
         plateforme::estCleDeProtection(fichier);
}

Resultat<DossierSage> TrouverDossier(std::string_view dossierRequetes) {
  auto entrees = plateforme::listerDossier(dossierRequetes);
  if (!entrees) {
    return entrees.entourer(fmt::format("lecture {}", dossierRequetes));
  }
  std::string gcm;
  for (const Entree& e : *entrees) {
    if (e.estDossier) {
      continue;
    }
    if (extensionEst(e.nom, ".mae")) {
      return DossierSage{"mae", joindre(dossierRequetes, e.nom)};
    }
    if (extensionEst(e.nom, ".gcm")) {
      gcm = joindre(dossierRequetes, e.nom);
    }
  }
  if (gcm.empty()) {
    return faute("aucun fichier dossier (.mae/.gcm) trouvé dans {}", dossierRequetes);
  }
  return DossierSage{"mae", std::move(gcm)};
}

Resultat<DossierSage> DossierRetenu(std::string_view dossierRequetes) {
  return dossierDe(retenuPour(dossierRequetes), dossierRequetes);
}

void ApresDeplacement(std::string_view dossier, const plateforme::Empreinte& avant) {
  auto it = retenus().find(dossier);
  if (it == retenus().end() || it->second.dossier != avant) {
    return;
  }
  if (auto apres = plateforme::empreinteFichier(dossier)) {
    it->second.dossier = *apres;
  } else {
    retenus().erase(it);
  }
}

LectureMetaSPC lireMetaSPC(std::string_view dossierRequetes) {
  LectureMetaSPC lecture;
  const std::string chemin = joindre(dossierRequetes, "spc.json");
  auto texte = plateforme::lireFichier(chemin);
  if (!texte) {
    auto empreinte = plateforme::empreinteFichier(chemin);
    lecture.absent = empreinte && !empreinte->existe;
    return lecture;
  }
  if (!json::lire(*texte, lecture.meta)) {
    return lecture;
  }
  const model::metaSPC& m = lecture.meta;
  lecture.utilisable = !m.serveurSQL.empty() && !m.baseSQL.empty() && !m.companyName.empty();
  return lecture;
}

Resultat<model::Connexion> ResoudreConnexion(std::string_view dossierRequetes) {
  const std::string fichierSecrets =
      joindre(joindre(plateforme::dossierDe(dossierRequetes), "chat"), "secrets.dat");
  auto identifiants = secrets::ChargerRetenu(fichierSecrets);
  if (!identifiants) {
    return faute(
        "identifiants Sage introuvables (configurez-les via zerkachat, bouton Paramètres) : {}",
        identifiants.faute().texte());
  }
  model::Connexion connexion;
  Retenu* retenu = retenuPour(dossierRequetes);
  LectureMetaSPC spc;
  if (retenu == nullptr || !retenu->sansSpc) {
    spc = lireMetaSPC(dossierRequetes);
    if (retenu != nullptr) {
      retenu->sansSpc = spc.absent;
    }
  }
  if (spc.utilisable) {
    connexion.mode = "server";
    connexion.serveur = spc.meta.serveurSQL;
    connexion.baseCompta = spc.meta.baseSQL;
    connexion.baseGescom = spc.meta.baseSQL;
    connexion.companyName = spc.meta.companyName;
  } else {
    auto dossier = dossierDe(retenu, dossierRequetes);
    if (!dossier) {
      return dossier.faute();
    }
    connexion.mode = std::move(dossier->mode);
    connexion.mae = std::move(dossier->chemin);
  }
  connexion.login = std::move(identifiants->login);
  connexion.motDePasse = std::move(identifiants->motDePasse);
  return connexion;
}

} // namespace vandrake::pending
