// A write sequence, step by step: each step has its error code and a call; the first failing
// step ends the sequence and its failure becomes the operation's response.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/reponse.h"
#include "texte/resultat.h"

namespace vandrake::sageom {

// Keeps the value of a successful read in `cible`, so that a step can hand an object on to
// the steps after it: `s.etape("SAGE_CREATE", [&] { return dans(ligne, CallMethodDispatch(...));
// })`.
template <typename T> Statut dans(T& cible, Resultat<T> resultat) {
  if (!resultat) {
    return resultat.faute();
  }
  cible = std::move(*resultat);
  return {};
}

// Runs its steps as they are given and stops at the first failure:
//   Sequence s;
//   s.etape("SAGE_CREATE_PROCESS", [&] { return dans(process, ...); })
//    .etapeSi(!date.empty(), "SAGE_DATE", [&] { return PutProp(process, "Date", date); });
//   if (!s) return s.reponse();
// Once a step has failed, later steps are skipped (their calls are not made).
class Sequence {
public:
  // A step whose call answers a Statut; a failure gives Echec(code, its text).
  template <typename Appel> Sequence& etape(std::string_view code, Appel&& appel) {
    if (ok()) {
      Statut statut = std::forward<Appel>(appel)();
      if (!statut) {
        echec_ = model::Echec(std::string(code), statut.faute().texte());
      }
    }
    return *this;
  }

  // A step made only when the condition holds (a field given in the request…).
  template <typename Appel>
  Sequence& etapeSi(bool condition, std::string_view code, Appel&& appel) {
    return condition ? etape(code, std::forward<Appel>(appel)) : *this;
  }

  // A sub-sequence (the lines of a document, an allocation) or a check whose failure is a
  // complete response of its own (a process's error list): the call answers that response,
  // or nothing when it went through.
  template <typename Appel> Sequence& sousSequence(Appel&& appel) {
    if (ok()) {
      std::optional<model::Reponse> reponse = std::forward<Appel>(appel)();
      if (reponse) {
        echec_ = std::move(*reponse);
      }
    }
    return *this;
  }

  // A sub-sequence run only when the condition holds.
  template <typename Appel> Sequence& sousSequenceSi(bool condition, Appel&& appel) {
    return condition ? sousSequence(std::forward<Appel>(appel)) : *this;
  }

  // A business rule met mid-sequence: ends it with this code and message.
  Sequence& echouerSi(bool condition, std::string_view code, std::string message) {
    if (ok() && condition) {
      echec_ = model::Echec(std::string(code), std::move(message));
    }
    return *this;
  }

  // Plain work between steps (no code of its own), made only while the sequence holds.
  template <typename Action> Sequence& puis(Action&& action) {
    if (ok()) {
      std::forward<Action>(action)();
    }
    return *this;
  }

  bool ok() const { return !echec_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The failure response; valid only once a step has failed.
  const model::Reponse& reponse() const& { return *echec_; }
  model::Reponse reponse() && { return std::move(*echec_); }

  // The failure as a sub-sequence answers it (nothing when every step went through).
  std::optional<model::Reponse> issue() && { return std::move(echec_); }

private:
  std::optional<model::Reponse> echec_;
};

} // namespace vandrake::sageom
