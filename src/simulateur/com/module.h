// What keeps the server loaded: its live COM objects and the locks of its class objects.
#pragma once

#include <atomic>

#include "automation/com/windows_com.h"

namespace vandrake::simulateur::com {

class Module {
public:
  static void entrer() noexcept { presences_.fetch_add(1); }
  static void sortir() noexcept { presences_.fetch_sub(1); }
  static bool libre() noexcept { return presences_.load() == 0; }

private:
  static inline std::atomic<long> presences_{0};
};

// A COM object of the server that implements one interface besides IUnknown. Counts itself in
// the module while it lives.
template <typename I> class ObjetCom : public I {
public:
  ObjetCom(const ObjetCom&) = delete;
  ObjetCom& operator=(const ObjetCom&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** sortie) override {
    if (sortie == nullptr) {
      return E_POINTER;
    }
    if (iid != IID_IUnknown && iid != iidPropre_) {
      *sortie = nullptr;
      return E_NOINTERFACE;
    }
    *sortie = static_cast<I*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG restantes = --references_;
    if (restantes == 0) {
      delete this;
    }
    return restantes;
  }

protected:
  explicit ObjetCom(REFIID iid) : iidPropre_(iid) { Module::entrer(); }
  virtual ~ObjetCom() { Module::sortir(); }

private:
  const IID iidPropre_;
  ULONG references_ = 1;
};

} // namespace vandrake::simulateur::com
