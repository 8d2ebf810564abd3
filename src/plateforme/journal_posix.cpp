// POSIX implementation of the journal's file operations.
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plateforme/fichiers.h"
#include "plateforme/journal.h"

namespace vandrake::plateforme {
namespace {

// The default argument is read at each call, so this must directly follow the failed call;
// anything run in between may change errno.
Faute raison(int code = errno) {
  return Faute(std::strerror(code));
}

std::uint64_t nanosecondes(const timespec& t) {
  // For example 2 s and 5 ns give 2000000005.
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(t.tv_nsec);
}

Empreinte empreinteDe(const struct stat& info) {
  return Empreinte{true, static_cast<std::uint64_t>(info.st_size), nanosecondes(info.st_mtim),
                   static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

Resultat<Empreinte> empreinteFichier(std::string_view chemin) {
  const std::string c(chemin);
  struct stat info {};
  if (::stat(c.c_str(), &info) != 0) {
    // ENOTDIR means that a parent in the path is not a folder, as for "a/b" when "a" is a file:
    // nothing has that name either, so it counts as absent, not as a failure.
    if (errno == ENOENT || errno == ENOTDIR) {
      return Empreinte{};
    }
    return raison();
  }
  return empreinteDe(info);
}

// A stat already reads the name alone.
Resultat<Empreinte> empreinteParNom(std::string_view chemin) {
  return empreinteFichier(chemin);
}

std::uint64_t maintenantFichiers() {
  // The real-time clock counts from the epoch as file times do, which lets empreinteDistincte
  // compare the two; a monotonic clock has another origin.
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return nanosecondes(t);
}

namespace detail {

void fermerPoignee(std::intptr_t poignee) {
  ::close(static_cast<int>(poignee));
}

} // namespace detail

Resultat<FichierAjout> FichierAjout::ouvrir(std::string_view chemin) {
  const std::string c(chemin);
  // O_APPEND makes the system place each write at the file's current end, even after another
  // process has added to it or `tronquer` has cut it.
  const int d = ::open(c.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (d < 0) {
    return raison();
  }
  return FichierAjout(d);
}

Resultat<std::optional<FichierAjout>> FichierAjout::ouvrirExistant(std::string_view chemin) {
  const std::string c(chemin);
  const int d = ::open(c.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (d < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      return std::optional<FichierAjout>();
    }
    return raison();
  }
  return std::optional(FichierAjout(d));
}

Statut FichierAjout::ajouter(std::string_view octets) {
  // A write may take only part of the bytes: if 60 of 100 go out, the loop sends the other 40. On
  // a failure, the part already written stays in the file. Empty input writes nothing and
  // succeeds.
  while (!octets.empty()) {
    const ssize_t ecrits = ::write(static_cast<int>(poignee_), octets.data(), octets.size());
    if (ecrits < 0) {
      // A signal came before any byte was written, so the same bytes are sent again.
      if (errno == EINTR) {
        continue;
      }
      return raison();
    }
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
  }
  return {};
}

Resultat<Empreinte> FichierAjout::empreinte() const {
  struct stat info {};
  // Asks the descriptor, not the name: a file renamed or removed since its opening is still
  // described, with `existe` true. Comparing this with empreinteSousLeNom shows whether the name
  // now leads to another file.
  if (::fstat(static_cast<int>(poignee_), &info) != 0) {
    return raison();
  }
  return empreinteDe(info);
}

// The path's own stat gives its identity: nothing to take from the open file.
Resultat<Empreinte> FichierAjout::empreinteSousLeNom(std::string_view chemin) const {
  return empreinteFichier(chemin);
}

Statut FichierAjout::tronquer(std::uint64_t taille) {
  if (::ftruncate(static_cast<int>(poignee_), static_cast<off_t>(taille)) != 0) {
    return raison();
  }
  return {};
}

Statut FichierAjout::synchroniser() {
  // fdatasync also writes the metadata needed to read the data back, such as a new size, but may
  // leave out the file's times.
  if (::fdatasync(static_cast<int>(poignee_)) != 0) {
    return raison();
  }
  return {};
}

Resultat<Verrou> Verrou::ouvrir(std::string_view chemin) {
  const std::string c(chemin);
  // A flock lock belongs to the open file, which a child process shares; O_CLOEXEC keeps a program
  // started by exec from holding the lock after this one has closed it.
  const int d = ::open(c.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (d < 0) {
    return raison();
  }
  return Verrou(d);
}

Resultat<bool> Verrou::essayer() {
  // LOCK_NB returns at once when the lock is taken, which leaves the waiting and its deadline to
  // `attendre`. Two Verrou opened separately on one path exclude each other even within one
  // process.
  while (::flock(static_cast<int>(poignee_), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return false;
    }
    if (errno != EINTR) {
      return raison();
    }
  }
  return true;
}

Statut Verrou::relacher() {
  // Unlocking a file that is not locked succeeds, so an extra call does no harm.
  while (::flock(static_cast<int>(poignee_), LOCK_UN) != 0) {
    if (errno != EINTR) {
      return raison();
    }
  }
  return {};
}

// Held open elsewhere, a removed file keeps no name.
Statut retirerFichierTenu(std::string_view chemin, std::string_view) {
  return supprimerFichier(chemin);
}

Resultat<std::string> lireDepuis(std::string_view chemin, std::uint64_t debut) {
  const std::string c(chemin);
  const int d = ::open(c.c_str(), O_RDONLY | O_CLOEXEC);
  if (d < 0) {
    return raison();
  }
  std::string contenu;
  char tampon[65536];
  auto position = static_cast<off_t>(debut);
  for (;;) {
    // Each read names its own offset, so no seek is needed; a `debut` at or past the end reads
    // zero bytes and gives an empty string.
    const ssize_t lus = ::pread(d, tampon, sizeof tampon, position);
    if (lus < 0 && errno == EINTR) {
      continue;
    }
    if (lus <= 0) {
      // Kept before the close, which may overwrite errno.
      const int code = errno;
      ::close(d);
      if (lus < 0) {
        return raison(code);
      }
      return contenu;
    }
    contenu.append(tampon, static_cast<std::size_t>(lus));
    position += lus;
  }
}

} // namespace vandrake::plateforme
