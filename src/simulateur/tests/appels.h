// Automation calls on the stand-in as its tests make them: a call that must succeed, one that
// must fail, and the texts they compare with.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "automation/automation.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::simulateur::essai {

inline automation::Valeur texte(std::string s) {
  return automation::Valeur::texte(std::move(s));
}

// What a refusal of the stand-in with this description reads as.
inline std::string exception(std::string_view description) {
  return texteAutomation(codes::exception, description);
}

// The value of a call that must succeed.
inline automation::Valeur reussi(Resultat<automation::Valeur> r) {
  EXPECT_TRUE(r) << r.faute().texte();
  return r ? std::move(*r) : automation::Valeur();
}

inline automation::Objet objetDe(Resultat<automation::Valeur> r) {
  automation::Valeur v = reussi(std::move(r));
  return v.estObjet() ? v.objet() : automation::Objet();
}

// The text of a call that must fail.
inline std::string echec(const Resultat<automation::Valeur>& r) {
  EXPECT_FALSE(r);
  return r ? "" : r.faute().texte();
}

} // namespace vandrake::simulateur::essai
