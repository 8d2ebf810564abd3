// Windows implementation of the journal's file operations.
#include <windows.h>

#include "plateforme/journal.h"
#include "plateforme/windows_interne.h"

namespace vandrake::plateforme {
namespace {

using windows::large;
using windows::raisonSysteme;

// FILETIME counts 100 ns from 1601; file times here count ns from 1970.
std::uint64_t nanosecondes(const FILETIME& t) {
  const std::uint64_t centaines =
      (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return (centaines - 116444736000000000ull) * 100u;
}

HANDLE poignee(std::intptr_t p) {
  return reinterpret_cast<HANDLE>(p);
}

} // namespace

Resultat<Empreinte> empreinteFichier(std::string_view chemin) {
  HANDLE h = CreateFileW(large(chemin).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return Empreinte{};
    }
    return Faute(windows::texteErreur(code));
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const BOOL lu = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!lu) {
    return raisonSysteme();
  }
  return Empreinte{true, (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   nanosecondes(info.ftLastWriteTime),
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow) ^
                       (static_cast<std::uint64_t>(info.dwVolumeSerialNumber) << 48)};
}

std::uint64_t maintenantFichiers() {
  FILETIME t{};
  GetSystemTimeAsFileTime(&t);
  return nanosecondes(t);
}

namespace detail {

void fermerPoignee(std::intptr_t p) {
  CloseHandle(poignee(p));
}

} // namespace detail

Resultat<FichierAjout> FichierAjout::ouvrir(std::string_view chemin) {
  HANDLE h = CreateFileW(large(chemin).c_str(), FILE_APPEND_DATA | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return raisonSysteme();
  }
  return FichierAjout(reinterpret_cast<std::intptr_t>(h));
}

Statut FichierAjout::ajouter(std::string_view octets) {
  LARGE_INTEGER fin{};
  if (!SetFilePointerEx(poignee(poignee_), fin, nullptr, FILE_END)) {
    return raisonSysteme();
  }
  while (!octets.empty()) {
    DWORD ecrits = 0;
    if (!WriteFile(poignee(poignee_), octets.data(), static_cast<DWORD>(octets.size()), &ecrits,
                   nullptr)) {
      return raisonSysteme();
    }
    octets.remove_prefix(ecrits);
  }
  return {};
}

Statut FichierAjout::tronquer(std::uint64_t taille) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(taille);
  if (!SetFilePointerEx(poignee(poignee_), position, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(poignee(poignee_))) {
    return raisonSysteme();
  }
  return {};
}

Statut FichierAjout::synchroniser() {
  if (!FlushFileBuffers(poignee(poignee_))) {
    return raisonSysteme();
  }
  return {};
}

Resultat<Verrou> Verrou::prendre(std::string_view chemin) {
  HANDLE h = CreateFileW(large(chemin).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return raisonSysteme();
  }
  OVERLAPPED zone{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &zone)) {
    Faute f = raisonSysteme();
    CloseHandle(h);
    return f;
  }
  return Verrou(reinterpret_cast<std::intptr_t>(h));
}

Resultat<std::string> lireDepuis(std::string_view chemin, std::uint64_t debut) {
  HANDLE h = CreateFileW(large(chemin).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return raisonSysteme();
  }
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(debut);
  std::string contenu;
  char tampon[65536];
  DWORD lus = 0;
  bool ok = SetFilePointerEx(h, position, nullptr, FILE_BEGIN) != 0;
  while (ok && (ok = ReadFile(h, tampon, sizeof tampon, &lus, nullptr) != 0) && lus != 0) {
    contenu.append(tampon, lus);
  }
  if (!ok) {
    Faute f = raisonSysteme();
    CloseHandle(h);
    return f;
  }
  CloseHandle(h);
  return contenu;
}

} // namespace vandrake::plateforme
