// Windows locked files: created and reopened without write sharing, then locked with LockFileEx;
// removed through the handle, since no other open may delete it.
#include <windows.h>

#include <algorithm>

#include "plateforme/verrou.h"
#include "plateforme/windows_interne.h"
#include "plateforme/windows_nt.h"

namespace vandrake::plateforme {

namespace {

// DELETE is asked for at opening because supprimer marks the file for deletion through this same
// handle; without that right the call would be refused.
constexpr DWORD acces = GENERIC_READ | GENERIC_WRITE | DELETE;

HANDLE poignee(std::intptr_t p) {
  return reinterpret_cast<HANDLE>(p);
}

// LockFileEx takes the position in two halves. Position 0x100000005 gives Offset 5 and OffsetHigh
// 1.
OVERLAPPED zoneA(std::uint64_t position) {
  OVERLAPPED zone{};
  zone.Offset = static_cast<DWORD>(position);
  zone.OffsetHigh = static_cast<DWORD>(position >> 32);
  return zone;
}

// One byte far past the content: Windows enforces byte-range locks on reads, and a held file
// stays readable by others.
bool verrouiller(HANDLE h) {
  // The structure may live on the stack because the handles locked here are opened without
  // FILE_FLAG_OVERLAPPED, so the call is over when it returns. A lock held elsewhere makes it fail
  // at once instead of waiting.
  OVERLAPPED zone = zoneA(FichierPartage::debutVerrous);
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &zone) != 0;
}

// Writes from the handle's current position, which each WriteFile moves forward. Pieces are capped
// at 1 MiB, so 2.5 MiB takes at least three calls, and a short write is resumed after the bytes
// that did go through.
Statut ecrireTout(HANDLE h, std::string_view octets) {
  while (!octets.empty()) {
    DWORD ecrits = 0;
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size(), 1 << 20));
    if (!WriteFile(h, octets.data(), morceau, &ecrits, nullptr)) {
      return windows::raisonSysteme();
    }
    octets.remove_prefix(ecrits);
  }
  return {};
}

// Reads from the current position to the end, so the caller must have the handle at the start to
// get the whole file. The end shows as a successful read of zero bytes.
Resultat<std::string> lireTout(HANDLE h) {
  std::string contenu;
  char tampon[4096];
  for (;;) {
    DWORD lus = 0;
    if (!ReadFile(h, tampon, sizeof tampon, &lus, nullptr)) {
      return windows::raisonSysteme();
    }
    if (lus == 0) {
      return contenu;
    }
    contenu.append(tampon, lus);
  }
}

} // namespace

// An empty optional means that the name is already taken, which callers can tell apart from a
// Faute. The content is written after the lock is held.
Resultat<std::optional<FichierVerrouille>> FichierVerrouille::creer(std::string_view chemin,
                                                                    std::string_view contenu) {
  const std::wstring nom = windows::nomPropre(chemin);
  // CREATE_NEW tests for the file and creates it in one step: of two processes racing for the same
  // name, one gets the handle and the other an error. Opening after a separate check would let
  // both through.
  HANDLE h = CreateFileW(nom.c_str(), acces, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ||
        code == ERROR_SHARING_VIOLATION) {
      return std::optional<FichierVerrouille>();
    }
    return Faute(windows::texteErreur(code));
  }
  FichierVerrouille fichier(reinterpret_cast<std::intptr_t>(h), std::string(chemin));
  // A refused lock is an error here, while reprendre takes it as a sign that somebody holds the
  // file.
  if (!verrouiller(h)) {
    return windows::raisonSysteme();
  }
  if (Statut s = ecrireTout(h, contenu); !s) {
    return s.faute();
  }
  return std::optional(std::move(fichier));
}

// Has three outcomes besides a Faute: a default OuvertureVerrou when there is no file, tenu when
// it can't be opened or locked, and libre with the locked file and its content.
Resultat<OuvertureVerrou> FichierVerrouille::reprendre(std::string_view chemin) {
  const std::wstring nom = windows::nomPropre(chemin);
  HANDLE h = CreateFileW(nom.c_str(), acces, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return OuvertureVerrou{};
    }
    // The holder shares reading alone, so asking for write access on a file it has open ends in a
    // sharing violation.
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) {
      return OuvertureVerrou{.etat = EtatVerrou::tenu}; // open by its holder, or being removed
    }
    return Faute(windows::texteErreur(code));
  }
  FichierVerrouille fichier(reinterpret_cast<std::intptr_t>(h), std::string(chemin));
  if (!verrouiller(h)) {
    return OuvertureVerrou{.etat = EtatVerrou::tenu};
  }
  // Read after the lock is taken, and from offset 0 since the handle was just opened.
  Resultat<std::string> contenu = lireTout(h);
  if (!contenu) {
    return contenu.faute();
  }
  return OuvertureVerrou{EtatVerrou::libre, std::move(fichier), std::move(*contenu)};
}

// Shared for deleting too: its holder keeps the right to remove it.
Resultat<std::string> FichierVerrouille::lire(std::string_view chemin) {
  // The holder has the file open for writing and deletion, so this open must share both; leaving
  // one out would make it fail for as long as the file is held.
  windows::Poignee h(CreateFileW(windows::large(chemin).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) {
    return windows::raisonSysteme();
  }
  return lireTout(h.get());
}

// Overwrites from the start, then cuts the rest. Replacing 10 bytes with 4 leaves the position at
// 4, and SetEndOfFile drops the 6 old bytes after it.
Statut FichierVerrouille::remplacer(std::string_view contenu, bool surDisque) {
  HANDLE h = poignee(poignee_);
  LARGE_INTEGER debut{};
  if (!SetFilePointerEx(h, debut, nullptr, FILE_BEGIN)) {
    return windows::raisonSysteme();
  }
  if (Statut s = ecrireTout(h, contenu); !s) {
    return s;
  }
  // Must follow the write, because it cuts at the current position.
  if (!SetEndOfFile(h)) {
    return windows::raisonSysteme();
  }
  // The flush is attempted when surDisque is set; otherwise the bytes may still be in the system's
  // cache on return.
  return !surDisque || FlushFileBuffers(h) ? Statut() : Statut(windows::raisonSysteme());
}

// The disposition marks the file, which goes once its handles are closed, hence the call to
// fermer. The object ends up closed even when the marking fails.
Statut FichierVerrouille::supprimer() {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  const bool ok = SetFileInformationByHandle(poignee(poignee_), FileDispositionInfo, &disposition,
                                             sizeof disposition) != 0;
  // The reason is taken before fermer, since CloseHandle may change the last error.
  Statut s = ok ? Statut() : Statut(windows::raisonSysteme());
  fermer();
  return s;
}

// May be called again: the field is reset, so a handle is not closed twice.
void FichierVerrouille::fermer() {
  if (poignee_ != invalide) {
    CloseHandle(poignee(poignee_));
    poignee_ = invalide;
  }
}

// Byte-range locks of the handle, which Windows enforces on reads and writes: they lie past any
// content. The file is shared for everything, so that any process may read it (`lireFichier`).
Resultat<std::optional<FichierPartage>> FichierPartage::ouvrir(std::string_view chemin,
                                                               bool creer) {
  const std::wstring nom = windows::large(chemin);
  HANDLE h = CreateFileW(nom.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         creer ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // With creer set, a missing path means that the folder isn't there, which is reported as an
    // error and not as an absent file.
    if (!creer && (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)) {
      return std::optional<FichierPartage>();
    }
    return Faute(windows::texteErreur(code));
  }
  return std::optional(FichierPartage(reinterpret_cast<std::intptr_t>(h)));
}

// Returns at once: true when the byte is now locked by this handle, false when a lock already
// covers it, a Faute for anything else.
Resultat<bool> FichierPartage::prendre(std::uint64_t position) {
  OVERLAPPED zone = zoneA(position);
  if (LockFileEx(poignee(poignee_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &zone)) {
    return true;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION) {
    return false;
  }
  return Faute(windows::texteErreur(code));
}

void FichierPartage::rendre(std::uint64_t position) {
  // The range must be the very one that prendre locked, one byte at the same position.
  OVERLAPPED zone = zoneA(position);
  (void)UnlockFileEx(poignee(poignee_), 0, 1, 0, &zone);
}

// Reads and writes at a position, with no OVERLAPPED: under Wine, each given one would cost a
// round trip to its server to queue a completion that no port waits for.
Resultat<std::string> FichierPartage::lire(std::size_t tampon) {
  // tampon is the first size tried and must be above zero, or the first request asks for nothing
  // and the result is empty. With 4096 and a file of 5000 bytes, the first read fills the buffer,
  // it grows to 8192, and the second read brings 904 and ends the loop.
  std::string contenu(tampon, '\0');
  std::size_t total = 0;
  for (;;) {
    const DWORD demande =
        static_cast<DWORD>(std::min<std::size_t>(contenu.size() - total, 1u << 30));
    DWORD lus = 0;
    if (!windows::lireA(poignee(poignee_), contenu.data() + total, demande, total, lus)) {
      return windows::raisonSysteme();
    }
    total += lus;
    // A read that leaves room in the buffer is taken as the end, which saves a last empty read.
    if (lus == 0 || total < contenu.size()) {
      contenu.resize(total);
      return contenu;
    }
    contenu.resize(2 * contenu.size());
  }
}

// Both the text and the position advance by what was really written, so a short write resumes at
// the right place. Bytes beyond the text are left as they were, since the file is not cut.
Statut FichierPartage::ecrire(std::uint64_t position, std::string_view octets) {
  while (!octets.empty()) {
    DWORD ecrits = 0;
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size(), 1 << 20));
    if (!windows::ecrireA(poignee(poignee_), octets.data(), morceau, position, ecrits)) {
      return windows::raisonSysteme();
    }
    octets.remove_prefix(ecrits);
    position += ecrits;
  }
  return {};
}

// Closing the handle also gives up the locks still held through it.
void FichierPartage::fermer() {
  if (poignee_ != invalide) {
    CloseHandle(poignee(poignee_));
    poignee_ = invalide;
  }
}

// Widened to a signed 64-bit value, in which any DWORD stays positive.
std::int64_t identifiantProcessus() {
  return static_cast<std::int64_t>(GetCurrentProcessId());
}

} // namespace vandrake::plateforme
