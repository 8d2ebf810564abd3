// The shared file of a company's claims, "om/.en-cours/.reclamations", and its slots: the locks
// of request names among processes, and the slot each claiming process owns, holding its claim.
// Internal to the claim (reclamation.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pending/reclamation.h"
#include "plateforme/veille.h"
#include "plateforme/verrou.h"
#include "texte/resultat.h"

namespace vandrake::pending::detail {

// Bytes of a slot.
inline constexpr std::uint64_t tailleCase = 8192;

// The lock of a request's name in the shared file.
std::uint64_t positionDemande(std::string_view nom);

// "om/.en-cours", where the shared file and the markers are.
std::string dossierMarques(std::string_view om);

// What this process keeps for the claims of one company: the shared file, and the slot it owns
// there, which holds one claim at a time.
struct Societe {
  std::string dossier; // "om/.en-cours"
  plateforme::FichierPartage fichier;
  std::optional<std::uint64_t> maCase;
  bool caseOccupee = false;
  std::vector<std::uint64_t> tenues; // name locks held here
  std::size_t tampon = 4096;         // to read the shared file in one system read
  // A watch on `dossier` tells when a marker may have appeared there; without one, or while a
  // name other than the shared file's is there, each marker is looked for by its path.
  std::optional<plateforme::IdVeille> veille;
  bool veilleEssayee = false;
  bool aRelire = true;     // a name came or went since the folder was last read
  bool sansMarque = false; // the folder held the shared file alone when last read

  Societe(std::string d, plateforme::FichierPartage f);

  // The path of the shared file, for messages.
  std::string chemin() const;

  // The lock of `position`; none when another claim holds it, here or in another process.
  Resultat<std::optional<Garde>> prendre(std::uint64_t position);

  // With `position` held here: the claims other slots make on a name of that position are of
  // processes that stopped (a live one holds the lock of its claim), and become markers. Whether
  // one of them was a claim on `nom`.
  Resultat<bool> relever(std::string_view nom, std::uint64_t position);

  // Writes the first line of the claim on `nom` into this process's slot, taking one the first
  // time; its size, none when the slot holds another claim or the line does not fit.
  Resultat<std::optional<std::uint64_t>> inscrire(std::string_view nom, const Marque& marque);

  // Writes the answer of `marque` after the first line of `entete` bytes; false when it does not
  // fit in the slot.
  Resultat<bool> completer(std::uint64_t entete, const Marque& marque);

  // Empties this process's slot.
  Statut vider();

  // The slots of processes that are gone, their claims turned into markers.
  void reprendreCases();

  // Whether the folder holds no marker, as its watch tells; false when it is not watched.
  bool aucuneMarque();

private:
  Statut prendreCase();
};

// The claims of the company of `om`, its shared file opened once for the process; none when no
// claim was ever taken there and `creer` is false.
Resultat<Societe*> societe(std::string_view om, bool creer);

// A change reported by a watch (see `plateforme::releverVeilles`) that is not one of a request
// folder's: that of a folder of markers.
void changementDeMarques(plateforme::IdVeille veille, std::string_view nom);

// Every change the watches reported since the last look, given to their folders (dossiers.cpp).
void appliquerVeilles();

// The claims the slots of the shared file of `om` hold, read without a lock.
void ajouterCasesEnCours(std::string_view om, std::vector<ReclamationEnCours>& liste);

} // namespace vandrake::pending::detail
