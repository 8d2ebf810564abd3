#include "pending/partage.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <utility>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "texte/casse.h"
#include "texte/empreinte.h"

namespace vandrake::pending {

namespace {

// The first line of a slot: the claim it holds.
struct Entete {
  std::string demande;
  std::int64_t processus = 0;
  std::string debut;
  std::int64_t jour = 0;
};

// What follows it once the request is answered.
struct Suite {
  std::optional<model::Reponse> reponse;
  std::string empreinte;
};

} // namespace
} // namespace vandrake::pending

namespace vandrake::json {

template <> struct Champs<pending::Entete> {
  static constexpr auto liste = std::tuple{
      champ("demande", &pending::Entete::demande),
      champ("processus", &pending::Entete::processus),
      champ("debut", &pending::Entete::debut),
      champ("jour", &pending::Entete::jour),
  };
};

template <> struct Champs<pending::Suite> {
  static constexpr auto liste = std::tuple{
      champ("reponse", &pending::Suite::reponse, omisSiVide),
      champ("empreinte", &pending::Suite::empreinte, omisSiVide),
  };
};

} // namespace vandrake::json

namespace vandrake::pending::detail {

namespace {

using plateforme::FichierPartage;
using plateforme::FichierVerrouille;

constexpr std::string_view nomPartage = ".reclamations";
constexpr std::uint64_t nombreCases = 4096;
// Locks of the shared file: request names, then slots.
constexpr std::uint64_t etendue = std::uint64_t{1} << 39;
constexpr std::uint64_t verrousCases = FichierPartage::debutVerrous + etendue;
constexpr std::string_view fin("\0", 1);

// A slot as read: its claim, none when it is empty or was cut short as it was begun. A slot holds
// the first line, then the answer's line, each written followed by a NUL that ends the slot.
struct Lue {
  Entete entete;
  Suite suite;
};

std::optional<Lue> lireCase(std::string_view contenu, std::uint64_t k) {
  if (k * tailleCase >= contenu.size()) {
    return std::nullopt;
  }
  std::string_view c = contenu.substr(k * tailleCase, tailleCase);
  c = c.substr(0, c.find('\0'));
  const std::size_t finEntete = c.find('\n');
  Lue lue;
  if (finEntete == std::string_view::npos || !json::lire(c.substr(0, finEntete), lue.entete) ||
      lue.entete.demande.empty()) {
    return std::nullopt;
  }
  const std::string_view reste = c.substr(finEntete + 1);
  const std::size_t finSuite = reste.find('\n');
  if (finSuite == std::string_view::npos || !json::lire(reste.substr(0, finSuite), lue.suite)) {
    lue.suite = Suite{}; // none yet, or cut short by the stop itself
  }
  return lue;
}

std::uint64_t nombreDeCases(std::string_view contenu) {
  return (contenu.size() + tailleCase - 1) / tailleCase;
}

Marque marqueDe(const Lue& lue) {
  return Marque{lue.entete.processus, lue.entete.debut, lue.entete.jour, lue.suite.reponse,
                lue.suite.empreinte};
}

// The claim of a slot turned into a marker of its own, left unlocked as its stopped process would
// have left it. A marker already there is kept.
Statut convertir(Societe& s, const Lue& lue) {
  s.aRelire = true; // without waiting for the watch to report it
  Resultat<std::string> texte = json::ecrire(marqueDe(lue));
  if (!texte) {
    return texte.faute();
  }
  const std::string marque = plateforme::joindre(s.dossier, plateforme::nomDe(lue.entete.demande));
  Resultat<std::optional<FichierVerrouille>> cree = FichierVerrouille::creer(marque, *texte);
  if (!cree) {
    return cree.entourer(fmt::format("création {}", marque));
  }
  return {};
}

// Empties slot `k` when no process owns it.
void viderCase(Societe& s, std::uint64_t k) {
  Resultat<bool> libre = s.fichier.prendre(verrousCases + k);
  if (libre && *libre) {
    (void)s.fichier.ecrire(k * tailleCase, fin);
    s.fichier.rendre(verrousCases + k);
  }
}

// A slot of a process that is gone: its claim becomes a marker when its name can be locked here
// (otherwise the process that holds the name does so); whether the slot is now empty.
bool reprendreCase(Societe& s, std::string_view contenu, std::uint64_t k) {
  std::optional<Lue> lue = lireCase(contenu, k);
  if (lue) {
    Resultat<std::optional<Garde>> garde = s.prendre(positionDemande(lue->entete.demande));
    if (!garde || !*garde || !convertir(s, *lue)) {
      return false;
    }
  }
  return !lue || s.fichier.ecrire(k * tailleCase, fin);
}

// The line `valeur` as a slot holds it: followed by its end of line and the NUL that ends the
// slot.
template <typename T> Resultat<std::string> ligneDeCase(const T& valeur) {
  Resultat<std::string> texte = json::ecrire(valeur);
  if (texte) {
    texte->push_back('\n');
    texte->push_back('\0');
  }
  return texte;
}

} // namespace

// FNV-1a of the name folded: names one file system may take for the same file share a lock.
std::uint64_t positionDemande(std::string_view nom) {
  return FichierPartage::debutVerrous + texte::fnv1a64(texte::replierCasse(nom)) % etendue;
}

std::string dossierMarques(std::string_view om) {
  return plateforme::joindre(om, ".en-cours");
}

Societe::Societe(std::string d, FichierPartage f) : dossier(std::move(d)), fichier(std::move(f)) {}

std::string Societe::chemin() const {
  return plateforme::joindre(dossier, nomPartage);
}

Resultat<std::optional<Garde>> Societe::prendre(std::uint64_t position) {
  if (std::ranges::find(tenues, position) != tenues.end()) {
    return std::optional<Garde>();
  }
  Resultat<bool> pris = fichier.prendre(position);
  if (!pris) {
    return pris.faute();
  }
  if (!*pris) {
    return std::optional<Garde>();
  }
  tenues.push_back(position);
  return std::optional(Garde(this, position));
}

Resultat<bool> Societe::relever(std::string_view nom, std::uint64_t position) {
  Resultat<std::string> contenu = fichier.lire(tampon);
  if (!contenu) {
    return contenu.entourer(fmt::format("lecture {}", chemin()));
  }
  tampon = std::max<std::size_t>(tampon, contenu->size() + 1);
  bool marque = false;
  for (std::uint64_t k = 0; k < nombreDeCases(*contenu); ++k) {
    if (k == maCase) {
      continue;
    }
    std::optional<Lue> lue = lireCase(*contenu, k);
    if (!lue || positionDemande(lue->entete.demande) != position) {
      continue;
    }
    if (Statut c = convertir(*this, *lue); !c) {
      return c.faute();
    }
    viderCase(*this, k);
    marque = marque || texte::egauxSansCasse(lue->entete.demande, nom);
  }
  return marque;
}

Statut Societe::prendreCase() {
  for (std::uint64_t k = 0; k < nombreCases; ++k) {
    Resultat<bool> pris = fichier.prendre(verrousCases + k);
    if (!pris) {
      return pris.faute();
    }
    if (!*pris) {
      continue;
    }
    Resultat<std::string> contenu = fichier.lire();
    if (!contenu) {
      fichier.rendre(verrousCases + k);
      return contenu.faute();
    }
    if (reprendreCase(*this, *contenu, k)) {
      maCase = k;
      return {};
    }
    fichier.rendre(verrousCases + k);
  }
  return faute("aucune case libre dans {}", chemin());
}

Resultat<std::optional<std::uint64_t>> Societe::inscrire(std::string_view nom,
                                                         const Marque& marque) {
  Resultat<std::string> entete =
      ligneDeCase(Entete{std::string(nom), marque.processus, marque.debut, marque.jour});
  if (!entete) {
    return entete.faute();
  }
  if (!maCase) {
    if (Statut c = prendreCase(); !c) {
      return c.faute();
    }
  }
  if (caseOccupee || entete->size() > tailleCase) {
    return std::optional<std::uint64_t>();
  }
  if (Statut e = fichier.ecrire(*maCase * tailleCase, *entete); !e) {
    (void)fichier.ecrire(*maCase * tailleCase, fin);
    return e.entourer(fmt::format("écriture {}", chemin()));
  }
  caseOccupee = true;
  return std::optional<std::uint64_t>(entete->size() - 1); // the answer is written over the NUL
}

Resultat<bool> Societe::completer(std::uint64_t entete, const Marque& marque) {
  Resultat<std::string> suite = ligneDeCase(Suite{marque.reponse, marque.empreinte});
  if (!suite) {
    return suite.faute();
  }
  if (entete + suite->size() > tailleCase) {
    return false;
  }
  if (Statut e = fichier.ecrire(*maCase * tailleCase + entete, *suite); !e) {
    return e.faute();
  }
  return true;
}

Statut Societe::vider() {
  Statut s = fichier.ecrire(*maCase * tailleCase, fin);
  if (s) {
    caseOccupee = false;
  }
  return s;
}

void Societe::reprendreCases() {
  Resultat<std::string> contenu = fichier.lire();
  for (std::uint64_t k = 0; contenu && k < nombreDeCases(*contenu); ++k) {
    Resultat<bool> libre = k == maCase ? Resultat<bool>(false) : fichier.prendre(verrousCases + k);
    if (libre && *libre) {
      (void)reprendreCase(*this, *contenu, k);
      fichier.rendre(verrousCases + k);
    }
  }
}

bool Societe::aucuneMarque() {
  if (!veilleEssayee) {
    veilleEssayee = true;
    veille = plateforme::veiller(dossier);
    aRelire = true;
  }
  if (!veille) {
    return false;
  }
  appliquerVeilles();
  if (veille && aRelire) {
    // Read after the watch is set: a marker made since is reported.
    bool seul = true;
    const Statut lu =
        plateforme::parcourirDossier(dossier, [&](std::string_view nom, plateforme::Genre) {
          seul = seul && nom == nomPartage;
        });
    aRelire = !lu;
    sansMarque = lu && seul;
  }
  return veille && sansMarque;
}

namespace {

std::map<std::string, std::unique_ptr<Societe>, std::less<>>& ouvertes() {
  static std::map<std::string, std::unique_ptr<Societe>, std::less<>> societes;
  return societes;
}

} // namespace

void changementDeMarques(plateforme::IdVeille veille, std::string_view nom) {
  for (auto& [om, s] : ouvertes()) {
    if (!s->veille || (veille != plateforme::toutes && *s->veille != veille)) {
      continue;
    }
    if (nom.empty()) {
      // Lost track: watched again from the next look.
      plateforme::oublierVeille(*s->veille);
      s->veille.reset();
      s->veilleEssayee = false;
    } else if (nom != nomPartage) {
      s->aRelire = true;
    }
  }
}

Resultat<Societe*> societe(std::string_view om, bool creer) {
  auto it = ouvertes().find(om);
  if (it != ouvertes().end()) {
    return it->second.get();
  }
  const std::string dossier = dossierMarques(om);
  const std::string chemin = plateforme::joindre(dossier, nomPartage);
  auto fichier = FichierPartage::ouvrir(chemin, creer);
  if (!fichier && creer) {
    // The folder is looked at only when the file cannot be opened in it.
    if (Statut s = plateforme::creerDossiers(dossier); !s) {
      return s.entourer(fmt::format("création dossier {}", dossier));
    }
    fichier = FichierPartage::ouvrir(chemin, creer);
  }
  if (!fichier) {
    return fichier.entourer(fmt::format("ouverture {}", chemin));
  }
  if (!*fichier) {
    return static_cast<Societe*>(nullptr);
  }
  auto cree = std::make_unique<Societe>(dossier, std::move(**fichier));
  Societe* s = cree.get();
  ouvertes().emplace(std::string(om), std::move(cree));
  return s;
}

void ajouterCasesEnCours(std::string_view om, std::vector<ReclamationEnCours>& liste) {
  Resultat<std::string> partage =
      plateforme::lireFichier(plateforme::joindre(dossierMarques(om), nomPartage));
  if (!partage) {
    return;
  }
  for (std::uint64_t k = 0; k < nombreDeCases(*partage); ++k) {
    if (std::optional<Lue> lue = lireCase(*partage, k)) {
      liste.push_back({lue->entete.demande, lue->entete.processus, lue->entete.debut});
    }
  }
}

} // namespace vandrake::pending::detail

namespace vandrake::pending {

Garde::Garde(Garde&& autre) noexcept
    : societe_(std::exchange(autre.societe_, nullptr)), position_(autre.position_) {}

Garde& Garde::operator=(Garde&& autre) noexcept {
  if (this != &autre) {
    rendre();
    societe_ = std::exchange(autre.societe_, nullptr);
    position_ = autre.position_;
  }
  return *this;
}

Garde::~Garde() {
  rendre();
}

void Garde::rendre() {
  if (societe_ != nullptr) {
    societe_->fichier.rendre(position_);
    std::erase(societe_->tenues, position_);
    societe_ = nullptr;
  }
}

} // namespace vandrake::pending
