// Owners of the COM resources that a call holds: interface references, VARIANTs (and so the
// BSTRs they carry), the argument array of an invocation and the BSTRs of an EXCEPINFO. Each frees
// what it holds when it goes, so no path releases by hand.
#pragma once

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/com/windows_com.h"

namespace vandrake::automation::com {

// One reference to an interface.
template <typename I> class Interface {
public:
  Interface() noexcept = default;
  Interface(const Interface&) = delete;
  Interface& operator=(const Interface&) = delete;
  Interface(Interface&& autre) noexcept : p_(std::exchange(autre.p_, nullptr)) {}
  Interface& operator=(Interface&& autre) noexcept {
    Interface(std::move(autre)).echanger(*this);
    return *this;
  }
  ~Interface() {
    if (p_ != nullptr) {
      p_->Release();
    }
  }

  // Takes over a reference the caller holds.
  static Interface adopter(I* p) noexcept {
    Interface i;
    i.p_ = p;
    return i;
  }

  I* get() const noexcept { return p_; }
  I* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // Gives the reference away.
  I* detacher() noexcept { return std::exchange(p_, nullptr); }
  void echanger(Interface& autre) noexcept { std::swap(p_, autre.p_); }

  // For out parameters: releases what is held and hands out the slot.
  I** recevoir() noexcept {
    Interface().echanger(*this);
    return &p_;
  }
  void** recevoirVide() noexcept { return reinterpret_cast<void**>(recevoir()); }

  template <typename J> HRESULT demander(REFIID iid, Interface<J>& sortie) const noexcept {
    return p_->QueryInterface(iid, sortie.recevoirVide());
  }

private:
  I* p_ = nullptr;
};

class Variante {
public:
  Variante() noexcept { ::VariantInit(&v_); }
  Variante(const Variante&) = delete;
  Variante& operator=(const Variante&) = delete;
  Variante(Variante&& autre) noexcept : v_(autre.detacher()) {}
  Variante& operator=(Variante&& autre) noexcept {
    ::VariantClear(&v_);
    v_ = autre.detacher();
    return *this;
  }
  ~Variante() { ::VariantClear(&v_); }

  VARIANT& get() noexcept { return v_; }
  const VARIANT& get() const noexcept { return v_; }
  // Gives the content away.
  VARIANT detacher() noexcept {
    VARIANT v = v_;
    ::VariantInit(&v_);
    return v;
  }
  // For out parameters: clears what is held first.
  VARIANT* recevoir() noexcept {
    ::VariantClear(&v_);
    return &v_;
  }

private:
  VARIANT v_;
};

// The arguments of one invocation, stored in the reverse order that DISPPARAMS expects.
class Arguments {
public:
  explicit Arguments(std::vector<Variante> dansLOrdre) {
    inverses_.reserve(dansLOrdre.size());
    std::for_each(dansLOrdre.rbegin(), dansLOrdre.rend(),
                  [this](Variante& v) { inverses_.push_back(v.detacher()); });
  }
  Arguments(const Arguments&) = delete;
  Arguments& operator=(const Arguments&) = delete;
  ~Arguments() {
    for (VARIANT& v : inverses_) {
      ::VariantClear(&v);
    }
  }

  // A property write: the written value goes first, under the named argument DISPID_PROPERTYPUT.
  DISPPARAMS parametres(bool ecriture) noexcept {
    DISPPARAMS p{};
    p.rgvarg = inverses_.data();
    p.cArgs = static_cast<UINT>(inverses_.size());
    if (ecriture) {
      p.rgdispidNamedArgs = &nomEcriture_;
      p.cNamedArgs = 1;
    }
    return p;
  }

private:
  std::vector<VARIANT> inverses_;
  DISPID nomEcriture_ = DISPID_PROPERTYPUT;
};

// The exception information of a failed invocation; its texts are freed on destruction.
class InfoException {
public:
  InfoException() noexcept = default;
  InfoException(const InfoException&) = delete;
  InfoException& operator=(const InfoException&) = delete;
  ~InfoException() {
    ::SysFreeString(e_.bstrSource);
    ::SysFreeString(e_.bstrDescription);
    ::SysFreeString(e_.bstrHelpFile);
  }

  EXCEPINFO* get() noexcept { return &e_; }

  // Completes a deferred description, then gives the failure code the component meant.
  HRESULT completer() noexcept {
    if (e_.pfnDeferredFillIn != nullptr) {
      e_.pfnDeferredFillIn(&e_);
      e_.pfnDeferredFillIn = nullptr;
    }
    if (e_.scode != 0) {
      return e_.scode;
    }
    if (e_.wCode != 0) {
      // Application codes map onto FACILITY_ITF from 0x200 on.
      return e_.wCode >= 0xFE00 ? MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0xFFFF)
                                : MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x200 + e_.wCode);
    }
    return DISP_E_EXCEPTION;
  }
  std::wstring_view description() const noexcept {
    return {e_.bstrDescription, ::SysStringLen(e_.bstrDescription)};
  }

private:
  EXCEPINFO e_{};
};

} // namespace vandrake::automation::com
