// The object handle over IDispatch: reference counting and late-bound calls.
#include <fmt/format.h>

#include "automation/automation.h"
#include "automation/com/echec.h"
#include "automation/com/ressources.h"
#include "automation/com/variante.h"

namespace vandrake::automation {
namespace {

using com::Arguments;
using com::Interface;
using com::Variante;

// The cast from void* is valid only because each handle made in this backend stores a pointer that
// was an IDispatch*, not some other interface of the object.
IDispatch* dispatch(const Objet& objet) {
  return static_cast<IDispatch*>(objet.pointeur());
}

// The VARIANT gets a reference of its own, because Variante releases one when it is cleared. The
// value's handle keeps its own.
Variante versVariant(const Valeur& valeur) {
  Variante v;
  if (!com::versVariantSimple(valeur, v.get())) {
    IDispatch* cible = dispatch(valeur.objet());
    if (cible != nullptr) {
      cible->AddRef();
    }
    // The handle holds an IDispatch whichever kind the value was read as.
    v.get().vt = valeur.type() == TypeValeur::Dispatch ? VT_DISPATCH : VT_UNKNOWN;
    // pdispVal and punkVal share the same storage and IDispatch derives from IUnknown, so this
    // assignment serves both kinds.
    v.get().pdispVal = cible;
  }
  return v;
}

// Leaves the VARIANT's own reference alone: the result holds another one, added by partager or
// obtained from QueryInterface. Reading punkVal relies on depuisVariantSimple having taken the
// kinds that are not objects.
Valeur depuisVariant(const VARIANT& v) {
  if (auto simple = com::depuisVariantSimple(v)) {
    return *std::move(simple);
  }
  if (v.vt == VT_DISPATCH) {
    return Valeur::objet(Objet::partager(v.pdispVal));
  }
  Interface<IDispatch> cible;
  if (v.punkVal != nullptr) {
    v.punkVal->QueryInterface(IID_IDispatch, cible.recevoirVide());
  }
  // An object without IDispatch gives an Inconnu value with an empty handle, and calls through it
  // then fail with E_POINTER.
  return Valeur::objet(Objet::adopter(cible.detacher()), TypeValeur::Inconnu);
}

// What one Invoke answered: its code, the result and, on failure, the failure text.
struct Invocation {
  // Stays as Invoke returned it, even when the text describes the component's own code, so that
  // ecrire can tell a missing member from an exception.
  HRESULT code = S_OK;
  Variante resultat;
  std::string texte;

  Resultat<Valeur> valeur() const {
    if (FAILED(code)) {
      return Faute(texte);
    }
    return depuisVariant(resultat.get());
  }
};

// Makes one Invoke for a read, a call or a write. The written value is appended last because
// Arguments reverses the list: indices 1, 2 and value v become v, 2, 1, which puts v first, where
// the named argument DISPID_PROPERTYPUT applies.
Invocation invoquer(IDispatch* cible, DISPID id, WORD mode, std::span<const Valeur> arguments,
                    const Valeur* ecrite = nullptr) {
  std::vector<Variante> variantes;
  variantes.reserve(arguments.size() + 1);
  for (const Valeur& argument : arguments) {
    variantes.push_back(versVariant(argument));
  }
  if (ecrite != nullptr) {
    variantes.push_back(versVariant(*ecrite));
  }
  Arguments args(std::move(variantes));
  // These parameters only point into args, which must therefore outlive the Invoke.
  DISPPARAMS parametres = args.parametres(ecrite != nullptr);
  Invocation invocation;
  com::InfoException exception;
  UINT argumentFautif = 0;
  invocation.code = cible->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, mode, &parametres,
                                  ecrite != nullptr ? nullptr : invocation.resultat.recevoir(),
                                  exception.get(), &argumentFautif);
  if (invocation.code == DISP_E_EXCEPTION) {
    const HRESULT code = exception.completer(); // before the description: it may fill it in
    invocation.texte = com::texteEchec(code, exception.description());
  } else if (FAILED(invocation.code)) {
    invocation.texte = com::texteEchec(invocation.code);
  }
  return invocation;
}

// The dispatch interface of a handle, and the identifier of one of its members.
struct Membre {
  // Borrowed, with no reference added: valid only while the Objet it came from keeps its own.
  IDispatch* cible;
  DISPID id;
};

// Asks the object for the identifier on each call, with no cache. An empty handle fails here,
// before anything is dereferenced.
Resultat<Membre> membre(const Objet& objet, std::string_view nom) {
  IDispatch* cible = dispatch(objet);
  if (cible == nullptr) {
    return com::fauteCom(E_POINTER);
  }
  // GetIDsOfNames takes a pointer to non-const characters, hence a mutable local string.
  std::wstring large = com::versLarge(nom);
  LPOLESTR noms[] = {large.data()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = cible->GetIDsOfNames(IID_NULL, noms, 1, LOCALE_USER_DEFAULT, &id);
  if (FAILED(hr)) {
    return com::fauteCom(hr);
  }
  return Membre{cible, id};
}

Resultat<Valeur> appel(const Objet& objet, std::string_view nom, WORD mode,
                       std::span<const Valeur> arguments) {
  Resultat<Membre> m = membre(objet, nom);
  if (!m) {
    return m.faute();
  }
  return invoquer(m->cible, m->id, mode, arguments).valeur();
}

} // namespace

Objet::Objet(const Objet& autre) noexcept : pointeur_(autre.pointeur_) {
  if (pointeur_ != nullptr) {
    dispatch(*this)->AddRef();
  }
}

Objet::~Objet() {
  if (pointeur_ != nullptr) {
    dispatch(*this)->Release();
  }
}

// The reference is added first, then adopter takes it over, so the caller's own count is
// unchanged.
Objet Objet::partager(void* pointeur) noexcept {
  if (pointeur != nullptr) {
    static_cast<IUnknown*>(pointeur)->AddRef();
  }
  return adopter(pointeur);
}

Resultat<Valeur> Objet::lire(std::string_view nom, std::span<const Valeur> arguments) const {
  return appel(*this, nom, DISPATCH_PROPERTYGET, arguments);
}

Resultat<Valeur> Objet::appeler(std::string_view nom, std::span<const Valeur> arguments) const {
  return appel(*this, nom, DISPATCH_METHOD, arguments);
}

Statut Objet::ecrire(std::string_view nom, std::span<const Valeur> arguments,
                     const Valeur& valeur) const {
  Resultat<Membre> m = membre(*this, nom);
  if (!m) {
    return m.faute();
  }
  Invocation ecrit = invoquer(m->cible, m->id, DISPATCH_PROPERTYPUT, arguments, &valeur);
  // The second attempt is limited to object values and to this one code; other failures are
  // reported as they are. invoquer builds the arguments afresh, and its outcome replaces the
  // first, text included.
  if (ecrit.code == DISP_E_MEMBERNOTFOUND && valeur.estObjet()) {
    // Some servers take an object property by reference only.
    ecrit = invoquer(m->cible, m->id, DISPATCH_PROPERTYPUTREF, arguments, &valeur);
  }
  if (FAILED(ecrit.code)) {
    return Faute(std::move(ecrit.texte));
  }
  return {};
}

Resultat<std::vector<Valeur>> Objet::enumerer() const {
  IDispatch* cible = dispatch(*this);
  if (cible == nullptr) {
    return com::fauteCom(E_POINTER);
  }
  // DISPID_NEWENUM is a fixed identifier, so no name lookup is needed. Both flags are passed
  // because a server may expose the enumerator as a method or as a property.
  Invocation nouvelle = invoquer(cible, DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {});
  if (FAILED(nouvelle.code)) {
    return Faute(std::move(nouvelle.texte));
  }
  const VARIANT& v = nouvelle.resultat.get();
  // Borrowed from the result held by nouvelle; the enumerator obtained from it below has its own
  // reference.
  IUnknown* source = v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH ? v.punkVal : nullptr;
  if (source == nullptr) {
    return com::fauteCom(E_NOINTERFACE);
  }
  Interface<IEnumVARIANT> suite;
  if (const HRESULT hr = source->QueryInterface(IID_IEnumVARIANT, suite.recevoirVide());
      FAILED(hr)) {
    return com::fauteCom(hr);
  }
  std::vector<Valeur> elements;
  // Fetches one element per turn into a fresh Variante, cleared when the turn ends. A failure
  // midway drops the elements already read, so the caller gets the whole collection or an error.
  for (;;) {
    Variante element;
    ULONG lus = 0;
    const HRESULT hr = suite->Next(1, element.recevoir(), &lus);
    if (FAILED(hr)) {
      return com::fauteCom(hr);
    }
    // S_FALSE is a success code that marks the end, so FAILED alone would not stop the loop.
    if (hr != S_OK || lus == 0) {
      return elements;
    }
    elements.push_back(depuisVariant(element.get()));
  }
}

std::string Objet::adresse() const {
  return fmt::format("{}", fmt::ptr(pointeur_));
}

} // namespace vandrake::automation
