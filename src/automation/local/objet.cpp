// Objet on the in-process backend: the interface pointer is an ObjetLocal.
#include <array>
#include <fmt/format.h>
#include <functional>
#include <string>

#include "automation/local/objet_local.h"

namespace vandrake::automation {
namespace {

// The cast adjusts nothing, so the stored pointer must have been an `ObjetLocal*` when it became
// `void*`, not a pointer to a derived class.
ObjetLocal* local(void* pointeur) {
  return static_cast<ObjetLocal*>(pointeur);
}

// The one place where an object's answer becomes a Resultat: the value is moved out, a refusal is
// reduced to its text.
template <typename T> Resultat<T> resultat(Issue<T>&& issue) {
  if (auto* refus = std::get_if<Refus>(&issue)) {
    return Faute(texteRefus(*refus));
  }
  return std::get<T>(std::move(issue));
}

// Identifiers kept per class and name: a slot is found by the class and the address of the
// caller's name, and holds the name's bytes, so that a buffer reused for another name is
// resolved again. Refusals are not kept.
class Identifiants {
public:
  Issue<std::int32_t> resoudre(ObjetLocal& objet, std::string_view nom) {
    const void* classe = objet.classe();
    // Without a class, another object may give the same name another identifier, so nothing is
    // cached.
    if (classe == nullptr) {
      return objet.identifiant(nom);
    }
    // Hashes the address and length of the name, not its characters; the comparison below checks
    // the bytes before a slot is used.
    const std::size_t h =
        std::hash<const void*>()(classe) ^ (std::hash<const void*>()(nom.data()) * 31 + nom.size());
    Place& place = places_[h % places_.size()];
    if (place.classe == classe && place.adresse == nom.data() && place.nom == nom) {
      return place.id;
    }
    Issue<std::int32_t> id = objet.identifiant(nom);
    if (const auto* trouve = std::get_if<std::int32_t>(&id)) {
      // Replaces whatever occupied the slot. Two names that collide only cost repeated lookups,
      // and the table never grows.
      place = {classe, nom.data(), std::string(nom), *trouve};
    }
    return id;
  }

private:
  struct Place {
    const void* classe = nullptr;
    const char* adresse = nullptr;
    std::string nom;
    std::int32_t id = 0;
  };
  std::array<Place, 512> places_;
};

Resultat<Valeur> invoquer(void* pointeur, std::string_view membre, Appel appel,
                          std::span<const Valeur> arguments) {
  if (pointeur == nullptr) {
    return Faute(texteRefus({codes::exception, "objet absent"}));
  }
  // One table per thread, so lookups need no lock.
  thread_local Identifiants identifiants;
  Issue<std::int32_t> id = identifiants.resoudre(*local(pointeur), membre);
  if (auto* refus = std::get_if<Refus>(&id)) {
    return Faute(texteRefus(*refus));
  }
  return resultat(local(pointeur)->invoquer(std::get<std::int32_t>(id), appel, arguments));
}

} // namespace

// Each non-null handle owns one reference: a copy adds its own and the destructor gives it back.
Objet::Objet(const Objet& autre) noexcept : pointeur_(autre.pointeur_) {
  if (pointeur_ != nullptr) {
    local(pointeur_)->ajouterReference();
  }
}

Objet::~Objet() {
  if (pointeur_ != nullptr) {
    local(pointeur_)->libererReference();
  }
}

// Adds the reference that the returned handle will release; the caller keeps its own.
Objet Objet::partager(void* pointeur) noexcept {
  if (pointeur != nullptr) {
    local(pointeur)->ajouterReference();
  }
  return adopter(pointeur);
}

Resultat<Valeur> Objet::lire(std::string_view membre, std::span<const Valeur> arguments) const {
  return invoquer(pointeur_, membre, Appel::Lecture, arguments);
}

Statut Objet::ecrire(std::string_view membre, std::span<const Valeur> arguments,
                     const Valeur& valeur) const {
  // The written value goes last; without indices it is the only argument, passed as it is.
  std::vector<Valeur> tous;
  std::span<const Valeur> passes(&valeur, 1);
  if (!arguments.empty()) {
    tous.assign(arguments.begin(), arguments.end());
    tous.push_back(valeur);
    // The span is taken once the vector is complete, since push_back may move its storage. Writing
    // 3 at index "Note" passes "Note", 3.
    passes = tous;
  }
  Resultat<Valeur> r = invoquer(pointeur_, membre, Appel::Ecriture, passes);
  if (!r) {
    return r.faute();
  }
  return {};
}

Resultat<Valeur> Objet::appeler(std::string_view membre, std::span<const Valeur> arguments) const {
  return invoquer(pointeur_, membre, Appel::Methode, arguments);
}

Resultat<std::vector<Valeur>> Objet::enumerer() const {
  if (pointeur_ == nullptr) {
    return Faute(texteRefus({codes::exception, "objet absent"}));
  }
  return resultat(local(pointeur_)->elements());
}

std::string Objet::adresse() const {
  return fmt::format("{}", fmt::ptr(pointeur_));
}

Objet objetLocal(ObjetLocal* objet) {
  return Objet::partager(objet);
}

// Adds no reference: the pointer is to be used while a handle keeps the object alive.
ObjetLocal* versLocal(const Objet& objet) {
  return local(objet.pointeur());
}

} // namespace vandrake::automation
