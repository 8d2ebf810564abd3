// Results that carry either a value or the text of what went wrong.
#pragma once

#include <cassert>
#include <fmt/format.h>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vandrake {

// The error value of the whole program: a French text, built by wrapping causes ("%s: %w").
class Faute {
public:
  explicit Faute(std::string texte) : texte_(std::move(texte)) {}

  const std::string& texte() const { return texte_; }

  // "contexte: cause".
  Faute entourer(std::string_view contexte) const {
    return Faute(fmt::format("{}: {}", contexte, texte_));
  }

private:
  std::string texte_;
};

template <typename... Args> Faute faute(fmt::format_string<Args...> format, Args&&... args) {
  return Faute(fmt::format(format, std::forward<Args>(args)...));
}

template <typename T> class [[nodiscard]] Resultat {
public:
  Resultat(T valeur) : etat_(std::in_place_index<0>, std::move(valeur)) {}
  Resultat(Faute f) : etat_(std::in_place_index<1>, std::move(f)) {}

  bool ok() const { return etat_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& operator*() & {
    assert(ok());
    return std::get<0>(etat_);
  }
  const T& operator*() const& {
    assert(ok());
    return std::get<0>(etat_);
  }
  T&& operator*() && {
    assert(ok());
    return std::get<0>(std::move(etat_));
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }

  const Faute& faute() const {
    assert(!ok());
    return std::get<1>(etat_);
  }
  // The failure wrapped in a context, for passing upwards.
  Faute entourer(std::string_view contexte) const { return faute().entourer(contexte); }

private:
  std::variant<T, Faute> etat_;
};

template <> class [[nodiscard]] Resultat<void> {
public:
  Resultat() = default;
  Resultat(Faute f) : faute_(std::move(f)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Faute& faute() const {
    assert(!ok_);
    return faute_;
  }
  Faute entourer(std::string_view contexte) const { return faute().entourer(contexte); }

private:
  Faute faute_{std::string()};
  bool ok_ = true;
};

using Statut = Resultat<void>;

} // namespace vandrake
