// Members: Cible (an object, written by PROPERTYPUTREF only), EcrituresRefusees (how many
// PROPERTYPUT of Cible were refused), RetirerClasse(progId), RetablirClasses().
#include "simulateur/com/essai_com.h"

#include <array>

#include "automation/com/ressources.h"
#include "automation/com/variante.h"
#include "simulateur/com/classes.h"
#include "simulateur/com/module.h"

namespace vandrake::simulateur::com::essai {
namespace {

using automation::com::Interface;

// These DISPIDs are the contract between GetIDsOfNames and Invoke: a name resolves to one of them
// through the table below, and Invoke switches on the same values.
enum Membre : DISPID { cible = 1, ecrituresRefusees, retirerClasse, retablirClasses };

constexpr std::array<std::pair<std::wstring_view, DISPID>, 4> membres{{
    {L"Cible", cible},
    {L"EcrituresRefusees", ecrituresRefusees},
    {L"RetirerClasse", retirerClasse},
    {L"RetablirClasses", retablirClasses},
}};

class EssaiCom final : public ObjetCom<IDispatch> {
public:
  EssaiCom() : ObjetCom(IID_IDispatch) {}

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* nombre) override {
    *nombre = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return DISP_E_BADINDEX;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* noms, UINT nombre, LCID,
                                          DISPID* ids) override {
    // A count above one would mean named arguments after the member name, which no member here
    // has.
    if (nombre != 1) {
      return DISP_E_UNKNOWNNAME;
    }
    // The comparison ignores case. The client's name ends at its null (-1), while the table's view
    // passes its own length.
    for (const auto& [nom, id] : membres) {
      if (::CompareStringOrdinal(noms[0], -1, nom.data(), static_cast<int>(nom.size()), TRUE) ==
          CSTR_EQUAL) {
        *ids = id;
        return S_OK;
      }
    }
    *ids = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD mode, DISPPARAMS* p,
                                   VARIANT* resultat, EXCEPINFO*, UINT*) override {
    // Cleared before any branch, so a refused call or a member without a value still leaves a
    // valid VT_EMPTY. Null means that the caller discards the result.
    if (resultat != nullptr) {
      ::VariantInit(resultat);
    }
    switch (id) {
    case cible:
      return ecrireOuLireCible(mode, *p, resultat);
    case ecrituresRefusees:
      if (resultat != nullptr) {
        resultat->vt = VT_I4;
        resultat->lVal = refusees_;
      }
      return S_OK;
    case retirerClasse:
      if (p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR) {
        return DISP_E_TYPEMISMATCH;
      }
      com::retirerClasse(automation::com::depuisLarge(
          {p->rgvarg[0].bstrVal, ::SysStringLen(p->rgvarg[0].bstrVal)}));
      return S_OK;
    case retablirClasses:
      com::retablirClasses();
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
    }
  }

private:
  HRESULT ecrireOuLireCible(WORD mode, const DISPPARAMS& p, VARIANT* resultat) {
    // A write by value is counted and refused before its argument is looked at, so writing the
    // integer 3 adds one just as an object does.
    if ((mode & DISPATCH_PROPERTYPUT) != 0) {
      ++refusees_;
      return DISP_E_MEMBERNOTFOUND;
    }
    if ((mode & DISPATCH_PROPERTYPUTREF) != 0) {
      if (p.cArgs != 1 || p.rgvarg[0].vt != VT_DISPATCH) {
        return DISP_E_TYPEMISMATCH;
      }
      // The argument's reference belongs to the caller, so one is added for the adopted pointer. A
      // null pointer is accepted and empties Cible.
      Interface<IDispatch> nouvelle;
      if (p.rgvarg[0].pdispVal != nullptr) {
        p.rgvarg[0].pdispVal->AddRef();
        nouvelle = Interface<IDispatch>::adopter(p.rgvarg[0].pdispVal);
      }
      cible_ = std::move(nouvelle);
      return S_OK;
    }
    if (resultat != nullptr) {
      resultat->vt = VT_DISPATCH;
      // An empty Cible is still answered as VT_DISPATCH, with a null pointer. Otherwise the caller
      // gets a reference of its own to release.
      resultat->pdispVal = cible_.get();
      if (cible_) {
        cible_->AddRef();
      }
    }
    return S_OK;
  }

  Interface<IDispatch> cible_;
  LONG refusees_ = 0;
};

} // namespace

// The object is born with one reference, which passes to the caller.
HRESULT creer(IDispatch** sortie) {
  *sortie = new EssaiCom();
  return S_OK;
}

} // namespace vandrake::simulateur::com::essai
