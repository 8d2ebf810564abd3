// Entry points of the server: its class objects, and whether it may be unloaded.
#include "automation/com/ressources.h"
#include "simulateur/com/classes.h"
#include "simulateur/com/module.h"

namespace vandrake::simulateur::com {
namespace {

class Fabrique final : public ObjetCom<IClassFactory> {
public:
  explicit Fabrique(Classe classe) : ObjetCom(IID_IClassFactory), classe_(std::move(classe)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* externe, REFIID iid, void** sortie) override {
    if (sortie == nullptr) {
      return E_POINTER;
    }
    *sortie = nullptr;
    if (externe != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    // Refused here rather than by DllGetClassObject, where COM would try a surrogate process.
    if (estRetiree(classe_.progId)) {
      return REGDB_E_CLASSNOTREG;
    }
    // No C++ exception may cross a COM boundary, so whatever is thrown becomes an HRESULT.
    try {
      // Holds the creation reference until the end of the block. QueryInterface adds the caller's,
      // so an unsupported iid leaves none and the object is destroyed.
      automation::com::Interface<IDispatch> objet;
      if (const HRESULT hr = classe_.creer(objet.recevoir()); FAILED(hr)) {
        return hr;
      }
      return objet->QueryInterface(iid, sortie);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL verrou) override {
    // Locks share the counter of the live objects: each TRUE needs its FALSE before
    // DllCanUnloadNow can answer S_OK.
    verrou ? Module::entrer() : Module::sortir();
    return S_OK;
  }

private:
  Classe classe_;
};

} // namespace
} // namespace vandrake::simulateur::com

using namespace vandrake::simulateur;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* sortie) {
  if (sortie == nullptr) {
    return E_POINTER;
  }
  *sortie = nullptr;
  try {
    std::optional<com::Classe> classe = com::classeDe(clsid);
    if (!classe) {
      return CLASS_E_CLASSNOTAVAILABLE;
    }
    // Adopts the reference the class object is born with. After QueryInterface only the caller's
    // remains.
    auto fabrique = vandrake::automation::com::Interface<IClassFactory>::adopter(
        new com::Fabrique(*std::move(classe)));
    return fabrique->QueryInterface(iid, sortie);
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

STDAPI DllCanUnloadNow() {
  // Class objects count as well, since they too are ObjetCom: a client that keeps one keeps the
  // module loaded.
  return com::Module::libre() ? S_OK : S_FALSE;
}
