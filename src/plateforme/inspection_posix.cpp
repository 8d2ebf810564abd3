#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "plateforme/fichiers.h"
#include "plateforme/inspection.h"

namespace vandrake::plateforme {

namespace {

struct FermeDossier {
  void operator()(DIR* d) const { ::closedir(d); }
};

// When the process started, in seconds since the epoch, from /proc; none without /proc.
std::optional<std::int64_t> debutProcessus(std::int64_t processus) {
  Resultat<std::string> stat = lireFichier(fmt::format("/proc/{}/stat", processus));
  Resultat<std::string> systeme = lireFichier("/proc/stat");
  if (!stat || !systeme) {
    return std::nullopt;
  }
  // Fields after the command, which is in parentheses and may hold anything.
  const std::size_t fin = stat->rfind(')');
  const std::size_t boot = systeme->find("\nbtime ");
  if (fin == std::string::npos || boot == std::string::npos) {
    return std::nullopt;
  }
  const char* p = stat->c_str() + fin + 1;
  // The start time is the 22nd field, the 20th after the command.
  for (int champ = 0; champ < 19 && *p != '\0'; ++champ) {
    p = std::strchr(p + 1, ' ');
    if (p == nullptr) {
      return std::nullopt;
    }
  }
  const long long tics = std::strtoll(p, nullptr, 10);
  const long long demarrage = std::strtoll(systeme->c_str() + boot + 7, nullptr, 10);
  const long parSeconde = ::sysconf(_SC_CLK_TCK);
  if (parSeconde <= 0) {
    return std::nullopt;
  }
  return demarrage + tics / parSeconde;
}

} // namespace

bool processusVivant(std::int64_t processus, std::int64_t debutAuPlusTard) {
  if (processus <= 0 || (::kill(static_cast<pid_t>(processus), 0) != 0 && errno == ESRCH)) {
    return false;
  }
  const std::optional<std::int64_t> debut = debutProcessus(processus);
  // Boot time and start ticks round down: a second of slack.
  return !debut || *debut - 1 <= debutAuPlusTard;
}

Resultat<std::string> lireSansGener(std::string_view chemin) {
  return lireFichier(chemin);
}

Resultat<std::optional<Volume>> mesurerDossier(std::string_view chemin) {
  const std::string c(chemin);
  std::unique_ptr<DIR, FermeDossier> dossier(::opendir(c.c_str()));
  if (!dossier) {
    if (errno == ENOENT) {
      return std::optional<Volume>();
    }
    return Faute(std::strerror(errno));
  }
  const int descripteur = ::dirfd(dossier.get());
  Volume volume;
  errno = 0;
  while (const dirent* entree = ::readdir(dossier.get())) {
    if (entree->d_type != DT_REG && entree->d_type != DT_UNKNOWN) {
      errno = 0;
      continue;
    }
    struct stat info {};
    if (::fstatat(descripteur, entree->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ++volume.fichiers;
      volume.octets += static_cast<std::int64_t>(info.st_size);
    }
    errno = 0;
  }
  if (errno != 0) {
    return Faute(std::strerror(errno));
  }
  return std::optional(volume);
}

} // namespace vandrake::plateforme
