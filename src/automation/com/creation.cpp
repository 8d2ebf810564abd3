// COM initialisation of the thread and creation of objects by ProgID.
#include <map>
#include <string>

#include "automation/automation.h"
#include "automation/com/echec.h"
#include "automation/com/ressources.h"
#include "automation/com/variante.h"

namespace vandrake::automation {
namespace {

thread_local int initialisations = 0;

// The class of a ProgID, looked up in the registry once per process (each lookup is several
// registry reads).
Resultat<CLSID> classe(std::string_view progId) {
  thread_local std::map<std::string, CLSID, std::less<>> connues;
  if (auto it = connues.find(progId); it != connues.end()) {
    return it->second;
  }
  const std::wstring nom = com::versLarge(progId);
  CLSID clsid{};
  const HRESULT hr = ::CLSIDFromProgID(nom.c_str(), &clsid);
  if (SUCCEEDED(hr) || SUCCEEDED(::CLSIDFromString(nom.c_str(), &clsid))) {
    connues.emplace(std::string(progId), clsid);
    return clsid;
  }
  return com::fauteCom(hr);
}

} // namespace

Resultat<Objet> creer(std::string_view progId) {
  Resultat<CLSID> clsid = classe(progId);
  if (!clsid) {
    return clsid.faute();
  }
  com::Interface<IUnknown> inconnu;
  if (const HRESULT hr =
          ::CoCreateInstance(*clsid, nullptr, CLSCTX_SERVER, IID_IUnknown, inconnu.recevoirVide());
      FAILED(hr)) {
    return com::fauteCom(hr);
  }
  com::Interface<IDispatch> dispatch;
  if (const HRESULT hr = inconnu.demander(IID_IDispatch, dispatch); FAILED(hr)) {
    return com::fauteCom(hr);
  }
  return Objet::adopter(dispatch.detacher());
}

Statut initialiserCom() {
  const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) {
    return com::fauteCom(hr);
  }
  ++initialisations;
  return {};
}

void terminerCom() {
  ::CoUninitialize();
  --initialisations;
}

int initialisationsComEnCours() {
  return initialisations;
}

} // namespace vandrake::automation
