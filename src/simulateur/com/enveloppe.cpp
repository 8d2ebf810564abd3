/*
 * Carries calls between COM and the simulator's local objects. A wrapper exposes a local object as
 * IDispatch: Invoke works out the kind of call, converts the arguments, hands them to the object,
 * then converts the result or the refusal back. Objects in results get a wrapper in turn, and
 * incoming interfaces are traced back to their object through a private IID.
 */
#include "simulateur/com/enveloppe.h"

#include <new>
#include <vector>

#include "automation/com/ressources.h"
#include "automation/com/variante.h"
#include "simulateur/com/enumerateur.h"
#include "simulateur/com/module.h"

namespace vandrake::simulateur::com {
namespace {

using automation::Appel;
using automation::Issue;
using automation::ObjetLocal;
using automation::Refus;
using automation::Valeur;
using automation::com::Interface;

// Answered by our wrappers only, so that an incoming interface can be traced to its object.
constexpr IID iidEnveloppe = {
    0xdbca4440, 0xfce2, 0x487f, {0xac, 0x9d, 0xb7, 0xc2, 0xc7, 0x5b, 0xce, 0xd9}};

// Holds one reference on the local object for each COM reference on itself, so Release gives back
// one of each and the destructor has none left to return.
class Enveloppe final : public IDispatch {
public:
  // This reference pairs with the initial count of 1, which belongs to the caller.
  explicit Enveloppe(ObjetLocal* objet) : objet_(objet) {
    objet_->ajouterReference();
    Module::entrer();
  }
  Enveloppe(const Enveloppe&) = delete;
  Enveloppe& operator=(const Enveloppe&) = delete;

  ObjetLocal* objet() const { return objet_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** sortie) override {
    if (sortie == nullptr) {
      return E_POINTER;
    }
    // The private IID gets the same IDispatch pointer as the others; objetEnveloppe's downcast
    // depends on that.
    if (iid != IID_IUnknown && iid != IID_IDispatch && iid != iidEnveloppe) {
      *sortie = nullptr;
      return E_NOINTERFACE;
    }
    *sortie = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    objet_->ajouterReference();
    return ++references_;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    // The object may go with its last reference: it is not touched after that.
    objet_->libererReference();
    // Copied to a local because the member no longer exists after delete this.
    const ULONG restantes = --references_;
    if (restantes == 0) {
      delete this;
    }
    return restantes;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* nombre) override {
    if (nombre == nullptr) {
      return E_POINTER;
    }
    *nombre = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) {
      *info = nullptr;
    }
    return DISP_E_BADINDEX;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* noms, UINT nombre, LCID,
                                          DISPID* ids) override {
    if (iid != IID_NULL) {
      return DISP_E_UNKNOWNINTERFACE;
    }
    if (noms == nullptr || ids == nullptr || nombre == 0) {
      return E_INVALIDARG;
    }
    return proteger([&] { return identifiants(noms, nombre, ids); });
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD mode, DISPPARAMS* parametres,
                                   VARIANT* resultat, EXCEPINFO* exception,
                                   UINT* argumentFautif) override {
    if (iid != IID_NULL) {
      return DISP_E_UNKNOWNINTERFACE;
    }
    // Null parameters are treated as a call without arguments.
    DISPPARAMS vide{};
    return proteger([&] {
      return invoquer(id, mode, parametres != nullptr ? *parametres : vide, resultat, exception,
                      argumentFautif);
    });
  }

private:
  ~Enveloppe() { Module::sortir(); }

  // No C++ exception crosses the COM boundary.
  template <typename F> static HRESULT proteger(F&& f) noexcept {
    try {
      return f();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // Only the first name is a member; named arguments are not supported.
  HRESULT identifiants(LPOLESTR* noms, UINT nombre, DISPID* ids) {
    // Every id starts as unknown, so for two names the first is resolved, the second stays
    // DISPID_UNKNOWN and the call returns DISP_E_UNKNOWNNAME.
    std::fill(ids, ids + nombre, DISPID_UNKNOWN);
    Issue<std::int32_t> id = objet_->identifiant(automation::com::depuisLarge(noms[0]));
    if (auto* refus = std::get_if<Refus>(&id)) {
      return refus->code;
    }
    ids[0] = std::get<std::int32_t>(id);
    return nombre == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }

  // Maps the mode flags to one kind of call. Method is tested before read, so a caller sending
  // both flags gets a method call.
  static Issue<Appel> appel(WORD mode, const DISPPARAMS& p) {
    const bool ecriture = (mode & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    const bool nommeEcriture = p.cNamedArgs == 1 && p.rgdispidNamedArgs != nullptr &&
                               p.rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
    // A write must carry exactly one named argument, DISPID_PROPERTYPUT, and other calls must
    // carry none.
    if (ecriture != nommeEcriture || p.cNamedArgs > 1) {
      return Refus{DISP_E_NONAMEDARGS, ""};
    }
    if (ecriture) {
      return Appel::Ecriture;
    }
    if ((mode & DISPATCH_METHOD) != 0) {
      return Appel::Methode;
    }
    if ((mode & DISPATCH_PROPERTYGET) != 0) {
      return Appel::Lecture;
    }
    return Refus{DISP_E_MEMBERNOTFOUND, ""};
  }

  // Positional arguments in call order, then the written value of a property write.
  static HRESULT arguments(const DISPPARAMS& p, std::vector<Valeur>& sortie, UINT* fautif) {
    // The index reported for a bad argument is its place in rgvarg, not its place in the call.
    auto ajouter = [&](UINT i) {
      std::optional<Valeur> v = depuisVariant(p.rgvarg[i]);
      if (!v) {
        if (fautif != nullptr) {
          *fautif = i;
        }
        return false;
      }
      sortie.push_back(*std::move(v));
      return true;
    };
    // COM stores arguments last to first, with named ones at the front. For a write of 9 at index
    // 1, rgvarg is {9, 1}: the loop adds 1, then the step below adds 9.
    for (UINT i = p.cArgs; i > p.cNamedArgs; --i) {
      if (!ajouter(i - 1)) {
        return DISP_E_TYPEMISMATCH;
      }
    }
    if (p.cNamedArgs == 1 && p.cArgs > 0 && !ajouter(0)) {
      return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
  }

  // A refusal with only a code is answered as that code; any other as an exception whose
  // description is the component's text.
  static HRESULT refuser(const Refus& refus, EXCEPINFO* exception) {
    // The general exception code always takes the EXCEPINFO path, even without text, since the
    // code alone says nothing more.
    if (refus.description.empty() && refus.code != automation::codes::exception) {
      return refus.code;
    }
    if (exception != nullptr) {
      *exception = EXCEPINFO{};
      exception->scode = refus.code;
      // The BSTR allocated from this text passes to the caller, who frees it.
      const std::wstring description = automation::com::versLarge(refus.description);
      exception->bstrDescription =
          ::SysAllocStringLen(description.data(), static_cast<UINT>(description.size()));
    }
    return DISP_E_EXCEPTION;
  }

  HRESULT invoquer(DISPID id, WORD mode, const DISPPARAMS& p, VARIANT* resultat,
                   EXCEPINFO* exception, UINT* fautif) {
    if (resultat != nullptr) {
      ::VariantInit(resultat);
    }
    // Handled before the mode and arguments are read, so neither affects an enumeration.
    if (id == DISPID_NEWENUM) {
      return enumerer(resultat, exception);
    }
    Issue<Appel> quel = appel(mode, p);
    if (auto* refus = std::get_if<Refus>(&quel)) {
      return refus->code;
    }
    std::vector<Valeur> valeurs;
    if (const HRESULT hr = arguments(p, valeurs, fautif); FAILED(hr)) {
      return hr;
    }
    Issue<Valeur> issue = objet_->invoquer(id, std::get<Appel>(quel), valeurs);
    if (auto* refus = std::get_if<Refus>(&issue)) {
      return refuser(*refus, exception);
    }
    // When the caller wants no result, none is converted, and no wrapper is created that nobody
    // would release.
    if (resultat != nullptr) {
      versVariant(std::get<Valeur>(issue), *resultat);
    }
    return S_OK;
  }

  HRESULT enumerer(VARIANT* resultat, EXCEPINFO* exception) {
    Issue<std::vector<Valeur>> elements = objet_->elements();
    if (auto* refus = std::get_if<Refus>(&elements)) {
      return refuser(*refus, exception);
    }
    if (resultat != nullptr) {
      resultat->vt = VT_UNKNOWN;
      resultat->punkVal = nouvelEnumerateur(std::get<std::vector<Valeur>>(elements));
    }
    return S_OK;
  }

  ObjetLocal* const objet_;
  ULONG references_ = 1;
};

} // namespace

IDispatch* envelopper(ObjetLocal* objet) {
  return new Enveloppe(objet);
}

// Returns null for a null or foreign interface. The pointer returned carries no reference of its
// own, so the caller must take one to keep the object.
ObjetLocal* objetEnveloppe(IUnknown* inconnu) {
  Interface<IDispatch> notre;
  if (inconnu == nullptr || FAILED(inconnu->QueryInterface(iidEnveloppe, notre.recevoirVide()))) {
    return nullptr;
  }
  return static_cast<Enveloppe*>(notre.get())->objet();
}

void versVariant(const Valeur& valeur, VARIANT& sortie) {
  if (automation::com::versVariantSimple(valeur, sortie)) {
    return;
  }
  ObjetLocal* objet = automation::versLocal(valeur.objet());
  // Each conversion makes a new wrapper, whose first reference the variant then owns.
  IDispatch* enveloppe = objet != nullptr ? envelopper(objet) : nullptr;
  sortie.vt = valeur.type() == automation::TypeValeur::Dispatch ? VT_DISPATCH : VT_UNKNOWN;
  // pdispVal and punkVal share storage and IDispatch derives from IUnknown, so one assignment
  // serves both types.
  sortie.pdispVal = enveloppe;
}

std::optional<Valeur> depuisVariant(const VARIANT& v) {
  if (auto simple = automation::com::depuisVariantSimple(v)) {
    return simple;
  }
  const auto type =
      v.vt == VT_DISPATCH ? automation::TypeValeur::Dispatch : automation::TypeValeur::Inconnu;
  // A null interface is a valid empty object, unlike a foreign one, which gives no value and makes
  // arguments() answer DISP_E_TYPEMISMATCH.
  if (v.punkVal == nullptr) {
    return Valeur::objet(automation::Objet(), type);
  }
  ObjetLocal* objet = objetEnveloppe(v.punkVal);
  if (objet == nullptr) {
    return std::nullopt;
  }
  return Valeur::objet(automation::objetLocal(objet), type);
}

} // namespace vandrake::simulateur::com
