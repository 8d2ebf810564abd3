// Objet on the in-process backend: the interface pointer is an ObjetLocal.
#include <fmt/format.h>

#include "automation/local/objet_local.h"

namespace vandrake::automation {
namespace {

ObjetLocal* local(void* interface) {
  return static_cast<ObjetLocal*>(interface);
}

template <typename T> Resultat<T> resultat(Issue<T>&& issue) {
  if (auto* refus = std::get_if<Refus>(&issue)) {
    return Faute(texteRefus(*refus));
  }
  return std::get<T>(std::move(issue));
}

Resultat<Valeur> invoquer(void* interface, std::string_view membre, Appel appel,
                          std::span<const Valeur> arguments) {
  if (interface == nullptr) {
    return Faute(texteRefus({codes::exception, "objet absent"}));
  }
  Issue<std::int32_t> id = local(interface)->identifiant(membre);
  if (auto* refus = std::get_if<Refus>(&id)) {
    return Faute(texteRefus(*refus));
  }
  return resultat(local(interface)->invoquer(std::get<std::int32_t>(id), appel, arguments));
}

} // namespace

Objet::Objet(const Objet& autre) noexcept : interface_(autre.interface_) {
  if (interface_ != nullptr) {
    local(interface_)->ajouterReference();
  }
}

Objet::~Objet() {
  if (interface_ != nullptr) {
    local(interface_)->libererReference();
  }
}

Objet Objet::adopter(void* interface) noexcept {
  Objet objet;
  objet.interface_ = interface;
  return objet;
}

Objet Objet::partager(void* interface) noexcept {
  if (interface != nullptr) {
    local(interface)->ajouterReference();
  }
  return adopter(interface);
}

Resultat<Valeur> Objet::lire(std::string_view membre, std::span<const Valeur> arguments) const {
  return invoquer(interface_, membre, Appel::Lecture, arguments);
}

Statut Objet::ecrire(std::string_view membre, std::span<const Valeur> arguments,
                     const Valeur& valeur) const {
  std::vector<Valeur> tous(arguments.begin(), arguments.end());
  tous.push_back(valeur);
  Resultat<Valeur> r = invoquer(interface_, membre, Appel::Ecriture, tous);
  if (!r) {
    return r.faute();
  }
  return {};
}

Resultat<Valeur> Objet::appeler(std::string_view membre, std::span<const Valeur> arguments) const {
  return invoquer(interface_, membre, Appel::Methode, arguments);
}

Resultat<std::vector<Valeur>> Objet::enumerer() const {
  if (interface_ == nullptr) {
    return Faute(texteRefus({codes::exception, "objet absent"}));
  }
  return resultat(local(interface_)->elements());
}

std::string Objet::adresse() const {
  return fmt::format("{}", fmt::ptr(interface_));
}

Objet objetLocal(ObjetLocal* objet) {
  return Objet::partager(objet);
}

ObjetLocal* versLocal(const Objet& objet) {
  return local(objet.interface());
}

} // namespace vandrake::automation
