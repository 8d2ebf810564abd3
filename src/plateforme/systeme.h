// The running process: its executable, its standard streams and its clocks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "texte/resultat.h"

namespace vandrake::plateforme {

// The program's arguments in UTF-8, the program's own name first. On Windows they are read from
// the wide command line, since `argv` there is in the ANSI code page.
std::vector<std::string> argumentsProgramme(int argc, char** argv);

Resultat<std::string> cheminExecutable();

// The folder that holds the executable.
Resultat<std::string> dossierExecutable();

// The working folder.
Resultat<std::string> dossierCourant();

// A path taken from the working folder when it is relative, then cleaned (`nettoyer`); the path
// merely cleaned when the working folder cannot be read.
std::string absolu(std::string_view chemin);

// Puts the standard streams in binary mode: no line-feed translation in either direction.
void fluxStandardBinaires();

// One unbuffered write of the bytes to standard output, or its failure.
Statut ecrireSortie(std::string_view octets);

// The same to standard error; failures are ignored. While an ErreursSansAttente lives, the bytes
// are handed to a thread that writes them, and the caller never waits on them.
void ecrireErreur(std::string_view octets);

// One unbuffered write to standard error, waited on; failures are ignored.
void ecrireErreurDirecte(std::string_view octets);

// While it lives, standard error is written by a thread of its own, so that one that nobody reads
// (a pipe left full) never stops the caller: beyond 64 KiB waiting, messages are dropped, and
// their number is told once it is written again. Its end waits for what is left, as long as
// bytes go out (at most 2 s without progress).
class ErreursSansAttente {
public:
  ErreursSansAttente();
  ~ErreursSansAttente();
  ErreursSansAttente(const ErreursSansAttente&) = delete;
  ErreursSansAttente& operator=(const ErreursSansAttente&) = delete;
};

// Reads at most `taille` bytes from standard input; 0 at the end of the input or on failure.
std::size_t lireEntree(char* tampon, std::size_t taille);

// The whole standard input.
std::string lireToutEntree();

// Runs a program with its arguments (the program's path first) and waits for its end. Its standard
// streams are the three files named; an empty name leaves that stream to the caller's. Returns the
// exit status.
struct Redirections {
  std::string entree;
  std::string sortie;
  std::string erreur;
};
Resultat<int> executer(const std::vector<std::string>& arguments, const Redirections& flux);

// An environment variable of the process; nullopt when it is not set.
std::optional<std::string> variableEnvironnement(std::string_view nom);

// Sets (nullopt: removes) an environment variable of the process, which the programs it runs
// then inherit.
void definirVariableEnvironnement(std::string_view nom, const std::optional<std::string>& valeur);

// Nanoseconds of a clock that never goes back; only differences are meaningful.
inline std::int64_t instantMonotone() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Local calendar date and time of day.
struct HeureLocale {
  int annee = 0;
  int mois = 0; // 1 to 12
  int jour = 0; // 1 to 31
  int heure = 0;
  int minute = 0;
  int seconde = 0;
  int milliseconde = 0; // finer digits dropped

  friend bool operator==(const HeureLocale&, const HeureLocale&) = default;
};

HeureLocale heureLocale();

} // namespace vandrake::plateforme
