// Data protection through DPAPI. crypt32.dll is loaded on first use, from the system folder only.
#include <windows.h>

#include <memory>

#include "plateforme/protection.h"
#include "plateforme/windows_interne.h"

namespace vandrake::plateforme {

namespace {

constexpr DWORD sansInterface = 1; // CRYPTPROTECT_UI_FORBIDDEN

// The DATA_BLOB of the interface: a count of bytes, then the address of the first.
struct Blob {
  DWORD cbData;
  BYTE* pbData;
};

// Both calls share one shape; the prompt structure is always absent.
using FonctionDpapi = BOOL(WINAPI*)(Blob* entree, const wchar_t* description, Blob* entropie,
                                    void* reserve, void* invite, DWORD drapeaux, Blob* sortie);
using FonctionLiberation = HLOCAL(WINAPI*)(HLOCAL);

struct Dpapi {
  FonctionDpapi proteger = nullptr;
  FonctionDpapi deproteger = nullptr;
  FonctionLiberation localFree = nullptr;
};

template <typename Fonction> Fonction adresse(HMODULE module, const char* nom) {
  return reinterpret_cast<Fonction>(reinterpret_cast<void (*)()>(GetProcAddress(module, nom)));
}

Resultat<Dpapi> chargerDpapi() {
  HMODULE crypt32 = LoadLibraryExW(L"crypt32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (crypt32 == nullptr) {
    return windows::fauteSysteme("chargement de", "crypt32.dll");
  }
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  Dpapi dpapi{adresse<FonctionDpapi>(crypt32, "CryptProtectData"),
              adresse<FonctionDpapi>(crypt32, "CryptUnprotectData"),
              kernel32 == nullptr ? nullptr : adresse<FonctionLiberation>(kernel32, "LocalFree")};
  if (dpapi.proteger == nullptr || dpapi.deproteger == nullptr || dpapi.localFree == nullptr) {
    return windows::fauteSysteme("recherche des fonctions de", "crypt32.dll");
  }
  return dpapi;
}

const Resultat<Dpapi>& dpapi() {
  static const Resultat<Dpapi> charge = chargerDpapi();
  return charge;
}

// Runs one DPAPI call and copies its output before handing the system buffer back.
Resultat<std::string> appeler(FonctionDpapi Dpapi::*fonction, const char* nom,
                              std::string_view entree) {
  const Resultat<Dpapi>& d = dpapi();
  if (!d) {
    return d.faute();
  }
  Blob blobEntree{static_cast<DWORD>(entree.size()),
                  entree.empty() ? nullptr
                                 : reinterpret_cast<BYTE*>(const_cast<char*>(entree.data()))};
  Blob blobSortie{};
  if (!((*d).*fonction)(&blobEntree, nullptr, nullptr, nullptr, nullptr, sansInterface,
                        &blobSortie)) {
    return faute("{}: {}", nom, windows::texteErreur(GetLastError()));
  }
  std::unique_ptr<BYTE, FonctionLiberation> garde(blobSortie.pbData, d->localFree);
  if (blobSortie.cbData == 0) {
    return std::string();
  }
  return std::string(reinterpret_cast<const char*>(blobSortie.pbData), blobSortie.cbData);
}

} // namespace

Resultat<std::string> proteger(std::string_view clair) {
  return appeler(&Dpapi::proteger, "CryptProtectData", clair);
}

Resultat<std::string> deproteger(std::string_view protege) {
  return appeler(&Dpapi::deproteger, "CryptUnprotectData", protege);
}

bool estCleDeProtection(std::string_view) {
  return false;
}

} // namespace vandrake::plateforme
