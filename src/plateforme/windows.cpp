// Win32 implementation of files, folders, process and clocks, through the wide API only.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <limits>
#include <memory>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <vector>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "plateforme/windows_interne.h"
#include "plateforme/windows_nt.h"
#include "texte/utf8.h"

namespace vandrake::plateforme {

namespace windows {

// wchar_t holds 16 bits on Windows, so the UTF-16 units are copied one for one and surrogate pairs
// stay intact.
std::wstring large(std::string_view utf8) {
  const std::u16string u16 = texte::versUtf16(utf8);
  return std::wstring(u16.begin(), u16.end());
}

// The cast works because wchar_t and char16_t have the same size here; the units are viewed in
// place, without a copy.
std::string etroit(std::wstring_view utf16) {
  return texte::depuisUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

// Gives the system's text for a code, or the code in hexadecimal when there is none: 5 would give
// "erreur système 0x00000005".
std::string texteErreur(unsigned long code) {
  wchar_t* tampon = nullptr;
  const DWORD longueur = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which has to be given back
  // with LocalFree. On failure the pointer stays null and nothing is freed.
  std::unique_ptr<wchar_t, decltype(&LocalFree)> garde(tampon, &LocalFree);
  const std::string message =
      longueur == 0 ? std::string() : etroit(std::wstring_view(tampon, longueur));
  const std::string_view rogne = texte::rogner(message);
  if (rogne.empty()) {
    return fmt::format("erreur système 0x{:08X}", code);
  }
  return std::string(rogne);
}

// Call it straight after the failure: another Win32 call in between may replace the last error.
Faute raisonSysteme() {
  return Faute(texteErreur(GetLastError()));
}

void FermePoignee::operator()(void* h) const {
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, which is not null, so an owning pointer
  // would still pass it to this deleter.
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
  }
}

Faute fauteSysteme(std::string_view operation, std::string_view chemin) {
  // Saved first, before the formatting below can make calls that change it.
  const DWORD code = GetLastError();
  return faute("{} {}: {}", operation, chemin, texteErreur(code));
}

namespace {

// A path in the native form (\??\C:\…), freed when it goes.
class CheminNt {
public:
  // The conversion allocates the buffer of nom_. When it fails, valide() is false and the
  // destructor has nothing to free; callers must check before using the name.
  explicit CheminNt(const std::wstring& chemin) {
    valide_ = RtlDosPathNameToNtPathName_U(chemin.c_str(), &nom_, nullptr, nullptr) != 0;
  }
  ~CheminNt() {
    if (valide_) {
      RtlFreeUnicodeString(&nom_);
    }
  }
  // A copy would share the buffer of nom_ and free it a second time.
  CheminNt(const CheminNt&) = delete;
  CheminNt& operator=(const CheminNt&) = delete;

  bool valide() const { return valide_; }
  const UNICODE_STRING& nom() const { return nom_; }
  // Matched without case, as the Win32 calls match it.
  OBJECT_ATTRIBUTES objet() {
    // The result points at nom_, so this object must outlive each use of the attributes.
    OBJECT_ATTRIBUTES attributs{};
    InitializeObjectAttributes(&attributs, &nom_, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    return attributs;
  }

private:
  UNICODE_STRING nom_{};
  bool valide_ = false;
};

// Lets the functions built on Nt calls fail like Win32 ones, with a code that GetLastError and
// texteErreur understand.
void erreurNt(NTSTATUS statut) {
  SetLastError(RtlNtStatusToDosError(statut));
}

} // namespace

// Asks for the attributes by path, without a handle to close. An absent file or folder on the way
// gives an empty optional, and other failures give a Faute.
Resultat<std::optional<FILE_NETWORK_OPEN_INFORMATION>> attributsComplets(std::string_view chemin) {
  CheminNt nom(large(chemin));
  if (!nom.valide()) {
    return Faute(texteErreur(ERROR_INVALID_NAME));
  }
  OBJECT_ATTRIBUTES objet = nom.objet();
  FILE_NETWORK_OPEN_INFORMATION info{};
  const NTSTATUS statut = NtQueryFullAttributesFile(&objet, &info);
  // An NTSTATUS is negative for warnings and errors, so zero and above count as success.
  if (statut >= 0) {
    return std::optional(info);
  }
  const DWORD code = RtlNtStatusToDosError(statut);
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    return std::optional<FILE_NETWORK_OPEN_INFORMATION>();
  }
  return Faute(texteErreur(code));
}

namespace {

// Wine's conversion of a DOS path to its unix one, allocated on the process heap; none outside
// Wine.
using VersUnix = char*(__cdecl*)(const wchar_t*);

// Looked up on the first call and kept for the life of the process. Null means that no conversion
// is available, and nomPropre then leaves paths alone.
VersUnix versUnix() {
  static const VersUnix conversion = []() -> VersUnix {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    // Wine's ntdll exports wine_get_version and the one of Windows does not, which tells them
    // apart.
    if (ntdll == nullptr || kernel32 == nullptr ||
        GetProcAddress(ntdll, "wine_get_version") == nullptr) {
      return nullptr;
    }
    return reinterpret_cast<VersUnix>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  }();
  return conversion;
}

// The text comes from the process heap, so it must go back through HeapFree and not delete or
// free.
struct LibereTas {
  void operator()(char* p) const { HeapFree(GetProcessHeap(), 0, p); }
};

// Wine's code page of unix file names.
constexpr UINT pageUnix = 65010;

} // namespace

std::wstring nomPropre(std::string_view chemin) {
  std::wstring dos = large(chemin);
  const VersUnix conversion = versUnix();
  const std::size_t separateur = dos.find_last_of(L"\\/");
  // A bare name has no folder to convert, and a separator in first place leaves an empty one.
  if (conversion == nullptr || separateur == std::wstring::npos || separateur == 0) {
    return dos;
  }
  // A drive's root keeps its separator: "C:" alone names that drive's current folder.
  const bool racine = dos[separateur - 1] == L':';
  // In C:\f the separator is at 2 and the folder is "C:\"; in C:\a\f it is at 4 and the folder is
  // "C:\a".
  const std::wstring dossier = dos.substr(0, racine ? separateur + 1 : separateur);
  const std::unique_ptr<char, LibereTas> cheminUnix(conversion(dossier.c_str()));
  // The first call only measures. With a length of -1 the count includes the final null, so 1
  // means an empty path and 0 a failure.
  const int taille =
      cheminUnix ? MultiByteToWideChar(pageUnix, 0, cheminUnix.get(), -1, nullptr, 0) : 0;
  if (taille <= 1 || cheminUnix.get()[0] != '/') {
    return dos;
  }
  std::wstring forme(L"\\\\?\\unix");
  const std::size_t debut = forme.size();
  forme.resize(debut + static_cast<std::size_t>(taille));
  MultiByteToWideChar(pageUnix, 0, cheminUnix.get(), -1, forme.data() + debut, taille);
  // Drops the null that the conversion wrote at the end; left in, it would cut the path short
  // before the file name.
  forme.resize(forme.find(L'\0', debut));
  // Starts after the prefix, whose backslashes are already right.
  std::replace(forme.begin() + static_cast<std::ptrdiff_t>(debut), forme.end(), L'/', L'\\');
  // The root "/" already ends with a separator once converted, and must not get a second one.
  if (forme.back() != L'\\') {
    forme += L'\\';
  }
  forme.append(dos, separateur + 1, std::wstring::npos);
  return forme;
}

namespace {

// What MoveFileExW does for a file on one volume, without its checks of both names: a rename
// through a handle of the file opened with DELETE access; false with GetLastError() set.
bool renommer(HANDLE fichier, const std::wstring& cible, bool remplacer) {
  CheminNt nom(cible);
  if (!nom.valide()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  const UNICODE_STRING& nt = nom.nom();
  // Length counts bytes, not characters, and leaves out any final null. The structure already
  // contains the first character of the name, so the buffer is slightly larger than needed.
  std::vector<char> tampon(sizeof(FILE_RENAME_INFORMATION) + nt.Length);
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(tampon.data());
  info->ReplaceIfExists = remplacer ? TRUE : FALSE;
  // Null because the name is a full native path, not one relative to an open folder.
  info->RootDirectory = nullptr;
  info->FileNameLength = nt.Length;
  std::memcpy(info->FileName, nt.Buffer, nt.Length);
  IO_STATUS_BLOCK etat{};
  const NTSTATUS statut = NtSetInformationFile(
      fichier, &etat, info, static_cast<ULONG>(tampon.size()), FileRenameInformation);
  if (statut < 0) {
    erreurNt(statut);
    return false;
  }
  return true;
}

} // namespace

// Fails when the target exists. A false result covers both a source that can't be opened and a
// refused rename.
bool renommerSansRemplacer(const std::wstring& source, const std::wstring& cible) {
  Poignee fichier(CreateFileW(source.c_str(), DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return fichier.get() != INVALID_HANDLE_VALUE && renommer(fichier.get(), cible, false);
}

// Reads at most taille bytes at a given position, whatever the handle's own position. The handle
// must be synchronous, since etat is used as soon as the call returns.
bool lireA(HANDLE fichier, void* tampon, DWORD taille, std::uint64_t position, DWORD& lus) {
  IO_STATUS_BLOCK etat{};
  LARGE_INTEGER a{};
  a.QuadPart = static_cast<LONGLONG>(position);
  const NTSTATUS statut =
      NtReadFile(fichier, nullptr, nullptr, nullptr, &etat, tampon, taille, &a, nullptr);
  lus = 0;
  // Reading at or past the end is an error for NtReadFile; it becomes a success with lus at 0, the
  // form in which ReadFile reports the end and which the reading loops test.
  if (statut == static_cast<NTSTATUS>(0xC0000011L)) { // STATUS_END_OF_FILE
    return true;
  }
  if (statut < 0) {
    erreurNt(statut);
    return false;
  }
  lus = static_cast<DWORD>(etat.Information);
  return true;
}

// The counterpart of lireA, with the same need for a synchronous handle. ecrits may be less than
// taille, so callers loop.
bool ecrireA(HANDLE fichier, const void* octets, DWORD taille, std::uint64_t position,
             DWORD& ecrits) {
  IO_STATUS_BLOCK etat{};
  LARGE_INTEGER a{};
  a.QuadPart = static_cast<LONGLONG>(position);
  // NtWriteFile declares its buffer as non-const although it only reads it, hence the cast.
  const NTSTATUS statut = NtWriteFile(fichier, nullptr, nullptr, nullptr, &etat,
                                      const_cast<void*>(octets), taille, &a, nullptr);
  ecrits = 0;
  if (statut < 0) {
    erreurNt(statut);
    return false;
  }
  ecrits = static_cast<DWORD>(etat.Information);
  return true;
}

} // namespace windows

namespace {

using windows::fauteSysteme;
using windows::large;
using windows::Poignee;
using windows::raisonSysteme;

// A search handle is closed with FindClose; CloseHandle is not meant for it.
struct FermeRecherche {
  void operator()(HANDLE h) const { FindClose(h); }
};

// False for a path that is absent or can't be queried. The first test matters because
// INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit included.
bool estDossier(const std::wstring& chemin) {
  const DWORD attributs = GetFileAttributesW(chemin.c_str());
  return attributs != INVALID_FILE_ATTRIBUTES && (attributs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

namespace {

// A link or a device is looked at by its path, as infoFichier does.
Genre genreDe(DWORD attributs) {
  // Tested first, so a link to a folder, which carries both the directory and the reparse bits,
  // counts as dossier.
  if ((attributs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Genre::dossier;
  }
  return (attributs & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0
             ? Genre::autre
             : Genre::ordinaire;
}

} // namespace

// True means that the folder was walked, even if it held nothing; false means that it is absent
// and absentAdmis allows it. Entries come in the order the system gives them, without sorting.
Resultat<bool> detail::parcourir(std::string_view chemin, bool absentAdmis,
                                 const VisiteEntree& visiter) {
  WIN32_FIND_DATAW trouve{};
  HANDLE recherche = FindFirstFileW(large(joindre(chemin, "*")).c_str(), &trouve);
  if (recherche == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // The root of an empty drive has no "." entry, so the search finds nothing although the folder
    // exists. The code was saved above because estDossier may change the last error.
    if (code == ERROR_FILE_NOT_FOUND && estDossier(large(chemin))) {
      return true;
    }
    if ((code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) && absentAdmis) {
      return false;
    }
    return Faute(windows::texteErreur(code));
  }
  // Taken after the check, so that FindClose never receives an invalid handle.
  std::unique_ptr<void, FermeRecherche> garde(recherche);
  do {
    const std::wstring_view nom = trouve.cFileName;
    if (nom != L"." && nom != L"..") {
      visiter(windows::etroit(nom), genreDe(trouve.dwFileAttributes));
    }
  } while (FindNextFileW(recherche, &trouve));
  // FindNextFileW returns false both at the end and on a failure. Its error is read right after
  // the loop, with no call by visiter in between.
  if (GetLastError() != ERROR_NO_MORE_FILES) {
    return raisonSysteme();
  }
  return true;
}

namespace {

Statut ecrireTout(HANDLE poignee, std::string_view octets) {
  while (!octets.empty()) {
    // WriteFile counts in 32 bits. Without the cap, a text of exactly 4 GiB would be cast to 0 and
    // the loop would never advance.
    const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(octets.size(), 1u << 30));
    DWORD ecrits = 0;
    if (!WriteFile(poignee, octets.data(), morceau, &ecrits, nullptr)) {
      return raisonSysteme();
    }
    octets.remove_prefix(ecrits);
  }
  return {};
}

// One argument quoted so that the usual command-line parsing gives it back unchanged.
void ajouterArgument(std::wstring& ligne, std::wstring_view argument) {
  if (!ligne.empty()) {
    ligne += L' ';
  }
  // Plain arguments go in as they are. An empty one must be quoted, or it would vanish from the
  // line and shift those after it.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring_view::npos) {
    ligne += argument;
    return;
  }
  ligne += L'"';
  // Counts the backslashes not yet written, since how many to write depends on what follows them.
  std::size_t barres = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++barres;
      continue;
    }
    // Before a quote, the parser halves the backslashes and needs one more to take the quote
    // literally: a\"b is written "a\\\"b" when quoted. Before another character they stand for
    // themselves.
    ligne.append(c == L'"' ? 2 * barres + 1 : barres, L'\\');
    barres = 0;
    ligne += c;
  }
  ligne.append(2 * barres, L'\\');
  ligne += L'"';
}

// The handle a child inherits for one of its standard streams.
Resultat<Poignee> fluxEnfant(const std::string& chemin, bool lecture) {
  // TRUE makes the handle inheritable; without it the child could not use the stream.
  SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE h = CreateFileW(large(chemin).c_str(), lecture ? GENERIC_READ : GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &heritable,
                         lecture ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    return fauteSysteme("ouverture", chemin);
  }
  return Poignee(h);
}

} // namespace

namespace {

// An absent file is not an error: it gives a default InfoFichier, and failures of other kinds give
// a Faute.
Resultat<InfoFichier> infoDe(const std::wstring& chemin) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExW(chemin.c_str(), GetFileExInfoStandard, &info)) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      return InfoFichier{};
    }
    return Faute(windows::texteErreur(code));
  }
  const bool ordinaire =
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  // The high half is widened before the shift, which would be undefined on a 32-bit value. High 1
  // and low 5 make 4294967301 bytes.
  return InfoFichier{true, ordinaire,
                     (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

} // namespace

Resultat<InfoFichier> infoFichier(std::string_view chemin) {
  return infoDe(large(chemin));
}

// Same query as infoFichier, but on the form that nomPropre builds, which keeps the last name as
// given under Wine.
Resultat<InfoFichier> infoNomPropre(std::string_view chemin) {
  return infoDe(windows::nomPropre(chemin));
}

namespace {

// Every sharing: a file read here may be read, written, renamed or removed meanwhile, and one a
// process holds to move it stays readable by the others.
constexpr DWORD partageComplet = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Returns the raw handle, which the caller must check and close. Without
// FILE_FLAG_BACKUP_SEMANTICS, CreateFileW refuses to open a folder.
HANDLE ouvrirEnLecture(const std::wstring& chemin, DWORD acces) {
  return CreateFileW(chemin.c_str(), acces, partageComplet, nullptr, OPEN_EXISTING,
                     FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// The whole content of an open file from its start; anything but a file on a disk is refused
// before any read.
Resultat<std::string> lireDe(HANDLE fichier) {
  if (GetFileType(fichier) != FILE_TYPE_DISK) {
    return Faute(std::string(pasOrdinaire));
  }
  // Read straight into the text, sized from the file; it grows if the file does. Once the size
  // the file announced is read with room to spare, that is its end: no read of nothing after.
  LARGE_INTEGER taille{};
  if (!GetFileSizeEx(fichier, &taille)) {
    return raisonSysteme();
  }
  // Staying under half the range keeps annonce + 1 and a first doubling of the buffer from
  // overflowing.
  if (static_cast<std::uint64_t>(taille.QuadPart) >= std::numeric_limits<std::size_t>::max() / 2) {
    return Faute(std::string("fichier trop grand"));
  }
  const auto annonce = static_cast<std::size_t>(taille.QuadPart);
  // The spare byte keeps the buffer from being full at the announced size. A 10-byte file gets 11
  // bytes and one read. If it has grown to 20, that read brings 11, the buffer doubles to 22, the
  // next read brings 9, and an empty one ends the loop.
  std::string contenu(annonce + 1, '\0');
  std::size_t total = 0;
  for (;;) {
    if (total == contenu.size()) {
      contenu.resize(2 * contenu.size());
    }
    const DWORD demande =
        static_cast<DWORD>(std::min<std::size_t>(contenu.size() - total, 1u << 30));
    DWORD lus = 0;
    if (!windows::lireA(fichier, contenu.data() + total, demande, total, lus)) {
      return raisonSysteme();
    }
    if (lus == 0) {
      break;
    }
    total += lus;
    // A file that announces 0 bytes is read until a read brings nothing, in case it has content
    // all the same.
    if (total == annonce && annonce > 0) {
      break;
    }
  }
  contenu.resize(total);
  return contenu;
}

// Through the handle, so that the file moved is the one opened; by its path only to another
// volume, where a rename cannot go and MoveFileExW copies.
Statut deplacerParPoignee(HANDLE fichier, const std::string& source, std::string_view cible,
                          bool remplacer) {
  // Without replacement, the target takes the form of nomPropre, as in the other calls that must
  // find a name free.
  const std::wstring vers = remplacer ? large(cible) : windows::nomPropre(cible);
  if (windows::renommer(fichier, vers, remplacer)) {
    return {};
  }
  // Any other failure is final, so an existing target is not tried again by path.
  if (GetLastError() != ERROR_NOT_SAME_DEVICE) {
    return raisonSysteme();
  }
  // The handle is still open during this move, which its full sharing permits. Without
  // MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail.
  const DWORD options = MOVEFILE_COPY_ALLOWED | (remplacer ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(large(source).c_str(), large(cible).c_str(), options)) {
    return raisonSysteme();
  }
  return {};
}

} // namespace

Resultat<std::string> lireFichier(std::string_view chemin) {
  Poignee fichier(ouvrirEnLecture(large(chemin), GENERIC_READ));
  if (fichier.get() == INVALID_HANDLE_VALUE) {
    return raisonSysteme();
  }
  return lireDe(fichier.get());
}

// Tries first for a handle that can also rename the file, then for one that can only read it.
// parSaPoignee_ remembers which, and the two moving methods choose their way by it.
Resultat<FichierADeplacer> FichierADeplacer::ouvrir(std::string_view chemin) {
  const std::wstring nom = large(chemin);
  HANDLE fichier = ouvrirEnLecture(nom, GENERIC_READ | DELETE);
  const bool parSaPoignee = fichier != INVALID_HANDLE_VALUE;
  if (!parSaPoignee) {
    const DWORD code = GetLastError();
    // These two codes can come from the DELETE right alone, so a second try without it makes
    // sense; an absent file, for one, fails at once.
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) {
      return Faute(windows::texteErreur(code));
    }
    // Held elsewhere without sharing its deletion, or not to be deleted by this account: read
    // as lireFichier reads, moved by its path as before.
    fichier = ouvrirEnLecture(nom, GENERIC_READ);
    if (fichier == INVALID_HANDLE_VALUE) {
      return raisonSysteme();
    }
  }
  return FichierADeplacer(std::string(chemin), reinterpret_cast<std::intptr_t>(fichier),
                          parSaPoignee);
}

Resultat<std::string> FichierADeplacer::lire() {
  if (poignee_ == invalide) {
    return Faute("fichier fermé");
  }
  // lireDe gives explicit positions from 0, so calling this again reads the whole file again.
  return lireDe(reinterpret_cast<HANDLE>(poignee_));
}

// Climbs to the nearest existing folder, then creates on the way back: with C:\a present, C:\a\b\c
// creates b, then c.
Statut creerDossiers(std::string_view chemin) {
  const std::wstring large_ = large(chemin);
  if (estDossier(large_)) {
    return {};
  }
  const std::string parent = dossierDe(chemin);
  // Stops the recursion where a path is its own parent.
  if (parent != chemin) {
    if (Statut s = creerDossiers(parent); !s) {
      return s;
    }
  }
  if (!CreateDirectoryW(large_.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    // Another process may create the folder between the check and this call, which is fine. A file
    // of that name is not, hence the second look.
    if (!(code == ERROR_ALREADY_EXISTS && estDossier(large_))) {
      return Faute(windows::texteErreur(code));
    }
  }
  return {};
}

// Replaces an existing target. Without a handle that can rename, the move goes by the path given
// at opening.
Statut FichierADeplacer::deplacerFichier(std::string_view cible) {
  if (parSaPoignee_) {
    return deplacerParPoignee(reinterpret_cast<HANDLE>(poignee_), chemin_, cible, true);
  }
  if (!MoveFileExW(large(chemin_).c_str(), large(cible).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    return raisonSysteme();
  }
  return {};
}

// By its path: renamed through a handle opened for it; MoveFileExW when that fails, for its
// error, a folder or another volume.
Statut FichierADeplacer::deplacerSiLibre(std::string_view cible) {
  if (parSaPoignee_) {
    return deplacerParPoignee(reinterpret_cast<HANDLE>(poignee_), chemin_, cible, false);
  }
  const std::wstring de = large(chemin_);
  // MoveFileExW runs when the rename has failed, and the error reported is then its own. Neither
  // call replaces an existing target.
  if (!windows::renommerSansRemplacer(de, windows::nomPropre(cible)) &&
      !MoveFileExW(de.c_str(), large(cible).c_str(), MOVEFILE_COPY_ALLOWED)) {
    return raisonSysteme();
  }
  return {};
}

// Can be repeated; once closed, lire answers with a Faute.
void FichierADeplacer::fermer() {
  if (poignee_ != invalide) {
    CloseHandle(reinterpret_cast<HANDLE>(poignee_));
    poignee_ = invalide;
  }
}

// An absent file counts as removed, so removing twice succeeds.
Statut supprimerFichier(std::string_view chemin) {
  if (DeleteFileW(large(chemin).c_str())) {
    return {};
  }
  const DWORD code = GetLastError();
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
    return {};
  }
  return Faute(windows::texteErreur(code));
}

// An existing file is emptied at once. While the handle is open, others may read the file but not
// open it for writing.
Resultat<FichierEcriture> FichierEcriture::creer(std::string_view chemin) {
  HANDLE fichier = CreateFileW(large(chemin).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (fichier == INVALID_HANDLE_VALUE) {
    return raisonSysteme();
  }
  return FichierEcriture(reinterpret_cast<std::intptr_t>(fichier));
}

Resultat<FichierEcriture> FichierEcriture::creerPrive(std::string_view chemin) {
  return creer(chemin);
}

// CREATE_NEW checks and creates in one step, so two callers can't both get the file. An empty
// optional means that a file is already there.
Resultat<std::optional<FichierEcriture>> FichierEcriture::creerSiAbsent(std::string_view chemin) {
  const std::wstring nom = large(chemin);
  HANDLE fichier =
      CreateFileW(windows::nomPropre(chemin).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (fichier != INVALID_HANDLE_VALUE) {
    return std::optional(FichierEcriture(reinterpret_cast<std::intptr_t>(fichier)));
  }
  const DWORD code = GetLastError();
  // A folder of that name is reported as an error, not as a file already present.
  if ((code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) && !estDossier(nom)) {
    return std::optional<FichierEcriture>();
  }
  return Faute(windows::texteErreur(code));
}

// Successive calls write one after the other, at the position the handle has reached.
Statut FichierEcriture::ecrire(std::string_view octets) {
  if (!ouvert()) {
    return Faute("fichier fermé");
  }
  return ecrireTout(reinterpret_cast<HANDLE>(poignee_), octets);
}

void FichierEcriture::fermer() {
  if (ouvert()) {
    CloseHandle(reinterpret_cast<HANDLE>(poignee_));
    poignee_ = invalide;
  }
}

// argv has gone through the process's narrow code page, which may lose characters, so the wide
// command line is split again; argv serves if that fails.
std::vector<std::string> argumentsProgramme(int argc, char** argv) {
  int nombre = 0;
  // The array and its strings are one block, freed by a single LocalFree.
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> arguments(
      CommandLineToArgvW(GetCommandLineW(), &nombre), &LocalFree);
  if (!arguments) {
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> utf8;
  for (int i = 0; i < nombre; ++i) {
    utf8.push_back(windows::etroit(arguments.get()[i]));
  }
  return utf8;
}

Resultat<std::string> cheminExecutable() {
  std::wstring chemin(MAX_PATH, L'\0');
  for (;;) {
    const DWORD taille = static_cast<DWORD>(chemin.size());
    const DWORD longueur = GetModuleFileNameW(nullptr, chemin.data(), taille);
    if (longueur == 0) {
      return faute("GetModuleFileNameW: {}", windows::texteErreur(GetLastError()));
    }
    // A result equal to the buffer size means that the path was cut, so the buffer doubles: 260,
    // 520, 1040 and so on.
    if (longueur < taille) {
      chemin.resize(longueur);
      return windows::etroit(chemin);
    }
    chemin.resize(chemin.size() * 2);
  }
}

Resultat<std::string> dossierCourant() {
  // This size includes the final null, while the second call returns the length without it: 5,
  // then 4, for C:\a. A second result at or above the first means that the folder changed in
  // between and no longer fits.
  const DWORD taille = GetCurrentDirectoryW(0, nullptr);
  std::wstring courant(taille, L'\0');
  const DWORD longueur = taille == 0 ? 0 : GetCurrentDirectoryW(taille, courant.data());
  if (longueur == 0 || longueur >= taille) {
    return faute("GetCurrentDirectoryW: {}", windows::texteErreur(GetLastError()));
  }
  courant.resize(longueur);
  return windows::etroit(courant);
}

std::optional<std::string> variableEnvironnement(std::string_view nom) {
  const std::wstring large = windows::large(nom);
  const DWORD taille = GetEnvironmentVariableW(large.c_str(), nullptr, 0);
  // An unset variable gives 0, while one set to an empty text gives 1 for its null, and so an
  // empty string instead of nullopt.
  if (taille == 0) {
    return std::nullopt;
  }
  std::wstring valeur(taille, L'\0');
  const DWORD lus = GetEnvironmentVariableW(large.c_str(), valeur.data(), taille);
  valeur.resize(lus < taille ? lus : 0);
  return windows::etroit(valeur);
}

void definirVariableEnvironnement(std::string_view nom, const std::optional<std::string>& valeur) {
  const std::wstring large = windows::large(nom);
  const std::wstring contenu = valeur ? windows::large(*valeur) : std::wstring();
  // The C runtime keeps its own copy, which getenv reads.
  _wputenv_s(large.c_str(), contenu.c_str());
  // Comes last because the C runtime treats an empty value as a removal: this call then sets the
  // variable to empty, or removes it when valeur is absent.
  SetEnvironmentVariableW(large.c_str(), valeur ? contenu.c_str() : nullptr);
}

// Starts a program, waits for it without a time limit and returns its exit code. arguments must
// not be empty: the first is both the program's path and the first word of its command line.
Resultat<int> executer(const std::vector<std::string>& arguments, const Redirections& flux) {
  STARTUPINFOW demarrage{};
  demarrage.cb = sizeof demarrage;
  demarrage.dwFlags = STARTF_USESTDHANDLES;
  // Keeps the redirected handles open until the function returns, since the child must still find
  // them when it is created.
  std::vector<Poignee> gardes;
  const struct {
    const std::string& chemin;
    DWORD standard;
    bool lecture;
    // A reference into demarrage, so that the loop fills the structure directly.
    HANDLE& cible;
  } redirections[] = {{flux.entree, STD_INPUT_HANDLE, true, demarrage.hStdInput},
                      {flux.sortie, STD_OUTPUT_HANDLE, false, demarrage.hStdOutput},
                      {flux.erreur, STD_ERROR_HANDLE, false, demarrage.hStdError}};
  for (const auto& r : redirections) {
    if (r.chemin.empty()) {
      // An empty path leaves the child on this process's own stream.
      r.cible = GetStdHandle(r.standard);
      continue;
    }
    auto poignee = fluxEnfant(r.chemin, r.lecture);
    if (!poignee) {
      return poignee.faute();
    }
    // Read before the move, which leaves poignee without its handle.
    r.cible = poignee->get();
    gardes.push_back(std::move(*poignee));
  }
  std::wstring ligne;
  for (const std::string& argument : arguments) {
    ajouterArgument(ligne, large(argument));
  }
  PROCESS_INFORMATION processus{};
  // ligne.data() because CreateProcessW may write into the command line. TRUE for inheritance is
  // needed for the child to receive the standard handles.
  if (!CreateProcessW(large(arguments[0]).c_str(), ligne.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      nullptr, &demarrage, &processus)) {
    return fauteSysteme("lancement", arguments[0]);
  }
  // Both handles belong to this process and must be closed, even the thread's, which is not used
  // otherwise.
  const Poignee tache(processus.hThread);
  const Poignee attente(processus.hProcess);
  DWORD code = 0;
  // The wait comes first: asked earlier, the exit code would be that of a process still running.
  if (WaitForSingleObject(processus.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(processus.hProcess, &code)) {
    return fauteSysteme("attente", arguments[0]);
  }
  // Codes above the int range come out negative: 0xFFFFFFFF gives -1.
  return static_cast<int>(code);
}

// In text mode the C runtime would turn each \n written into \r\n and drop the \r of such pairs on
// reading.
void fluxStandardBinaires() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

// Goes straight to the handle, past the buffers of the C runtime, so text still waiting in stdout
// would come out after it.
Statut ecrireSortie(std::string_view octets) {
  return ecrireTout(GetStdHandle(STD_OUTPUT_HANDLE), octets);
}

void ecrireErreurDirecte(std::string_view octets) {
  (void)ecrireTout(GetStdHandle(STD_ERROR_HANDLE), octets);
}

// Gives what one read brings, which may be less than taille. Zero stands for the end as well as
// for a failure, such as a pipe whose writer has closed it.
std::size_t lireEntree(char* tampon, std::size_t taille) {
  DWORD lus = 0;
  const DWORD morceau = static_cast<DWORD>(std::min<std::size_t>(taille, 1u << 30));
  if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), tampon, morceau, &lus, nullptr)) {
    return 0;
  }
  return lus;
}

// All the fields come from a single call, so they belong to the same instant.
HeureLocale heureLocale() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

} // namespace vandrake::plateforme
