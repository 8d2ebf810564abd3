// The claim on a request being written into Sage. Each company keeps one shared file,
// "om/.en-cours/.reclamations": its bytes far past its content lock request names among
// processes, and each process that claims there owns a slot of it, holding the claim it works on
// (the request's name, the process and the start, then the answer once known). Claiming costs one
// lock and one write, no file made or removed. A claim whose name is no longer locked tells that
// its process stopped after Sage may have written: it is turned into a marker of its own,
// "om/.en-cours/<name>", as is a claim that must outlive its process (an answer kept because the
// request could not be archived) or that finds the slot in use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "model/reponse.h"
#include "plateforme/verrou.h"
#include "texte/resultat.h"

namespace vandrake::pending {

// What a claim holds: the run that took it, and the answer once the request is answered, until
// that answer is delivered or the request archived.
struct Marque {
  std::int64_t processus = 0;
  std::string debut;
  std::int64_t jour = 0; // days since 1970-01-01 (UTC) at the start
  std::optional<model::Reponse> reponse;
  std::string empreinte; // of the answered request's `methode` and `data` (EmpreinteMarque)
};

// The digest a claim keeps with its answer, to tell the answered request from another one
// dropped under its name: 16 hexadecimal digits (FNV-1a on 64 bits) of `methode` and `data`.
std::string EmpreinteMarque(std::string_view methode, std::string_view data);

// Whether `empreinte`, kept by a claim, is that of this `methode` and `data`; a digest of 64
// digits is the SHA-256 of EmpreinteDemande that earlier versions kept.
bool MemeDemande(std::string_view empreinte, std::string_view methode, std::string_view data);

// The marker of the request file `fichier`.
std::string CheminMarque(std::string_view fichier);

// Removes, in the "om" folder `om`, the files of processes that are gone (their claim turned into
// a marker first) and the markers whose request is no longer there and that no live process
// holds: a run stopped between the archive move and the removal of its marker. One that holds an
// answer not delivered stays for a resend of the same path, as long as the company keeps its
// idempotency keys.
void RetirerMarquesOrphelines(std::string_view om);

// A claim as any process may read it, taking no lock: the request's name, the process that took
// it and when. Whether that process still runs is for the reader to find.
struct ReclamationEnCours {
  std::string nom;
  std::int64_t processus = 0;
  std::string debut;
};

// The claims of the "om" folder `om`, in name order: those processes work on, and the markers.
std::vector<ReclamationEnCours> ReclamationsEnCours(std::string_view om);

namespace detail {
struct Societe;
}

// The lock of a request's name among the processes of its company, held by this process.
class Garde {
public:
  Garde(Garde&& autre) noexcept;
  Garde& operator=(Garde&& autre) noexcept;
  Garde(const Garde&) = delete;
  Garde& operator=(const Garde&) = delete;
  ~Garde();

private:
  friend class Reclamation;
  friend struct detail::Societe;
  Garde(detail::Societe* societe, std::uint64_t position)
      : societe_(societe), position_(position) {}
  void rendre();

  detail::Societe* societe_ = nullptr;
  std::uint64_t position_ = 0;
};

enum class EtatReclamation { libre, tenue, abandonnee };
struct ExamenReclamation;

class Reclamation {
public:
  // Takes the claim on a request; none when another process holds or held it, or when it is
  // gone. `garde`, the lock its examination kept, spares looking again.
  static Resultat<std::optional<Reclamation>> Prendre(std::string_view fichier,
                                                      std::optional<Garde> garde = {});

  // The state of the claim on a request; a free one keeps the request's name locked.
  static Resultat<ExamenReclamation> Examiner(std::string_view fichier);

  Reclamation(Reclamation&& autre) noexcept;
  Reclamation& operator=(Reclamation&& autre) noexcept;
  Reclamation(const Reclamation&) = delete;
  Reclamation& operator=(const Reclamation&) = delete;
  // Not released, the claim stays for the next runs, as a marker of its own.
  ~Reclamation();

  // What the claim held; an unreadable marker gives an empty one.
  const Marque& marque() const { return marque_; }

  // Keeps `reponse`, the answer to the request whose digest is `empreinte`; on the disk, in a
  // marker of its own, unless `surDisque` is false (it then outlives the process, not the
  // system).
  Statut Enregistrer(const model::Reponse& reponse, std::string empreinte, bool surDisque = true);

  // Ends the claim.
  Statut Liberer();

private:
  Reclamation(std::optional<Garde> garde, std::string chemin, Marque marque)
      : garde_(std::move(garde)), chemin_(std::move(chemin)), marque_(std::move(marque)) {}
  Statut garder(bool surDisque);
  void retenir();
  void fermer();

  std::optional<Garde> garde_;
  std::string chemin_; // of its marker
  Marque marque_;
  std::optional<plateforme::FichierVerrouille> fichier_; // its marker, when it has one
  detail::Societe* fiche_ = nullptr; // the company whose slot holds it, otherwise
  std::uint64_t entete_ = 0;         // bytes of its first line there
};

struct ExamenReclamation {
  EtatReclamation etat = EtatReclamation::libre;
  std::optional<Reclamation> reprise; // the abandoned claim, now held by this process
  std::optional<Garde> garde;         // when free
};

} // namespace vandrake::pending

namespace vandrake::json {

template <> struct Champs<pending::Marque> {
  static constexpr auto liste = std::tuple{
      champ("processus", &pending::Marque::processus),
      champ("debut", &pending::Marque::debut),
      champ("jour", &pending::Marque::jour),
      champ("reponse", &pending::Marque::reponse, omisSiVide),
      champ("empreinte", &pending::Marque::empreinte, omisSiVide),
  };
};

} // namespace vandrake::json
