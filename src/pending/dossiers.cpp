#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "pending/partage.h"
#include "pending/pending.h"
#include "pending/reclamation.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/protection.h"
#include "plateforme/veille.h"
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

// Names of requests of a folder read in one pass, ascending, with what the listing told of each:
// the first `taille` ones after `apres` (all when none) and not after `borne` (no bound when none).
struct Lot {
  std::vector<std::pair<std::string, plateforme::Genre>> noms;
  bool complet = true;   // no name of that range left out
  std::string plusGrand; // the greatest name of that range
};

Resultat<Lot> lireLot(const std::string& om, const std::optional<std::string>& apres,
                      const std::optional<std::string>& borne, std::size_t taille) {
  Lot lot;
  Statut lu = plateforme::parcourirDossier(om, [&](std::string_view nom, plateforme::Genre genre) {
    if (!EstNomDeDemande(nom) || (apres && nom <= *apres) || (borne && nom > *borne)) {
      return;
    }
    if (nom > lot.plusGrand) {
      lot.plusGrand = nom;
    }
    // A heap of the first names, the greatest on top.
    if (lot.noms.size() < taille) {
      lot.noms.emplace_back(nom, genre);
      std::ranges::push_heap(lot.noms);
      return;
    }
    lot.complet = false;
    if (nom < lot.noms.front().first) {
      std::ranges::pop_heap(lot.noms);
      lot.noms.back() = {std::string(nom), genre};
      std::ranges::push_heap(lot.noms);
    }
  });
  if (!lu) {
    return lu.faute();
  }
  std::ranges::sort_heap(lot.noms);
  return lot;
}

// The requests of one "om" folder, lot by lot; a folder that cannot be read gives nothing more.
// A regular file or a folder is known from the listing; anything else is looked at by its path,
// links followed: gone since its lot was read, or a dangling link, it is neither request nor
// ignored. A request is examined again when it is handled, before it is opened.
Statut balayerDossier(const std::string& om, const VisiteDemande& demande,
                      const VisiteIgnoree& ignoree, std::size_t taille) {
  RetirerMarquesOrphelines(om);
  std::optional<std::string> apres;
  std::optional<std::string> borne;
  for (;;) {
    Resultat<Lot> lot = lireLot(om, apres, borne, taille);
    if (!lot || lot->noms.empty()) {
      return {};
    }
    if (!borne) {
      borne = lot->plusGrand;
    }
    // The lot's other entries reported first, its requests then given; only names are held.
    std::vector<bool> demandes(lot->noms.size());
    for (std::size_t i = 0; i < lot->noms.size(); ++i) {
      const auto& [nom, genre] = lot->noms[i];
      if (genre == plateforme::Genre::ordinaire) {
        demandes[i] = true;
        continue;
      }
      const std::string chemin = joindre(om, nom);
      if (genre == plateforme::Genre::dossier) {
        ignoree(chemin);
        continue;
      }
      auto info = plateforme::infoFichier(chemin);
      demandes[i] = info && info->existe && info->ordinaire;
      if (info && info->existe && !info->ordinaire) {
        ignoree(chemin);
      }
    }
    for (std::size_t i = 0; i < lot->noms.size(); ++i) {
      if (Statut donnee = demandes[i] ? demande(joindre(om, lot->noms[i].first)) : Statut();
          !donnee) {
        return donnee;
      }
    }
    if (lot->complet) {
      return {};
    }
    apres = std::move(lot->noms.back().first);
  }
}

// What was found in a request folder while nothing that matters changes there: its company file,
// and that it has no "spc.json" (a file that appears changes the folder; one rewritten in place
// does not, so a present one is read each time). A watched folder tells which names change;
// otherwise what was found holds while the folder keeps the stamp it had then.
struct Retenu {
  plateforme::Empreinte dossier; // unread while watched
  std::optional<DossierSage> sage;
  bool sansSpc = false;
  std::optional<plateforme::IdVeille> veille;
};

std::map<std::string, Retenu, std::less<>>& retenus() {
  static std::map<std::string, Retenu, std::less<>> dossiers;
  return dossiers;
}

// A name whose creation or removal may change what is found: a company file or "spc.json".
bool compte(std::string_view nom) {
  return extensionEst(nom, ".mae") || extensionEst(nom, ".gcm") ||
         texte::egauxSansCasse(nom, "spc.json");
}

// Whether the watches are read at the next look: always, or once in a request.
enum class Releve { chaqueFois, aFaire, faite };
Releve releve = Releve::chaqueFois;

} // namespace

UneReleveParDemande::UneReleveParDemande() {
  releve = Releve::aFaire;
}

UneReleveParDemande::~UneReleveParDemande() {
  releve = Releve::chaqueFois;
}

// What the watches reported since the last look: what was found in a folder where such a name
// changed is forgotten; a folder whose watch lost track is back to its stamp. The changes of
// other watches go to the folders of markers.
void detail::appliquerVeilles() {
  if (releve == Releve::faite) {
    return;
  }
  if (releve == Releve::aFaire) {
    releve = Releve::faite;
  }
  plateforme::releverVeilles([](plateforme::IdVeille id, std::string_view nom) {
    bool demandes = false;
    for (auto& [dossier, retenu] : retenus()) {
      if (!retenu.veille || (id != plateforme::toutes && *retenu.veille != id)) {
        continue;
      }
      demandes = true;
      if (nom.empty()) {
        plateforme::oublierVeille(*retenu.veille);
        retenu = Retenu{};
      } else if (compte(nom)) {
        retenu.sage.reset();
        retenu.sansSpc = false;
      }
    }
    if (!demandes || id == plateforme::toutes) {
      detail::changementDeMarques(id, nom);
    }
  });
}

namespace {

// The entry of the folder, emptied when something that matters changed there since; none when
// its stamp cannot be read. A folder seen for the first time is watched from then on when it can
// be, before anything is read in it.
Retenu* retenuPour(std::string_view dossierRequetes) {
  detail::appliquerVeilles();
  auto it = retenus().find(dossierRequetes);
  if (it == retenus().end()) {
    if (std::optional<plateforme::IdVeille> veille = plateforme::veiller(dossierRequetes)) {
      return &retenus()
                  .emplace(std::string(dossierRequetes), Retenu{.veille = veille})
                  .first->second;
    }
  } else if (it->second.veille) {
    return &it->second;
  }
  auto empreinte = plateforme::empreinteFichier(dossierRequetes);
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

bool EstNomDeDemande(std::string_view nom) {
  return extensionEst(nom, ".json") && !estReserve(nom);
}

Statut Balayer(std::string_view racine, const VisiteDemande& demande, const VisiteIgnoree& ignoree,
               std::size_t lot) {
  auto societes = plateforme::listerDossierSiPresent(racine);
  if (!societes) {
    return societes.entourer(fmt::format("lecture {}", racine));
  }
  if (!*societes) {
    return {};
  }
  for (const Entree& societe : **societes) {
    if (!societe.estDossier) {
      continue;
    }
    if (Statut donnee =
            balayerDossier(joindre(joindre(racine, societe.nom), "om"), demande, ignoree, lot);
        !donnee) {
      return donnee;
    }
  }
  return {};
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

bool EstProtege(std::string_view fichier, std::uint64_t taille) {
  const std::string nom = plateforme::nomDe(fichier);
  const std::string dossier = plateforme::nomDe(plateforme::dossierDe(fichier));
  return estFichierSociete(nom) || estReserve(nom) || texte::egauxSansCasse(dossier, "chat") ||
         dossier == ".en-cours" || dossier == ".cles" || dossier == ".etat" ||
         (taille == plateforme::tailleCleDeProtection && plateforme::estCleDeProtection(fichier));
}

Resultat<DossierSage> TrouverDossier(std::string_view dossierRequetes) {
  std::optional<std::string> mae; // the first in name order
  std::optional<std::string> gcm; // the last
  Statut lu = plateforme::parcourirDossier(
      dossierRequetes, [&](std::string_view nom, plateforme::Genre genre) {
        if (genre == plateforme::Genre::dossier) {
          return;
        }
        if (extensionEst(nom, ".mae")) {
          if (!mae || nom < *mae) {
            mae = std::string(nom);
          }
        } else if (extensionEst(nom, ".gcm") && (!gcm || nom > *gcm)) {
          gcm = std::string(nom);
        }
      });
  if (!lu) {
    return lu.entourer(fmt::format("lecture {}", dossierRequetes));
  }
  if (!mae && !gcm) {
    return faute("aucun fichier dossier (.mae/.gcm) trouvé dans {}", dossierRequetes);
  }
  return DossierSage{"mae", joindre(dossierRequetes, mae ? *mae : *gcm)};
}

Resultat<DossierSage> DossierRetenu(std::string_view dossierRequetes) {
  return dossierDe(retenuPour(dossierRequetes), dossierRequetes);
}

std::optional<plateforme::Empreinte> AvantDeplacement(std::string_view dossier) {
  auto it = retenus().find(dossier);
  if (it == retenus().end() || it->second.veille) {
    return std::nullopt;
  }
  auto avant = plateforme::empreinteFichier(dossier);
  return avant ? std::optional(*avant) : std::nullopt;
}

void ApresDeplacement(std::string_view dossier, const plateforme::Empreinte& avant) {
  auto it = retenus().find(dossier);
  if (it == retenus().end() || it->second.veille || it->second.dossier != avant) {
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
