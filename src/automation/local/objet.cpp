// Objet on the in-process backend: the interface pointer is an ObjetLocal.
#include <fmt/format.h>

#include "automation/local/objet_local.h"

namespace vandrake::automation {
namespace {

ObjetLocal* local(void* pointeur) {
  return static_cast<ObjetLocal*>(pointeur);
}

template <typename T> Resultat<T> resultat(Issue<T>&& issue) {
  if (auto* refus = std::get_if<Refus>(&issue)) {
    return Faute(texteRefus(*refus));
  }
  return std::get<T>(std::move(issue));
}

Resultat<Valeur> invoquer(void* pointeur, std::string_view membre, Appel appel,
                          std::span<const Valeur> arguments) {
  if (pointeur == nullptr) {
    return Faute(texteRefus({codes::exception, "objet absent"}));
  }
  Issue<std::int32_t> id = local(pointeur)->identifiant(membre);
  if (auto* refus = std::get_if<Refus>(&id)) {
    return Faute(texteRefus(*refus));
  }
  return resultat(local(pointeur)->invoquer(std::get<std::int32_t>(id), appel, arguments));
}

} // namespace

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
  std::vector<Valeur> tous(arguments.begin(), arguments.end());
  tous.push_back(valeur);
  Resultat<Valeur> r = invoquer(pointeur_, membre, Appel::Ecriture, tous);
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

ObjetLocal* versLocal(const Objet& objet) {
  return local(objet.pointeur());
}

} // namespace vandrake::automation
