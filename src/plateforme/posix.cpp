// POSIX implementation of files, folders, process and clocks.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace vandrake::plateforme {

namespace {

// The failure of a file operation: the system's reason alone.
Faute raisonSysteme(int code = errno) {
  // The default argument reads errno at each call, so a caller must come here before anything else
  // can change it, or pass a code it saved earlier.
  return Faute(std::strerror(code));
}

// The failure of a process operation, which its callers do not wrap.
Faute fauteSysteme(std::string_view operation, std::string_view chemin, int code = errno) {
  return faute("{} {}: {}", operation, chemin, std::strerror(code));
}

// Follows links, so a link to a folder counts as one; a path that cannot be examined counts as no
// folder.
bool estDossier(const char* chemin) {
  struct stat info {};
  return ::stat(chemin, &info) == 0 && S_ISDIR(info.st_mode);
}

// Lets unique_ptr close the folder on every way out of parcourir, an exception from the visitor
// included.
struct FermeDossier {
  void operator()(DIR* d) const { ::closedir(d); }
};

// The type given by the folder listing spares a system call for each entry. A file system that
// does not fill it in gives DT_UNKNOWN, and then the entry itself is examined, relative to the
// open folder.
Genre genreDe(DIR* dossier, const dirent& entree) {
  if (entree.d_type == DT_DIR) {
    return Genre::dossier;
  }
  if (entree.d_type == DT_REG) {
    return Genre::ordinaire;
  }
  struct stat info {};
  // A link, pipe or socket announced as such is Genre::autre without any stat. AT_SYMLINK_NOFOLLOW
  // gives a link the same answer when its type was unknown, so a walk does not go through links.
  // An entry removed meanwhile also ends here.
  if (entree.d_type != DT_UNKNOWN ||
      ::fstatat(::dirfd(dossier), entree.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return Genre::autre;
  }
  return S_ISDIR(info.st_mode)   ? Genre::dossier
         : S_ISREG(info.st_mode) ? Genre::ordinaire
                                 : Genre::autre;
}

// One write may take only part of the bytes: of 10 bytes with 4 taken, the next turn offers the
// remaining 6. An interrupted call wrote nothing and is repeated as it was. Empty input makes no
// system call.
Statut ecrireTout(int descripteur, std::string_view octets) {
  while (!octets.empty()) {
    const ssize_t ecrits = ::write(descripteur, octets.data(), octets.size());
    if (ecrits < 0) {
      if (errno == EINTR) {
        continue;
      }
      return raisonSysteme();
    }
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
  }
  return {};
}

} // namespace

// False means an absent folder that the caller allowed; true means every entry was visited. After
// a fault in mid-listing, the visitor has already seen some entries.
Resultat<bool> detail::parcourir(std::string_view chemin, bool absentAdmis,
                                 const VisiteEntree& visiter) {
  const std::string c(chemin);
  std::unique_ptr<DIR, FermeDossier> dossier(::opendir(c.c_str()));
  if (!dossier) {
    if (errno == ENOENT && absentAdmis) {
      return false;
    }
    return raisonSysteme();
  }
  // readdir returns null both at the end and on failure, and only errno tells them apart. It is
  // cleared before every call because the visitor and genreDe can leave a value in it.
  errno = 0;
  while (const dirent* entree = ::readdir(dossier.get())) {
    // This view points into the entry, which the next readdir may overwrite: a visitor that keeps
    // the name must copy it.
    const std::string_view nom = entree->d_name;
    if (nom != "." && nom != "..") {
      visiter(nom, genreDe(dossier.get(), *entree));
    }
    errno = 0;
  }
  if (errno != 0) {
    return raisonSysteme();
  }
  return true;
}

Resultat<InfoFichier> infoFichier(std::string_view chemin) {
  const std::string c(chemin);
  struct stat info {};
  if (::stat(c.c_str(), &info) != 0) {
    // No such file is an answer, not a fault: the result is then a default InfoFichier. ENOTDIR is
    // the case where a parent in the path is itself a file.
    if (errno == ENOENT || errno == ENOTDIR) {
      return InfoFichier{};
    }
    return raisonSysteme();
  }
  return InfoFichier{true, S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size)};
}

Resultat<InfoFichier> infoNomPropre(std::string_view chemin) {
  return infoFichier(chemin);
}

namespace {

// Not blocking, so that opening a pipe does not wait for a writer.
int ouvrirEnLecture(const char* chemin) {
  return ::open(chemin, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// The whole content of an open file from its start; anything but a regular file is refused
// before any read.
Resultat<std::string> lireDe(int descripteur) {
  struct stat info {};
  if (::fstat(descripteur, &info) != 0) {
    return raisonSysteme();
  }
  if (!S_ISREG(info.st_mode)) {
    return Faute(std::string(pasOrdinaire));
  }
  // Read straight into the text, sized from the file; it grows if the file does. Once the size
  // the file announced is read with room to spare, that is its end: no read of nothing after.
  const auto annonce = static_cast<std::size_t>(info.st_size);
  // The spare byte shows whether the file has grown. A file of 100 bytes gets a buffer of 101, and
  // a read that returns 100 ends the loop; one that returns 101 goes past the announced size, so
  // the buffer doubles to 202 and reading goes on.
  std::string contenu(annonce + 1, '\0');
  std::size_t total = 0;
  for (;;) {
    if (total == contenu.size()) {
      contenu.resize(2 * contenu.size());
    }
    // Reading at an explicit offset leaves the descriptor's own position alone, so
    // FichierADeplacer::lire gets the content from the start each time it is called.
    const ssize_t lus = ::pread(descripteur, contenu.data() + total, contenu.size() - total,
                                static_cast<off_t>(total));
    if (lus < 0 && errno == EINTR) {
      continue;
    }
    if (lus < 0) {
      return raisonSysteme();
    }
    // Reached when the file shrank below its announced size, or when it announced 0, as files
    // under /proc do whatever they contain.
    if (lus == 0) {
      break;
    }
    total += static_cast<std::size_t>(lus);
    if (total == annonce && annonce > 0) {
      break;
    }
  }
  contenu.resize(total);
  return contenu;
}

Statut renommer(const char* source, const std::string& cible, bool remplacer) {
  // rename replaces an existing target in one step; RENAME_NOREPLACE makes the kernel refuse with
  // EEXIST instead, with no gap between the check and the move. That flag needs the support of the
  // file system, and its absence comes back as a fault.
  const int resultat =
      remplacer ? ::rename(source, cible.c_str())
                : ::renameat2(AT_FDCWD, source, AT_FDCWD, cible.c_str(), RENAME_NOREPLACE);
  return resultat == 0 ? Statut() : Statut(raisonSysteme());
}

} // namespace

Resultat<std::string> lireFichier(std::string_view chemin) {
  const std::string c(chemin);
  const int descripteur = ouvrirEnLecture(c.c_str());
  if (descripteur < 0) {
    return raisonSysteme();
  }
  Resultat<std::string> contenu = lireDe(descripteur);
  ::close(descripteur);
  return contenu;
}

Resultat<FichierADeplacer> FichierADeplacer::ouvrir(std::string_view chemin) {
  std::string c(chemin);
  const int descripteur = ouvrirEnLecture(c.c_str());
  if (descripteur < 0) {
    return raisonSysteme();
  }
  // Both are kept: the descriptor serves lire, the path serves the moves.
  return FichierADeplacer(std::move(c), descripteur, false);
}

Resultat<std::string> FichierADeplacer::lire() {
  if (poignee_ == invalide) {
    return Faute("fichier fermé");
  }
  return lireDe(static_cast<int>(poignee_));
}

// By its path: rename(2) has no form that takes a descriptor.
Statut FichierADeplacer::deplacerSiLibre(std::string_view cible) {
  // The descriptor is not used, so a move also works after fermer.
  return renommer(chemin_.c_str(), std::string(cible), false);
}

Statut FichierADeplacer::deplacerFichier(std::string_view cible) {
  return renommer(chemin_.c_str(), std::string(cible), true);
}

void FichierADeplacer::fermer() {
  if (poignee_ != invalide) {
    ::close(static_cast<int>(poignee_));
    // A second call then does nothing, and lire refuses instead of using a number that the system
    // may since have given to another file.
    poignee_ = invalide;
  }
}

// Goes up until it meets an existing folder, then creates on the way back: for a/b/c where only a
// exists, it makes a/b, then a/b/c.
Statut creerDossiers(std::string_view chemin) {
  const std::string c(chemin);
  if (estDossier(c.c_str())) {
    return {};
  }
  const std::string parent = dossierDe(chemin);
  // Stops the recursion where dossierDe gives the path back unchanged.
  if (parent != chemin) {
    if (Statut s = creerDossiers(parent); !s) {
      return s;
    }
  }
  // Another process may create the folder after the check above, which is as good as creating it
  // here. A file of that name remains a fault.
  if (::mkdir(c.c_str(), 0777) != 0 && !(errno == EEXIST && estDossier(c.c_str()))) {
    return raisonSysteme();
  }
  return {};
}

Statut supprimerFichier(std::string_view chemin) {
  const std::string c(chemin);
  // A file already absent counts as removed. A link is removed itself, not its target.
  return ::unlink(c.c_str()) == 0 || errno == ENOENT ? Statut() : Statut(raisonSysteme());
}

Resultat<FichierEcriture> FichierEcriture::creer(std::string_view chemin) {
  const std::string c(chemin);
  const int descripteur = ::open(c.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descripteur < 0) {
    return raisonSysteme();
  }
  return FichierEcriture(descripteur);
}

Resultat<FichierEcriture> FichierEcriture::creerPrive(std::string_view chemin) {
  const std::string c(chemin);
  const int descripteur = ::open(c.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (descripteur < 0) {
    return raisonSysteme();
  }
  FichierEcriture fichier(descripteur);
  // The mode given to open applies only to a file it creates; one that already existed keeps its
  // own until this call narrows it.
  if (::fchmod(descripteur, 0600) != 0) {
    return raisonSysteme();
  }
  return fichier;
}

Resultat<std::optional<FichierEcriture>> FichierEcriture::creerSiAbsent(std::string_view chemin) {
  const std::string c(chemin);
  // O_EXCL makes the check and the creation one step, so of two concurrent callers only one gets
  // the file.
  const int descripteur = ::open(c.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descripteur >= 0) {
    return std::optional(FichierEcriture(descripteur));
  }
  // Saved because the stat below can overwrite errno.
  const int code = errno;
  struct stat info {};
  // Only an existing regular file gives the empty optional. A folder of that name, or a link that
  // leads nowhere, is reported as EEXIST.
  if (code == EEXIST && ::stat(c.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    return std::optional<FichierEcriture>();
  }
  return raisonSysteme(code);
}

Statut FichierEcriture::ecrire(std::string_view octets) {
  if (!ouvert()) {
    return Faute("fichier fermé");
  }
  return ecrireTout(static_cast<int>(poignee_), octets);
}

void FichierEcriture::fermer() {
  if (ouvert()) {
    ::close(static_cast<int>(poignee_));
    poignee_ = invalide;
  }
}

std::vector<std::string> argumentsProgramme(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

Resultat<std::string> cheminExecutable() {
  std::string chemin(256, '\0');
  for (;;) {
    const ssize_t longueur = ::readlink("/proc/self/exe", chemin.data(), chemin.size());
    if (longueur < 0) {
      return fauteSysteme("lecture du lien", "/proc/self/exe");
    }
    // readlink cuts a long path without saying so, and adds no terminator. A result that fills the
    // buffer may be cut, so 256 bytes in a buffer of 256 lead to another try with 512.
    if (static_cast<std::size_t>(longueur) < chemin.size()) {
      chemin.resize(static_cast<std::size_t>(longueur));
      return chemin;
    }
    chemin.resize(chemin.size() * 2);
  }
}

Resultat<std::string> dossierCourant() {
  // Given a null buffer, getcwd allocates one of the needed size, which has to be released with
  // free.
  std::unique_ptr<char, decltype(&std::free)> courant(::getcwd(nullptr, 0), &std::free);
  if (!courant) {
    return fauteSysteme("lecture du dossier courant", ".");
  }
  return std::string(courant.get());
}

std::optional<std::string> variableEnvironnement(std::string_view nom) {
  const char* valeur = std::getenv(std::string(nom).c_str());
  // A variable set to nothing gives an empty string, distinct from the nullopt of an unset one.
  return valeur != nullptr ? std::optional<std::string>(valeur) : std::nullopt;
}

void definirVariableEnvironnement(std::string_view nom, const std::optional<std::string>& valeur) {
  if (valeur) {
    ::setenv(std::string(nom).c_str(), valeur->c_str(), 1);
  } else {
    ::unsetenv(std::string(nom).c_str());
  }
}

// The first argument is the program's path, used without a search in PATH, so the list must not be
// empty. The call blocks until the program ends.
Resultat<int> executer(const std::vector<std::string>& arguments, const Redirections& flux) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const struct {
    int descripteur;
    const std::string& chemin;
    int mode;
  } redirections[] = {{STDIN_FILENO, flux.entree, O_RDONLY},
                      {STDOUT_FILENO, flux.sortie, O_WRONLY | O_CREAT | O_TRUNC},
                      {STDERR_FILENO, flux.erreur, O_WRONLY | O_CREAT | O_TRUNC}};
  for (const auto& r : redirections) {
    // An empty path leaves the child the stream of this process.
    if (!r.chemin.empty()) {
      posix_spawn_file_actions_addopen(&actions, r.descripteur, r.chemin.c_str(), r.mode, 0666);
    }
  }
  std::vector<char*> argv;
  for (const std::string& argument : arguments) {
    // These pointers refer to the caller's strings, which outlive the call; posix_spawn takes them
    // as non-const but does not write to them.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t processus = 0;
  // posix_spawn returns its error code instead of setting errno, hence the code passed explicitly
  // below.
  const int code = ::posix_spawn(&processus, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (code != 0) {
    return fauteSysteme("lancement", arguments[0], code);
  }
  int etat = 0;
  while (::waitpid(processus, &etat, 0) < 0) {
    if (errno != EINTR) {
      return fauteSysteme("attente", arguments[0]);
    }
  }
  // A program killed by a signal gives 128 plus its number, as shells do: signal 9 gives 137.
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : 128 + WTERMSIG(etat);
}

void fluxStandardBinaires() {}

Statut ecrireSortie(std::string_view octets) {
  return ecrireTout(STDOUT_FILENO, octets);
}

void ecrireErreurDirecte(std::string_view octets) {
  (void)ecrireTout(STDERR_FILENO, octets);
}

// May return fewer bytes than asked. Zero stands for the end of the input and also for a read
// failure.
std::size_t lireEntree(char* tampon, std::size_t taille) {
  for (;;) {
    const ssize_t lus = ::read(STDIN_FILENO, tampon, taille);
    if (lus >= 0) {
      return static_cast<std::size_t>(lus);
    }
    if (errno != EINTR) {
      return 0;
    }
  }
}

HeureLocale heureLocale() {
  timespec maintenant{};
  ::clock_gettime(CLOCK_REALTIME, &maintenant);
  // The local time changes offset only on a whole second: one conversion a second.
  thread_local std::time_t seconde = -1;
  // One per thread, so the cached second and its conversion need no lock.
  thread_local HeureLocale heure;
  if (maintenant.tv_sec != seconde) {
    std::tm t{};
    ::localtime_r(&maintenant.tv_sec, &t);
    // tm counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
    heure = {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0};
    seconde = maintenant.tv_sec;
  }
  HeureLocale h = heure;
  // Set on the copy, since the cached value serves the whole second: 987,654,321 ns give 987.
  h.milliseconde = static_cast<int>(maintenant.tv_nsec / 1'000'000);
  return h;
}

} // namespace vandrake::plateforme
