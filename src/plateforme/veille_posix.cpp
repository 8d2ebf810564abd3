#include <array>
#include <cerrno>
#include <climits>
#include <string>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "plateforme/veille.h"

namespace vandrake::plateforme {

namespace {

// File systems whose every change goes through this kernel, which then reports it.
bool estLocal(const std::string& dossier) {
  struct statfs info {};
  if (::statfs(dossier.c_str(), &info) != 0) {
    return false;
  }
  constexpr std::array<unsigned long, 8> locaux = {
      0xEF53,     // ext2, ext3, ext4
      0x58465342, // xfs
      0x9123683E, // btrfs
      0x01021994, // tmpfs
      0xF2F52010, // f2fs
      0x2FC12FC1, // zfs
      0x794C7630, // overlayfs
      0x858458F6, // ramfs
  };
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
  for (const unsigned long l : locaux) {
    if (type == l) {
      return true;
    }
  }
  return false;
}

// The process's inotify instance, made at the first watch.
struct Instance {
  int descripteur = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  Instance() = default;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  ~Instance() {
    if (descripteur >= 0) {
      ::close(descripteur);
    }
  }
};

int instance() {
  static const Instance unique;
  return unique.descripteur;
}

constexpr std::uint32_t entrees = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t perdue = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

} // namespace

std::optional<IdVeille> veiller(std::string_view dossier) {
  const std::string d(dossier);
  if (instance() < 0 || !estLocal(d)) {
    return std::nullopt;
  }
  const int id = ::inotify_add_watch(instance(), d.c_str(), entrees | perdue | IN_ONLYDIR);
  if (id < 0) {
    return std::nullopt;
  }
  return id;
}

void releverVeilles(const std::function<void(IdVeille, std::string_view)>& changement) {
  if (instance() < 0) {
    return;
  }
  alignas(inotify_event) std::array<char, 64 * 1024> tampon; // only what a read fills is looked at
  for (;;) {
    const ssize_t lus = ::read(instance(), tampon.data(), tampon.size());
    if (lus <= 0) {
      return; // none pending (EAGAIN), or none to read
    }
    for (ssize_t i = 0; i < lus;) {
      const auto* e = reinterpret_cast<const inotify_event*>(tampon.data() + i);
      i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if ((e->mask & IN_Q_OVERFLOW) != 0) {
        changement(toutes, {});
      } else if ((e->mask & perdue) != 0) {
        changement(e->wd, {});
      } else if (e->len > 0) {
        changement(e->wd, std::string_view(e->name));
      }
    }
    // A read that leaves room for another event took every pending one.
    if (static_cast<std::size_t>(lus) + sizeof(inotify_event) + NAME_MAX + 1 <= tampon.size()) {
      return;
    }
  }
}

void oublierVeille(IdVeille veille) {
  if (veille >= 0 && instance() >= 0) {
    (void)::inotify_rm_watch(instance(), static_cast<int>(veille));
  }
}

} // namespace vandrake::plateforme
