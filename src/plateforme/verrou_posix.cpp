// POSIX locked files: flock on the open file, the name linked once the file is locked and full.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plateforme/fichiers.h"
#include "plateforme/verrou.h"

namespace vandrake::plateforme {

namespace {

Faute raison(int code = errno) {
  return Faute(std::strerror(code));
}

Statut ecrireA(int descripteur, std::string_view octets) {
  off_t position = 0;
  while (!octets.empty()) {
    const ssize_t ecrits = ::pwrite(descripteur, octets.data(), octets.size(), position);
    if (ecrits < 0) {
      if (errno == EINTR) {
        continue;
      }
      return raison();
    }
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
    position += ecrits;
  }
  return {};
}

Resultat<std::string> lireTout(int descripteur) {
  std::string contenu;
  char tampon[4096];
  off_t position = 0;
  for (;;) {
    const ssize_t lus = ::pread(descripteur, tampon, sizeof tampon, position);
    if (lus < 0) {
      if (errno == EINTR) {
        continue;
      }
      return raison();
    }
    if (lus == 0) {
      return contenu;
    }
    contenu.append(tampon, static_cast<std::size_t>(lus));
    position += lus;
  }
}

// Whether the open file is still the one the name designates (it may have been removed by the
// holder between our open and our lock).
bool toujoursNomme(int descripteur, const std::string& chemin) {
  struct stat ouvert {};
  struct stat nomme {};
  return ::fstat(descripteur, &ouvert) == 0 && ::stat(chemin.c_str(), &nomme) == 0 &&
         ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
}

std::string dossierDe(const std::string& chemin) {
  const std::size_t barre = chemin.find_last_of('/');
  return barre == std::string::npos ? "." : barre == 0 ? "/" : chemin.substr(0, barre);
}

// The file before it gets its name: anonymous in the name's folder, so that a process killed
// before the link leaves nothing behind; a named temporary file where the file system has no
// anonymous files (`provisoire` is then its name, to be removed once linked).
int ouvrirSansNom(const std::string& nom, std::string& provisoire) {
  const int anonyme = ::open(dossierDe(nom).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (anonyme >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
    return anonyme;
  }
  provisoire = fmt::format("{}.{}.tmp", nom, ::getpid());
  return ::open(provisoire.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

int lier(int descripteur, const std::string& provisoire, const std::string& nom) {
  if (!provisoire.empty()) {
    return ::link(provisoire.c_str(), nom.c_str());
  }
  const std::string ouvert = fmt::format("/proc/self/fd/{}", descripteur);
  return ::linkat(AT_FDCWD, ouvert.c_str(), AT_FDCWD, nom.c_str(), AT_SYMLINK_FOLLOW);
}

} // namespace

Resultat<std::optional<FichierVerrouille>> FichierVerrouille::creer(std::string_view chemin,
                                                                    std::string_view contenu) {
  const std::string nom(chemin);
  std::string provisoire;
  const int d = ouvrirSansNom(nom, provisoire);
  if (d < 0) {
    return raison();
  }
  FichierVerrouille fichier(d, nom);
  Statut s = ::flock(d, LOCK_EX | LOCK_NB) == 0 ? Statut() : Statut(raison());
  if (s) {
    s = ecrireA(d, contenu);
  }
  const int lie = s ? lier(d, provisoire, nom) : 0;
  const int codeLien = errno;
  if (!provisoire.empty()) {
    ::unlink(provisoire.c_str());
  }
  if (!s) {
    return s.faute();
  }
  if (lie != 0) {
    if (codeLien == EEXIST) {
      return std::optional<FichierVerrouille>();
    }
    return raison(codeLien);
  }
  return std::optional(std::move(fichier));
}

Resultat<OuvertureVerrou> FichierVerrouille::reprendre(std::string_view chemin) {
  const std::string nom(chemin);
  const int d = ::open(nom.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (d < 0) {
    if (errno == ENOENT) {
      return OuvertureVerrou{};
    }
    return raison();
  }
  FichierVerrouille fichier(d, nom);
  if (::flock(d, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) {
      return OuvertureVerrou{.etat = EtatVerrou::tenu};
    }
    return raison();
  }
  if (!toujoursNomme(d, nom)) {
    return OuvertureVerrou{}; // released by its holder meanwhile
  }
  Resultat<std::string> contenu = lireTout(d);
  if (!contenu) {
    return contenu.faute();
  }
  return OuvertureVerrou{EtatVerrou::libre, std::move(fichier), std::move(*contenu)};
}

Resultat<std::string> FichierVerrouille::lire(std::string_view chemin) {
  return lireFichier(chemin);
}

// Written over the old content, then cut to its size: a file emptied first and written again is
// flushed to the disk as it is closed on ext4 (auto_da_alloc), which `surDisque` leaves to choose.
Statut FichierVerrouille::remplacer(std::string_view contenu, bool surDisque) {
  const int d = static_cast<int>(poignee_);
  if (Statut s = ecrireA(d, contenu); !s) {
    return s;
  }
  if (::ftruncate(d, static_cast<off_t>(contenu.size())) != 0) {
    return raison();
  }
  return !surDisque || ::fsync(d) == 0 ? Statut() : Statut(raison());
}

Statut FichierVerrouille::supprimer() {
  const int code = ::unlink(chemin_.c_str()) == 0 ? 0 : errno;
  fermer();
  return code == 0 || code == ENOENT ? Statut() : Statut(raison(code));
}

void FichierVerrouille::fermer() {
  if (poignee_ != invalide) {
    ::close(static_cast<int>(poignee_));
    poignee_ = invalide;
  }
}

namespace {

// The file is read at each request it guards, and written since: each read would update its access
// time (as relatime does), an inode written to the file system's journal. Only the file's owner
// may open it without; another user's file is opened as it is.
int ouvrirSansAcces(const std::string& nom, int drapeaux) {
  const int d = ::open(nom.c_str(), drapeaux | O_NOATIME, 0644);
  return d >= 0 || errno != EPERM ? d : ::open(nom.c_str(), drapeaux, 0644);
}

} // namespace

// Locks of the open file description (not of the process): two opens of one process exclude each
// other, and closing another descriptor of the file frees nothing.
Resultat<std::optional<FichierPartage>> FichierPartage::ouvrir(std::string_view chemin,
                                                               bool creer) {
  const std::string nom(chemin);
  const int d = ouvrirSansAcces(nom, O_RDWR | O_CLOEXEC | O_NOFOLLOW | (creer ? O_CREAT : 0));
  if (d < 0) {
    if (errno == ENOENT && !creer) {
      return std::optional<FichierPartage>();
    }
    return raison();
  }
  return std::optional(FichierPartage(d));
}

namespace {

int poserVerrou(int descripteur, short sorte, std::uint64_t position) {
  struct flock zone {};
  zone.l_type = sorte;
  zone.l_whence = SEEK_SET;
  zone.l_start = static_cast<off_t>(position);
  zone.l_len = 1;
  return ::fcntl(descripteur, F_OFD_SETLK, &zone);
}

} // namespace

Resultat<bool> FichierPartage::prendre(std::uint64_t position) {
  if (poserVerrou(static_cast<int>(poignee_), F_WRLCK, position) == 0) {
    return true;
  }
  if (errno == EAGAIN || errno == EACCES) {
    return false;
  }
  return raison();
}

void FichierPartage::rendre(std::uint64_t position) {
  (void)poserVerrou(static_cast<int>(poignee_), F_UNLCK, position);
}

Resultat<std::string> FichierPartage::lire(std::size_t tampon) {
  std::string contenu(tampon, '\0');
  std::size_t total = 0;
  for (;;) {
    const ssize_t lus = ::pread(static_cast<int>(poignee_), contenu.data() + total,
                                contenu.size() - total, static_cast<off_t>(total));
    if (lus < 0) {
      if (errno == EINTR) {
        continue;
      }
      return raison();
    }
    total += static_cast<std::size_t>(lus);
    // A regular file gives less than asked only at its end.
    if (lus == 0 || total < contenu.size()) {
      contenu.resize(total);
      return contenu;
    }
    contenu.resize(2 * contenu.size());
  }
}

Statut FichierPartage::ecrire(std::uint64_t position, std::string_view octets) {
  const int d = static_cast<int>(poignee_);
  while (!octets.empty()) {
    const ssize_t ecrits = ::pwrite(d, octets.data(), octets.size(), static_cast<off_t>(position));
    if (ecrits < 0) {
      if (errno == EINTR) {
        continue;
      }
      return raison();
    }
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
    position += static_cast<std::uint64_t>(ecrits);
  }
  return {};
}

void FichierPartage::fermer() {
  if (poignee_ != invalide) {
    ::close(static_cast<int>(poignee_));
    poignee_ = invalide;
  }
}

std::int64_t identifiantProcessus() {
  static const std::int64_t processus = ::getpid(); // the program never forks
  return processus;
}

} // namespace vandrake::plateforme
