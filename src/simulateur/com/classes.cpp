/*
 * Finds what to create for a CLSID: the test class is tried first, then the entries of classes(),
 * and the result carries a function that makes the object and wraps it as IDispatch. Withdrawn
 * names sit in one set shared by the process; classeDe does not consult it, so callers ask
 * estRetiree.
 */
#include "simulateur/com/classes.h"

#include <set>
#include <string>

#include "automation/com/variante.h"
#include "simulateur/com/enveloppe.h"
#include "simulateur/com/essai_com.h"
#include "simulateur/comportements.h"
#include "simulateur/simulateur.h"

namespace vandrake::simulateur::com {
namespace {

std::set<std::string, std::less<>>& retirees() {
  static std::set<std::string, std::less<>> ensemble;
  return ensemble;
}

// Text that does not parse as a CLSID simply matches nothing.
bool designe(std::string_view texte, REFCLSID clsid) {
  CLSID lu{};
  return SUCCEEDED(::CLSIDFromString(automation::com::versLarge(texte).c_str(), &lu)) &&
         ::IsEqualCLSID(lu, clsid);
}

// An object of the stand-in's kind, behind its IDispatch.
HRESULT creerSimule(std::string_view espece, IDispatch** sortie) {
  // This handle lasts until the return; by then the wrapper has taken its own reference.
  Issue<Objet> objet = nouvelObjet(espece, nullptr);
  if (auto* refus = std::get_if<Refus>(&objet)) {
    return refus->code;
  }
  *sortie = envelopper(automation::versLocal(std::get<Objet>(objet)));
  return S_OK;
}

} // namespace

std::optional<Classe> classeDe(REFCLSID clsid) {
  if (designe(essai::clsid, clsid)) {
    return Classe{essai::progId, essai::creer};
  }
  for (const ClasseSimulee& c : classes()) {
    if (designe(c.clsid, clsid)) {
      return Classe{c.progId, [espece = c.espece](IDispatch** sortie) {
                      return creerSimule(espece, sortie);
                    }};
    }
  }
  return std::nullopt;
}

void retirerClasse(std::string_view progId) {
  retirees().emplace(progId);
}

void retablirClasses() {
  retirees().clear();
}

bool estRetiree(std::string_view progId) {
  return retirees().contains(progId);
}

} // namespace vandrake::simulateur::com
