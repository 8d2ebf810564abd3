// Native file calls of ntdll, for what the Win32 wrappers do at a cost: a file's change time is
// read without opening it only natively, and under Wine ReadFile and WriteFile given an OVERLAPPED
// ask the server to queue a completion.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
// After windows.h, which it needs.
#include <winternl.h>

#include "texte/resultat.h"

extern "C" {
// Left out of MinGW's winternl.h.
NTSTATUS NTAPI NtReadFile(HANDLE fichier, HANDLE evenement, PIO_APC_ROUTINE routine, PVOID contexte,
                          PIO_STATUS_BLOCK etat, PVOID tampon, ULONG taille,
                          PLARGE_INTEGER position, PULONG cle);
NTSTATUS NTAPI NtWriteFile(HANDLE fichier, HANDLE evenement, PIO_APC_ROUTINE routine,
                           PVOID contexte, PIO_STATUS_BLOCK etat, PVOID tampon, ULONG taille,
                           PLARGE_INTEGER position, PULONG cle);
NTSTATUS NTAPI NtQueryFullAttributesFile(POBJECT_ATTRIBUTES objet,
                                         FILE_NETWORK_OPEN_INFORMATION* info);
}

namespace vandrake::plateforme::windows {

// The attributes of a path, its change time included, read without opening it; none when it does
// not exist.
Resultat<std::optional<FILE_NETWORK_OPEN_INFORMATION>> attributsComplets(std::string_view chemin);

// A path whose last name this program makes itself (a log, an archive, a claim's marker), in the
// form that has it looked up as written. Windows never tells names apart by case: there it is the
// path as given. Wine looks up every name without case, reading the whole folder for one that is
// not there (a log, an archive: folders that grow with history); its unix form (\\?\unix\…,
// the folder resolved as usual) is looked up as written, as the Linux build does.
std::wstring nomPropre(std::string_view chemin);

// Renames a file on its volume through a handle of it, refusing to replace what the target names;
// false on failure, with GetLastError() set.
bool renommerSansRemplacer(const std::wstring& source, const std::wstring& cible);

// One read or write at `position` of a file opened for synchronous access, with no completion to
// queue; false on failure with GetLastError() set. A read past the end gives 0 bytes.
bool lireA(HANDLE fichier, void* tampon, DWORD taille, std::uint64_t position, DWORD& lus);
bool ecrireA(HANDLE fichier, const void* octets, DWORD taille, std::uint64_t position,
             DWORD& ecrits);

} // namespace vandrake::plateforme::windows
