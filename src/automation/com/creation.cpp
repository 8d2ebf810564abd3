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

// The class object of one class, its server locked in memory while it is held.
class ClasseGardee {
public:
  explicit ClasseGardee(com::Interface<IClassFactory> fabrique)
      : fabrique_(std::move(fabrique)), verrouillee_(SUCCEEDED(fabrique_->LockServer(TRUE))) {}
  ClasseGardee(const ClasseGardee&) = delete;
  ClasseGardee& operator=(const ClasseGardee&) = delete;
  ~ClasseGardee() {
    if (verrouillee_) {
      (void)fabrique_->LockServer(FALSE);
    }
  }

  IClassFactory* get() const noexcept { return fabrique_.get(); }

private:
  com::Interface<IClassFactory> fabrique_;
  bool verrouillee_;
};

// The class objects reached so far by the thread, by ProgID, kept while its COM initialisation
// lasts: creating an object then costs no registry read nor lookup of the server.
std::map<std::string, ClasseGardee, std::less<>>& classesGardees() {
  thread_local std::map<std::string, ClasseGardee, std::less<>> classes;
  return classes;
}

// The class of a ProgID, or of a class identifier in text form.
Resultat<CLSID> classe(std::string_view progId) {
  const std::wstring nom = com::versLarge(progId);
  CLSID clsid{};
  const HRESULT hr = ::CLSIDFromProgID(nom.c_str(), &clsid);
  if (SUCCEEDED(hr) || SUCCEEDED(::CLSIDFromString(nom.c_str(), &clsid))) {
    return clsid;
  }
  return com::fauteCom(hr);
}

Resultat<com::Interface<IClassFactory>> objetDeClasse(std::string_view progId) {
  Resultat<CLSID> clsid = classe(progId);
  if (!clsid) {
    return clsid.faute();
  }
  com::Interface<IClassFactory> fabrique;
  if (const HRESULT hr = ::CoGetClassObject(*clsid, CLSCTX_SERVER, nullptr, IID_IClassFactory,
                                            fabrique.recevoirVide());
      FAILED(hr)) {
    return com::fauteCom(hr);
  }
  return fabrique;
}

Resultat<Objet> instancier(IClassFactory& fabrique) {
  com::Interface<IUnknown> inconnu;
  if (const HRESULT hr = fabrique.CreateInstance(nullptr, IID_IUnknown, inconnu.recevoirVide());
      FAILED(hr)) {
    return com::fauteCom(hr);
  }
  com::Interface<IDispatch> dispatch;
  if (const HRESULT hr = inconnu.demander(IID_IDispatch, dispatch); FAILED(hr)) {
    return com::fauteCom(hr);
  }
  return Objet::adopter(dispatch.detacher());
}

} // namespace

Resultat<Objet> creer(std::string_view progId) {
  auto& gardees = classesGardees();
  if (auto it = gardees.find(progId); it != gardees.end()) {
    Resultat<Objet> objet = instancier(*it->second.get());
    if (objet) {
      return objet;
    }
    // Its server may have ended (one out of process): the class is reached again.
    gardees.erase(it);
  }
  Resultat<com::Interface<IClassFactory>> fabrique = objetDeClasse(progId);
  if (!fabrique) {
    return fabrique.faute();
  }
  if (initialisations == 0) { // no initialisation of ours to bound how long it may be kept
    return instancier(*fabrique->get());
  }
  auto gardee = gardees.try_emplace(std::string(progId), std::move(*fabrique)).first;
  return instancier(*gardee->second.get());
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
  if (initialisations == 1) {
    classesGardees().clear();
  }
  ::CoUninitialize();
  --initialisations;
}

int initialisationsComEnCours() {
  return initialisations;
}

} // namespace vandrake::automation
