// A connection to one Sage company: the accounting application and the commercial one linked
// to it, opened on the calling thread (which they then belong to).
#pragma once

#include <string_view>

#include "automation/automation.h"
#include "model/connexion.h"
#include "texte/resultat.h"

namespace vandrake::sageom {

// Owns both application objects and one COM initialisation of its thread, until Close.
class Conn {
public:
  Conn(Conn&& autre) noexcept;
  Conn& operator=(Conn&& autre) noexcept;
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  ~Conn();

  const automation::Objet& Cpta() const { return cpta_; }
  const automation::Objet& Cial() const { return cial_; }

  // Both applications still open and the accounting database readable.
  Statut Sonde() const;
  // Closes and releases both objects, then ends the COM initialisation. Never fails; a second
  // call does nothing.
  void Close();

private:
  friend Resultat<Conn> Open(const model::Connexion& connexion);
  Conn(automation::Objet cpta, automation::Objet cial)
      : cpta_(std::move(cpta)), cial_(std::move(cial)), comInitialise_(true) {}

  automation::Objet cpta_;
  automation::Objet cial_;
  bool comInitialise_ = false;
};

// Opens both applications on the company that `connexion` names.
Resultat<Conn> Open(const model::Connexion& connexion);

// Writes the company target and the login on one application (`base`: its database name in
// "server" mode). The password never appears in a failure text.
Statut configureConnexion(const automation::Objet& application, const model::Connexion& connexion,
                          std::string_view base);

// An object of the ProgID's class, or of the fallback's.
Resultat<automation::Objet> createSageObject(std::string_view progId, std::string_view secours);

// Closes one application, ignoring any failure, and releases it.
void closeDispatch(automation::Objet& application);

} // namespace vandrake::sageom
