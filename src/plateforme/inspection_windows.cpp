/*
 * Answers three questions through Win32 calls that modify nothing: whether a process runs, what a
 * small file holds, and how many bytes the files of a folder take. The functions share no state
 * and can be called in any order. Each tests its call's result first and only then asks the system
 * for the reason, because a later call may replace the last error.
 */
#include <windows.h>

#include <memory>

#include "plateforme/chemins.h"
#include "plateforme/inspection.h"
#include "plateforme/windows_interne.h"

namespace vandrake::plateforme {

namespace {

using windows::large;
using windows::Poignee;

struct FermeRecherche {
  // A search handle is closed by FindClose, not by CloseHandle.
  void operator()(HANDLE h) const { FindClose(h); }
};

// 100 ns ticks since 1601-01-01 to seconds since 1970-01-01.
std::int64_t secondesEpoque(const FILETIME& t) {
  const std::uint64_t tics = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  // For example 116444736000000000 ticks give 11644473600 s, less the offset 0: the first second
  // of 1970. The division drops the fraction.
  return static_cast<std::int64_t>(tics / 10'000'000ULL) - 11'644'473'600LL;
}

} // namespace

bool processusVivant(std::int64_t processus, std::int64_t debutAuPlusTard) {
  if (processus <= 0) {
    return false;
  }
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processus));
  if (h == nullptr) {
    // A process of another account may refuse to be opened: it runs.
    return GetLastError() == ERROR_ACCESS_DENIED;
  }
  const Poignee garde(h);
  DWORD code = 0;
  // A process that has ended can still be opened while someone holds a handle to it, so opening it
  // does not prove that it runs.
  if (!GetExitCodeProcess(h, &code) || code != STILL_ACTIVE) {
    return false;
  }
  FILETIME creation{}, fin{}, noyau{}, utilisateur{};
  if (!GetProcessTimes(h, &creation, &fin, &noyau, &utilisateur)) {
    return true;
  }
  // A second of slack for the rounding: with a limit of 1000, a start at 1001 is accepted and one
  // at 1002 is refused.
  return secondesEpoque(creation) - 1 <= debutAuPlusTard;
}

Resultat<std::string> lireSansGener(std::string_view chemin) {
  Poignee fichier(CreateFileW(large(chemin).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (fichier.get() == INVALID_HANDLE_VALUE) {
    return windows::raisonSysteme();
  }
  std::string contenu;
  char tampon[4096];
  for (;;) {
    DWORD lus = 0;
    if (!ReadFile(fichier.get(), tampon, sizeof tampon, &lus, nullptr)) {
      return windows::raisonSysteme();
    }
    // A successful read of zero bytes marks the end of the file.
    if (lus == 0) {
      return contenu;
    }
    contenu.append(tampon, lus);
  }
}

Resultat<std::optional<Volume>> mesurerDossier(std::string_view chemin) {
  WIN32_FIND_DATAW trouve{};
  HANDLE recherche = FindFirstFileExW(large(joindre(chemin, "*")).c_str(), FindExInfoBasic, &trouve,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  Volume volume;
  if (recherche == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // The folder is there but nothing in it matches, as in an empty drive root, which lists no "."
    // or "..": a volume of zero, not none.
    if (code == ERROR_FILE_NOT_FOUND) {
      return std::optional(volume);
    }
    if (code == ERROR_PATH_NOT_FOUND) {
      return std::optional<Volume>();
    }
    return Faute(windows::texteErreur(code));
  }
  // Taken only after the test above: INVALID_HANDLE_VALUE is not null, so the deleter would run on
  // it.
  std::unique_ptr<void, FermeRecherche> garde(recherche);
  do {
    if ((trouve.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0) {
      ++volume.fichiers;
      // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301 bytes.
      volume.octets += static_cast<std::int64_t>(
          (static_cast<std::uint64_t>(trouve.nFileSizeHigh) << 32) | trouve.nFileSizeLow);
    }
  } while (FindNextFileW(recherche, &trouve));
  // FindNextFileW returns zero both at the end and on a failure; only the last error tells them
  // apart.
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    return windows::raisonSysteme();
  }
  return std::optional(volume);
}

} // namespace vandrake::plateforme
