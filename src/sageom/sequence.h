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
//
// A sequence about one element (a line, a component) has a context: the failures of its own
// steps read "<context>: <cause>" ("ligne 2 (ART01): …"), while a response that a sub-sequence
// answers whole (a process's own error list) is kept as it is.
class Sequence {
public:
  Sequence() = default;
  explicit Sequence(std::string contexte) : contexte_(std::move(contexte)) {}

  // A step whose call answers a Statut; a failure gives Echec(code, its text).
  template <typename Appel> Sequence& etape(std::string_view code, Appel&& appel) {
    if (ok()) {
      Statut statut = std::forward<Appel>(appel)();
      if (!statut) {
        echouer(code, statut.faute().texte());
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
        echecDEtape_ = false;
        mentionner();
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
      echouer(code, std::move(message));
    }
    return *this;
  }

  // Steps about one element, run on a sequence of their own with that context:
  //   s.dansContexte(fmt::format("ligne {} ({})", i, l.article), [&](Sequence& ligne) {
  //     ligne.etape("SAGE_ARTICLE", …).etape("SAGE_ADD_ARTICLE", …);
  //   });
  template <typename Bloc> Sequence& dansContexte(std::string contexte, Bloc&& bloc) {
    if (ok()) {
      Sequence element(std::move(contexte));
      std::forward<Bloc>(bloc)(element);
      if (!element) {
        echec_ = std::move(element.echec_);
        echecDEtape_ = element.echecDEtape_;
        if (echecDEtape_ && !contexte_.empty()) {
          model::Erreur& erreur = echec_->erreurs.front();
          erreur.message = contexte_ + ": " + erreur.message;
        }
        mentionner();
      }
    }
    return *this;
  }

  // From here on Sage has stored the work: every later failure ends its message with
  // `mention` (" (écriture enregistrée dans SAGE)"), so that it is not sent again as if nothing
  // had been written.
  Sequence& enregistre(std::string mention) {
    mention_ = std::move(mention);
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
  void echouer(std::string_view code, std::string message) {
    echec_ = model::Echec(std::string(code),
                          contexte_.empty() ? std::move(message) : contexte_ + ": " + message);
    echecDEtape_ = true;
    mentionner();
  }

  void mentionner() {
    if (!mention_.empty() && !echec_->erreurs.empty()) {
      echec_->erreurs.back().message += mention_;
    }
  }

  std::string contexte_;
  std::optional<model::Reponse> echec_;
  // The failure is one of a step (its text takes the contexts around it), not a response that
  // a sub-sequence answered whole.
  bool echecDEtape_ = false;
  std::string mention_;
};

// The success response of a write that names what it wrote: ok, an identifier and a message.
inline model::Reponse succes(std::string identifiant, std::string_view message) {
  model::Reponse reponse;
  reponse.ok = true;
  reponse.identifiant = std::move(identifiant);
  reponse.message = std::string(message);
  return reponse;
}

// The success response of a document written: ok and the piece number Sage gave it.
inline model::Reponse pieceEcrite(std::string piece) {
  model::Reponse reponse;
  reponse.ok = true;
  reponse.piece = std::move(piece);
  return reponse;
}

} // namespace vandrake::sageom
