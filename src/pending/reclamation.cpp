#include "pending/reclamation.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "pending/cles.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "texte/casse.h"

namespace vandrake::pending {

namespace {

// The first line of a process file: the claim it works on.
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

namespace vandrake::pending {

namespace {

using plateforme::FichierPartage;
using plateforme::FichierVerrouille;

constexpr std::string_view nomPartage = ".reclamations";
// Each process that claims in a company owns a slot of its shared file.
constexpr std::uint64_t tailleCase = 8192;
constexpr std::uint64_t nombreCases = 4096;
// Locks of the shared file: request names, then slots.
constexpr std::uint64_t etendue = std::uint64_t{1} << 39;
constexpr std::uint64_t verrousCases = FichierPartage::debutVerrous + etendue;

// FNV-1a of the name folded: names one file system may take for the same file share a lock.
std::uint64_t positionDemande(std::string_view nom) {
  std::uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : texte::replierCasse(nom)) {
    h = (h ^ c) * 1099511628211ull;
  }
  return FichierPartage::debutVerrous + h % etendue;
}

std::string dossierMarques(std::string_view om) {
  return plateforme::joindre(om, ".en-cours");
}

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
  const std::size_t fin = c.find('\n');
  Lue lue;
  if (fin == std::string_view::npos || !json::lire(c.substr(0, fin), lue.entete) ||
      lue.entete.demande.empty()) {
    return std::nullopt;
  }
  const std::string_view reste = c.substr(fin + 1);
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

} // namespace

namespace detail {

// What this process keeps for the claims of one company: the shared file, and the slot it owns
// there, which holds one claim at a time.
struct Societe {
  std::string dossier; // "om/.en-cours"
  FichierPartage fichier;
  std::optional<std::uint64_t> maCase;
  bool caseOccupee = false;
  std::set<std::uint64_t> tenues;
  std::size_t tampon = 4096; // to read the shared file in one system read

  Societe(std::string d, FichierPartage f) : dossier(std::move(d)), fichier(std::move(f)) {}

  // The lock of `position`; none when another claim holds it, here or in another process.
  Resultat<std::optional<Garde>> prendre(std::uint64_t position) {
    if (tenues.contains(position)) {
      return std::optional<Garde>();
    }
    Resultat<bool> pris = fichier.prendre(position);
    if (!pris) {
      return pris.faute();
    }
    if (!*pris) {
      return std::optional<Garde>();
    }
    tenues.insert(position);
    return std::optional(Garde(this, position));
  }

  std::uint64_t debutCase() const { return *maCase * tailleCase; }

  Statut prendreCase();
};

} // namespace detail

namespace {

using detail::Societe;

std::map<std::string, std::unique_ptr<Societe>, std::less<>>& societes() {
  static std::map<std::string, std::unique_ptr<Societe>, std::less<>> ouvertes;
  return ouvertes;
}

// The claims of the company of `om`, its shared file opened once for the process; none when no
// claim was ever taken there and `creer` is false.
Resultat<Societe*> societe(std::string_view om, bool creer) {
  auto it = societes().find(om);
  if (it != societes().end()) {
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
  societes().emplace(std::string(om), std::move(cree));
  return s;
}

// The claim of a slot turned into a marker of its own, left unlocked as its stopped process would
// have left it. A marker already there is kept.
Statut convertir(const Societe& s, const Lue& lue) {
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
    (void)s.fichier.ecrire(k * tailleCase, std::string_view("\0", 1));
    s.fichier.rendre(verrousCases + k);
  }
}

// With `position` held here: the claims other slots make on a name of that position are of
// processes that stopped (a live one holds the lock of its claim), and become markers. Whether
// one of them was a claim on `nom`.
Resultat<bool> relever(Societe& s, std::string_view nom, std::uint64_t position) {
  Resultat<std::string> contenu = s.fichier.lire(s.tampon);
  if (!contenu) {
    return contenu.entourer(fmt::format("lecture {}", plateforme::joindre(s.dossier, nomPartage)));
  }
  s.tampon = std::max<std::size_t>(s.tampon, contenu->size() + 1);
  bool marque = false;
  for (std::uint64_t k = 0; k < nombreDeCases(*contenu); ++k) {
    if (k == s.maCase) {
      continue;
    }
    std::optional<Lue> lue = lireCase(*contenu, k);
    if (!lue || positionDemande(lue->entete.demande) != position) {
      continue;
    }
    if (Statut c = convertir(s, *lue); !c) {
      return c.faute();
    }
    viderCase(s, k);
    marque = marque || texte::egauxSansCasse(lue->entete.demande, nom);
  }
  return marque;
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
  return !lue || s.fichier.ecrire(k * tailleCase, std::string_view("\0", 1));
}

} // namespace

Statut detail::Societe::prendreCase() {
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
  return faute("aucune case libre dans {}", plateforme::joindre(dossier, nomPartage));
}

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
    societe_->tenues.erase(position_);
    societe_ = nullptr;
  }
}

std::string CheminMarque(std::string_view fichier) {
  return plateforme::joindre(dossierMarques(plateforme::dossierDe(fichier)),
                             plateforme::nomDe(fichier));
}

Resultat<std::optional<Reclamation>> Reclamation::Prendre(std::string_view fichier,
                                                          std::optional<Garde> garde) {
  const std::string nom = plateforme::nomDe(fichier);
  Resultat<Societe*> s = societe(plateforme::dossierDe(fichier), true);
  if (!s) {
    return s.faute();
  }
  if (!garde) {
    Resultat<std::optional<Garde>> prise = (*s)->prendre(positionDemande(nom));
    if (!prise) {
      return prise.entourer(fmt::format("verrou {}", nom));
    }
    if (!*prise) {
      return std::optional<Reclamation>();
    }
    Resultat<bool> marque = relever(**s, nom, positionDemande(nom));
    if (!marque) {
      return marque.faute();
    }
    // A claim of another run, or the request handled and archived by another process since it
    // was read.
    Resultat<plateforme::InfoFichier> deLaMarque = plateforme::infoFichier(CheminMarque(fichier));
    Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(fichier);
    if (*marque || !deLaMarque || deLaMarque->existe || (info && !info->existe)) {
      return std::optional<Reclamation>();
    }
    garde = std::move(*prise);
  }
  Reclamation r(std::move(garde), CheminMarque(fichier),
                Marque{.processus = plateforme::identifiantProcessus(),
                       .debut = DateLocale(true),
                       .jour = JourCourant()});
  Resultat<std::string> entete =
      json::ecrire(Entete{nom, r.marque_.processus, r.marque_.debut, r.marque_.jour});
  if (!entete) {
    return entete.faute();
  }
  entete->push_back('\n');
  entete->push_back('\0');
  if (!(*s)->maCase) {
    if (Statut c = (*s)->prendreCase(); !c) {
      return c.faute();
    }
  }
  if ((*s)->caseOccupee || entete->size() > tailleCase) {
    // The slot holds another claim: this one gets a marker of its own.
    if (Statut g = r.garder(false); !g) {
      return g.faute();
    }
    return std::optional(std::move(r));
  }
  if (Statut e = (*s)->fichier.ecrire((*s)->debutCase(), *entete); !e) {
    (void)(*s)->fichier.ecrire((*s)->debutCase(), std::string_view("\0", 1));
    return e.entourer(fmt::format("écriture {}", plateforme::joindre((*s)->dossier, nomPartage)));
  }
  (*s)->caseOccupee = true;
  r.fiche_ = *s;
  r.entete_ = entete->size() - 1; // the answer is written over the NUL
  return std::optional(std::move(r));
}

Resultat<ExamenReclamation> Reclamation::Examiner(std::string_view fichier) {
  const std::string nom = plateforme::nomDe(fichier);
  Resultat<Societe*> s = societe(plateforme::dossierDe(fichier), false);
  if (!s) {
    return s.faute();
  }
  std::optional<Garde> garde;
  if (*s != nullptr) {
    Resultat<std::optional<Garde>> prise = (*s)->prendre(positionDemande(nom));
    if (!prise) {
      return prise.entourer(fmt::format("verrou {}", nom));
    }
    if (!*prise) {
      return ExamenReclamation{.etat = EtatReclamation::tenue};
    }
    if (Resultat<bool> marque = relever(**s, nom, positionDemande(nom)); !marque) {
      return marque.faute();
    }
    garde = std::move(*prise);
  }
  const std::string marque = CheminMarque(fichier);
  Resultat<plateforme::OuvertureVerrou> ouverture = FichierVerrouille::reprendre(marque);
  if (!ouverture) {
    return ouverture.entourer(fmt::format("ouverture {}", marque));
  }
  switch (ouverture->etat) {
  case plateforme::EtatVerrou::absent:
    return ExamenReclamation{.garde = std::move(garde)};
  case plateforme::EtatVerrou::tenu:
    return ExamenReclamation{.etat = EtatReclamation::tenue};
  case plateforme::EtatVerrou::libre:
    break;
  }
  Marque contenu;
  if (!json::lire(ouverture->contenu, contenu)) {
    contenu = Marque{}; // cut short by the stop itself: nothing recorded
  }
  Reclamation reprise(std::move(garde), marque, std::move(contenu));
  reprise.fichier_ = std::move(ouverture->fichier);
  return ExamenReclamation{EtatReclamation::abandonnee, std::move(reprise)};
}

Reclamation::Reclamation(Reclamation&& autre) noexcept
    : garde_(std::move(autre.garde_)), chemin_(std::move(autre.chemin_)),
      marque_(std::move(autre.marque_)), fichier_(std::move(autre.fichier_)),
      fiche_(std::exchange(autre.fiche_, nullptr)), entete_(autre.entete_) {
  autre.fichier_.reset();
}

Reclamation& Reclamation::operator=(Reclamation&& autre) noexcept {
  if (this != &autre) {
    fermer();
    garde_ = std::move(autre.garde_);
    chemin_ = std::move(autre.chemin_);
    marque_ = std::move(autre.marque_);
    fichier_ = std::move(autre.fichier_);
    autre.fichier_.reset();
    fiche_ = std::exchange(autre.fiche_, nullptr);
    entete_ = autre.entete_;
  }
  return *this;
}

Reclamation::~Reclamation() {
  fermer();
}

void Reclamation::fermer() {
  if (fiche_ != nullptr && !garder(false)) {
    // Neither in a marker nor released: the claim stays in the slot.
    retenir();
    fiche_ = nullptr;
  }
  fichier_.reset();
  garde_.reset();
}

// The request's name stays locked until the process ends: a claim its slot may still hold is
// never taken for one of a stopped process.
void Reclamation::retenir() {
  if (garde_) {
    garde_->societe_ = nullptr;
  }
}

// The claim moved from the slot into a marker of its own, which outlives this object.
Statut Reclamation::garder(bool surDisque) {
  Resultat<std::string> texte = json::ecrire(marque_);
  if (!texte) {
    return texte.faute();
  }
  if (!fichier_) {
    Resultat<std::optional<FichierVerrouille>> cree = FichierVerrouille::creer(chemin_, *texte);
    if (!cree) {
      // The folder is looked at only when a marker cannot be created in it.
      if (Statut s = plateforme::creerDossiers(plateforme::dossierDe(chemin_)); !s) {
        return s.entourer(fmt::format("création dossier {}", plateforme::dossierDe(chemin_)));
      }
      cree = FichierVerrouille::creer(chemin_, *texte);
    }
    if (!cree) {
      return cree.entourer(fmt::format("création {}", chemin_));
    }
    if (!*cree) {
      return faute("création {}: une marque porte déjà ce nom", chemin_);
    }
    fichier_ = std::move(**cree);
  }
  if (surDisque) {
    if (Statut s = fichier_->remplacer(*texte, true); !s) {
      return s;
    }
  }
  if (fiche_ != nullptr) {
    if (fiche_->fichier.ecrire(fiche_->debutCase(), std::string_view("\0", 1))) {
      fiche_->caseOccupee = false;
    } else {
      retenir();
    }
    fiche_ = nullptr;
  }
  return {};
}

Statut Reclamation::Enregistrer(const model::Reponse& reponse, std::string empreinte,
                                bool surDisque) {
  marque_.reponse = reponse;
  marque_.empreinte = std::move(empreinte);
  if (fiche_ != nullptr && !surDisque) {
    Resultat<std::string> suite = json::ecrire(Suite{marque_.reponse, marque_.empreinte});
    if (!suite) {
      return suite.faute();
    }
    suite->push_back('\n');
    suite->push_back('\0');
    if (entete_ + suite->size() <= tailleCase) {
      return fiche_->fichier.ecrire(fiche_->debutCase() + entete_, *suite);
    }
  }
  if (fiche_ != nullptr) {
    return garder(surDisque);
  }
  Resultat<std::string> texte = json::ecrire(marque_);
  if (!texte) {
    return texte.faute();
  }
  return fichier_->remplacer(*texte, surDisque);
}

Statut Reclamation::Liberer() {
  Statut s;
  if (fiche_ != nullptr) {
    s = fiche_->fichier.ecrire(fiche_->debutCase(), std::string_view("\0", 1));
    if (!s) {
      return s;
    }
    fiche_->caseOccupee = false;
    fiche_ = nullptr;
  } else if (fichier_) {
    s = fichier_->supprimer();
    fichier_.reset();
  }
  garde_.reset();
  return s;
}

std::vector<ReclamationEnCours> ReclamationsEnCours(std::string_view om) {
  const std::string dossier = dossierMarques(om);
  std::vector<ReclamationEnCours> liste;
  if (Resultat<std::string> partage =
          plateforme::lireFichier(plateforme::joindre(dossier, nomPartage))) {
    for (std::uint64_t k = 0; k < nombreDeCases(*partage); ++k) {
      if (std::optional<Lue> lue = lireCase(*partage, k)) {
        liste.push_back({lue->entete.demande, lue->entete.processus, lue->entete.debut});
      }
    }
  }
  auto entrees = plateforme::listerDossierSiPresent(dossier);
  if (entrees && *entrees) {
    for (const plateforme::Entree& e : **entrees) {
      if (e.estDossier || !texte::egauxSansCasse(plateforme::extensionDe(e.nom), ".json")) {
        continue;
      }
      Marque m;
      Resultat<std::string> texte = FichierVerrouille::lire(plateforme::joindre(dossier, e.nom));
      if (!texte || !json::lire(*texte, m)) {
        m = Marque{}; // cut short by a stop
      }
      liste.push_back({e.nom, m.processus, m.debut});
    }
  }
  std::ranges::sort(liste, {}, &ReclamationEnCours::nom);
  return liste;
}

void RetirerMarquesOrphelines(std::string_view om) {
  if (Resultat<Societe*> s = societe(om, false); s && *s != nullptr) {
    // The slots of processes that are gone.
    Resultat<std::string> contenu = (*s)->fichier.lire();
    for (std::uint64_t k = 0; contenu && k < nombreDeCases(*contenu); ++k) {
      Resultat<bool> libre =
          k == (*s)->maCase ? Resultat<bool>(false) : (*s)->fichier.prendre(verrousCases + k);
      if (libre && *libre) {
        (void)reprendreCase(**s, *contenu, k);
        (*s)->fichier.rendre(verrousCases + k);
      }
    }
  }
  auto marques = plateforme::listerDossierSiPresent(dossierMarques(om));
  if (!marques || !*marques) {
    return;
  }
  for (const plateforme::Entree& e : **marques) {
    // Only markers: a file being prepared under another name is left to its process.
    if (e.estDossier || !texte::egauxSansCasse(plateforme::extensionDe(e.nom), ".json")) {
      continue;
    }
    const std::string requete = plateforme::joindre(om, e.nom);
    Resultat<plateforme::InfoFichier> info = plateforme::infoFichier(requete);
    if (!info || info->existe) {
      continue;
    }
    Resultat<ExamenReclamation> examen = Reclamation::Examiner(requete);
    if (!examen || !examen->reprise) {
      continue;
    }
    const Marque& m = examen->reprise->marque();
    if (!m.reponse || m.jour < JourCourant() - JoursConservation(om)) {
      (void)examen->reprise->Liberer();
    }
  }
}

} // namespace vandrake::pending
