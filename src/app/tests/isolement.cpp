/*
 * Builds command prefixes that run a program under altered conditions: a read-only folder, a full
 * disk or another user. The mounts are made by shell scripts inside a new user and mount
 * namespace, so the rest of the system never sees them. The two probes try the same tools first
 * and return a reason when the machine refuses them.
 */
#include "app/tests/isolement.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"

namespace vandrake::essais::isolement {
namespace {

constexpr const char* unshare = "/usr/bin/unshare";
constexpr const char* setpriv = "/usr/bin/setpriv";

bool reussit(const std::vector<std::string>& commande) {
  Resultat<int> statut = plateforme::executer(commande, {"/dev/null", "/dev/null", "/dev/null"});
  return statut && *statut == 0;
}

// The second "sh" becomes $0, so `arguments` start at $1. Whatever is appended to the result
// follows them and is what "$@" runs once the script has shifted its own away.
std::vector<std::string> dansUnEspace(const char* script, std::vector<std::string> arguments) {
  std::vector<std::string> commande{unshare, "-Urm", "/bin/sh", "-c", script, "sh"};
  commande.insert(commande.end(), arguments.begin(), arguments.end());
  return commande;
}

// The folder is first bound onto itself because a bind remount needs a mount point; only that
// mount turns read-only.
const char* const lectureSeule = R"(set -e
d=$1; shift
mount --bind "$d" "$d"
mount -o remount,bind,ro "$d"
exec "$@")";

// The real folder is bound to $h before the tmpfs hides it, or the copies in and out could not
// reach it. Filling stops at the first failed write. `set +e` lets a failing run still reach the
// copy back, and its status is kept for the exit. The filler goes first, so it is never copied
// back.
const char* const plein = R"(set -e
d=$1; h=$2; octets=$3; inodes=$4; apart=$5; taille=$6; shift 6
mount --bind "$d" "$h"
mount -t tmpfs -o size=${taille}k,nr_inodes=64 tmpfs "$d"
cp -a "$h/." "$d/"
if [ -n "$apart" ]; then
  mkdir -p "$d/$apart"
  mount -t tmpfs tmpfs "$d/$apart"
  if [ -d "$h/$apart" ]; then cp -a "$h/$apart/." "$d/$apart/"; fi
fi
{
  if [ "$octets" = 1 ]; then cat /dev/zero >"$d/.plein" || true; fi
  if [ "$inodes" = 1 ]; then i=0; while true >"$d/.plein$i"; do i=$((i + 1)); done; fi
} 2>/dev/null
set +e
"$@"
statut=$?
rm -f "$d"/.plein*
find "$h" -mindepth 1 -delete
cp -a "$d/." "$h/"
exit $statut)";

} // namespace

std::optional<std::string> espacesIndisponibles(const Arbre& arbre) {
  if (!arbre.racine().starts_with('/')) {
    return "espaces de montage Linux seulement";
  }
  const std::string essai = arbre.chemin("essai-montage");
  EXPECT_TRUE(plateforme::creerDossiers(essai));
  const bool possible =
      reussit(dansUnEspace("mount -t tmpfs -o size=256k tmpfs \"$1\" && mount --bind \"$1\" "
                           "\"$1\" && mount -o remount,bind,ro \"$1\"",
                           {essai}));
  // The probe's mounts ended with its namespace, leaving an empty folder that a plain remove can
  // delete.
  std::filesystem::remove(essai);
  if (!possible) {
    return "unshare -Urm et mount refusés sur cette machine";
  }
  return std::nullopt;
}

std::optional<std::string> nobodyIndisponible(const Arbre& arbre) {
  if (!arbre.racine().starts_with('/')) {
    return "setpriv Linux seulement";
  }
  if (!reussit({setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/true"})) {
    return "setpriv refusé sur cette machine";
  }
  // Changing user can work while a parent folder still bars uid 65534, hence a second probe with
  // its own reason.
  if (!reussit({setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/test", "-x",
                arbre.racine()})) {
    return "le dossier temporaire des essais n'est pas traversable par nobody";
  }
  return std::nullopt;
}

std::vector<std::string> enLectureSeule(const std::string& dossier) {
  return dansUnEspace(lectureSeule, {dossier});
}

std::vector<std::string> disquePlein(const std::string& dossier, const std::string& cache,
                                     const Disque& disque) {
  EXPECT_TRUE(plateforme::creerDossiers(cache));
  // The order is that of $1 to $6 in the script; a default `Disque` gives "1", "0", "", "256"
  // after the folders. An empty `aPart` still holds its place.
  return dansUnEspace(plein, {dossier, cache, disque.octets ? "1" : "0", disque.inodes ? "1" : "0",
                              disque.aPart, std::to_string(disque.kio)});
}

std::vector<std::string> commeNobody() {
  return {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
}

void donnerANobody(const std::string& dossier) {
  EXPECT_TRUE(reussit({"/bin/chown", "-R", "65534:65534", dossier})) << dossier;
}

} // namespace vandrake::essais::isolement
