// Windows implementation of the journal's file operations.
#include <map>
#include <mutex>

#include "plateforme/fichiers.h"
#include "plateforme/journal.h"
#include "plateforme/windows_interne.h"
#include "plateforme/windows_nt.h"

namespace vandrake::plateforme {
namespace {

using windows::large;
using windows::Poignee;
using windows::raisonSysteme;

// FILETIME counts 100 ns from 1601; file times here count ns from 1970.
std::uint64_t nanosecondes(std::uint64_t centaines) {
  return (centaines - 116444736000000000ull) * 100u;
}

std::uint64_t nanosecondes(const FILETIME& t) {
  return nanosecondes((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

std::uint64_t nanosecondes(const LARGE_INTEGER& t) {
  return nanosecondes(static_cast<std::uint64_t>(t.QuadPart));
}

HANDLE poignee(std::intptr_t p) {
  return reinterpret_cast<HANDLE>(p);
}

// The version of an open file from the file alone: times, size and file index. Asked for its
// volume's serial number too (GetFileInformationByHandle, FileIdInfo), Wine gets it from its mount
// manager at every call, a dozen round trips; the path of a stamp names one volume anyway.
Resultat<Empreinte> empreinteDe(HANDLE h, FILE_BASIC_INFO& base) {
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &base, sizeof base) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    return raisonSysteme();
  }
  IO_STATUS_BLOCK etat{};
  FILE_INTERNAL_INFORMATION interne{};
  const NTSTATUS statut =
      NtQueryInformationFile(h, &etat, &interne, sizeof interne, FileInternalInformation);
  if (statut < 0) {
    return Faute(windows::texteErreur(RtlNtStatusToDosError(statut)));
  }
  return Empreinte{true, static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
                   nanosecondes(base.LastWriteTime),
                   static_cast<std::uint64_t>(interne.IndexNumber.QuadPart)};
}

Resultat<Empreinte> empreinteDe(HANDLE h) {
  FILE_BASIC_INFO base{};
  return empreinteDe(h, base);
}

// The attributes of a path, read without opening it (Wine answers without its server); false
// when it does not exist.
Resultat<bool> attributs(std::string_view chemin, WIN32_FILE_ATTRIBUTE_DATA& info) {
  if (GetFileAttributesExW(large(chemin).c_str(), GetFileExInfoStandard, &info)) {
    return true;
  }
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    return false;
  }
  return Faute(windows::texteErreur(code));
}

Empreinte empreinteDe(const WIN32_FILE_ATTRIBUTE_DATA& info) {
  return Empreinte{true, (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                   nanosecondes(info.ftLastWriteTime), 0};
}

bool memesAttributs(const FILE_NETWORK_OPEN_INFORMATION& a,
                    const FILE_NETWORK_OPEN_INFORMATION& b) {
  return a.CreationTime.QuadPart == b.CreationTime.QuadPart &&
         a.LastWriteTime.QuadPart == b.LastWriteTime.QuadPart &&
         a.ChangeTime.QuadPart == b.ChangeTime.QuadPart &&
         a.EndOfFile.QuadPart == b.EndOfFile.QuadPart && a.FileAttributes == b.FileAttributes;
}

// The identities of files read by opening them, kept by path for the process. Any change to a
// file, a rename that puts another in its place included, moves its change time; one kept is older
// than a tick of the file clock when it is read, so that a change after it cannot share it. A
// file system that keeps no change time (0) keeps nothing here.
class Identites {
public:
  std::optional<std::uint64_t> connue(std::string_view chemin,
                                      const FILE_NETWORK_OPEN_INFORMATION& info) {
    std::lock_guard garde(verrou_);
    auto it = connues_.find(chemin);
    if (it == connues_.end() || !memesAttributs(it->second.info, info)) {
      return std::nullopt;
    }
    return it->second.identite;
  }

  // Kept when the file opened is the version whose attributes were read.
  void garder(std::string_view chemin, const FILE_NETWORK_OPEN_INFORMATION& info,
              const FILE_BASIC_INFO& base, const Empreinte& lue, std::uint64_t luA) {
    if (info.ChangeTime.QuadPart == 0 || nanosecondes(info.ChangeTime) + margeHorodatage >= luA ||
        base.ChangeTime.QuadPart != info.ChangeTime.QuadPart ||
        base.CreationTime.QuadPart != info.CreationTime.QuadPart ||
        base.LastWriteTime.QuadPart != info.LastWriteTime.QuadPart ||
        lue.taille != static_cast<std::uint64_t>(info.EndOfFile.QuadPart)) {
      return;
    }
    std::lock_guard garde(verrou_);
    if (connues_.size() >= capacite) {
      connues_.clear();
    }
    connues_.insert_or_assign(std::string(chemin), Connue{info, lue.identite});
  }

private:
  // The files of a company and its credentials; a listing of every request (--etat) empties it.
  static constexpr std::size_t capacite = 64;
  struct Connue {
    FILE_NETWORK_OPEN_INFORMATION info;
    std::uint64_t identite;
  };
  std::mutex verrou_;
  std::map<std::string, Connue, std::less<>> connues_;
};

Identites& identites() {
  static Identites* const gardees = new Identites; // left to the end of the process
  return *gardees;
}

} // namespace

// An absent path and a folder are known from their attributes; a file (or a link) is opened for
// its identity, unless it is known since its change time.
Resultat<Empreinte> empreinteFichier(std::string_view chemin) {
  const std::uint64_t luA = maintenantFichiers();
  auto info = windows::attributsComplets(chemin);
  if (!info || !*info) {
    return info ? Resultat<Empreinte>(Empreinte{}) : Resultat<Empreinte>(info.faute());
  }
  const Empreinte parNom{true, static_cast<std::uint64_t>((*info)->EndOfFile.QuadPart),
                         nanosecondes((*info)->LastWriteTime), 0};
  const ULONG attributs = (*info)->FileAttributes;
  if ((attributs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
      FILE_ATTRIBUTE_DIRECTORY) {
    return parNom;
  }
  const bool lien = (attributs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!lien) {
    if (std::optional<std::uint64_t> identite = identites().connue(chemin, **info)) {
      Empreinte connue = parNom;
      connue.identite = *identite;
      return connue;
    }
  }
  Poignee h(CreateFileW(large(chemin).c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (h.get() == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return Empreinte{};
    }
    return Faute(windows::texteErreur(code));
  }
  FILE_BASIC_INFO base{};
  Resultat<Empreinte> lue = empreinteDe(h.get(), base);
  if (lue && !lien) {
    identites().garder(chemin, **info, base, *lue, luA);
  }
  return lue;
}

Resultat<Empreinte> empreinteParNom(std::string_view chemin) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  Resultat<bool> existe = attributs(chemin, info);
  if (!existe) {
    return existe.faute();
  }
  return *existe ? empreinteDe(info) : Empreinte{};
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

namespace {

// Read attributes too: the version of the open file is read from it.
HANDLE ouvrirEnAjout(std::string_view chemin, DWORD disposition) {
  return CreateFileW(large(chemin).c_str(), FILE_APPEND_DATA | GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

Resultat<FichierAjout> FichierAjout::ouvrir(std::string_view chemin) {
  HANDLE h = ouvrirEnAjout(chemin, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    return raisonSysteme();
  }
  return FichierAjout(reinterpret_cast<std::intptr_t>(h));
}

Resultat<std::optional<FichierAjout>> FichierAjout::ouvrirExistant(std::string_view chemin) {
  HANDLE h = ouvrirEnAjout(chemin, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return std::optional<FichierAjout>();
    }
    return Faute(windows::texteErreur(code));
  }
  return std::optional(FichierAjout(reinterpret_cast<std::intptr_t>(h)));
}

Resultat<Empreinte> FichierAjout::empreinte() const {
  return empreinteDe(poignee(poignee_));
}

// The name's attributes are read without opening it (Wine answers them without its server); the
// open file's identity stands for the name's when its times and size are the same: another file
// put in its place was created, or changed, at another time.
Resultat<Empreinte> FichierAjout::empreinteSousLeNom(std::string_view chemin) const {
  auto info = windows::attributsComplets(chemin);
  if (!info || !*info) {
    return info ? Resultat<Empreinte>(Empreinte{}) : Resultat<Empreinte>(info.faute());
  }
  FILE_BASIC_INFO base{};
  Resultat<Empreinte> tenue = empreinteDe(poignee(poignee_), base);
  if (tenue && base.CreationTime.QuadPart == (*info)->CreationTime.QuadPart &&
      base.LastWriteTime.QuadPart == (*info)->LastWriteTime.QuadPart &&
      base.ChangeTime.QuadPart == (*info)->ChangeTime.QuadPart &&
      tenue->taille == static_cast<std::uint64_t>((*info)->EndOfFile.QuadPart)) {
    return tenue;
  }
  return empreinteFichier(chemin);
}

// Each write at the end of the file as it is then, with no move to it first.
Statut FichierAjout::ajouter(std::string_view octets) {
  constexpr std::uint64_t aLaFin = ~std::uint64_t{0}; // FILE_WRITE_TO_END_OF_FILE
  while (!octets.empty()) {
    DWORD ecrits = 0;
    if (!windows::ecrireA(poignee(poignee_), octets.data(), static_cast<DWORD>(octets.size()),
                          aLaFin, ecrits)) {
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

Resultat<Verrou> Verrou::ouvrir(std::string_view chemin) {
  HANDLE h = CreateFileW(large(chemin).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return raisonSysteme();
  }
  return Verrou(reinterpret_cast<std::intptr_t>(h));
}

Resultat<bool> Verrou::essayer() {
  OVERLAPPED zone{};
  if (LockFileEx(poignee(poignee_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &zone)) {
    return true;
  }
  if (GetLastError() == ERROR_LOCK_VIOLATION) {
    return false;
  }
  return raisonSysteme();
}

Statut Verrou::relacher() {
  OVERLAPPED zone{};
  if (!UnlockFileEx(poignee(poignee_), 0, 1, 0, &zone)) {
    return raisonSysteme();
  }
  return {};
}

// A rename opens the file for its deletion, which a holder sharing that (as FichierAjout does)
// allows; `ecart` is beside it, on its volume.
Statut retirerFichierTenu(std::string_view chemin, std::string_view ecart) {
  if (!windows::renommerSansRemplacer(large(chemin), windows::nomPropre(ecart))) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return {};
    }
    return Faute(windows::texteErreur(code));
  }
  return supprimerFichier(ecart);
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
