/*
 * Cuts a path into an optional drive prefix and the rest, then works on the rest by looking for
 * separators. The two platform branches supply the separator, whether '/' counts as a second one,
 * and the prefix length; the code after them is written once for both. nettoyer returns early when
 * dejaPropre finds nothing to change, and otherwise rebuilds the path from its elements. No state
 * is kept between calls. The extension functions return views into the caller's text, which must
 * outlive them.
 */
#include "plateforme/chemins.h"

#include <algorithm>
#include <vector>

namespace vandrake::plateforme {

namespace {

#ifdef _WIN32
constexpr char separateur = '\\';
constexpr bool deuxSeparateurs = true;

// "C:" and the like; the rest of the path starts after it.
std::size_t longueurVolume(std::string_view chemin) {
  const bool lettre =
      chemin.size() >= 2 && chemin[1] == ':' &&
      ((chemin[0] >= 'A' && chemin[0] <= 'Z') || (chemin[0] >= 'a' && chemin[0] <= 'z'));
  return lettre ? 2 : 0;
}
#else
constexpr char separateur = '/';
constexpr bool deuxSeparateurs = false;

std::size_t longueurVolume(std::string_view) {
  return 0;
}
#endif

bool estSeparateur(char c) {
  return c == separateur || (deuxSeparateurs && c == '/');
}

// The position of the last separator, npos when there is none.
std::size_t dernierSeparateur(std::string_view chemin) {
  // The index stays one above the position tested, so the unsigned counter stops at 0 instead of
  // wrapping.
  for (std::size_t i = chemin.size(); i > 0; --i) {
    if (estSeparateur(chemin[i - 1])) {
      return i - 1;
    }
  }
  return std::string_view::npos;
}

// Whether `nettoyer` gives the path back as it is: one separator (the platform's) between
// elements, none of them "." nor "..", no separator at the end but the root's.
bool dejaPropre(std::string_view reste) {
  // The root's separator comes off first, as it would otherwise read as an empty element.
  if (!reste.empty() && reste.front() == separateur) {
    reste.remove_prefix(1);
    if (reste.empty()) {
      return true;
    }
  }
  std::size_t debut = 0;
  // Runs one step past the end so that the last element is checked too: "a/" yields "a", then an
  // empty element, and is refused.
  for (std::size_t i = 0; i <= reste.size(); ++i) {
    if (i < reste.size() && !estSeparateur(reste[i])) {
      continue;
    }
    const std::string_view element = reste.substr(debut, i - debut);
    if (element.empty() || element == "." || element == ".." ||
        (i < reste.size() && reste[i] != separateur)) {
      return false;
    }
    debut = i + 1;
  }
  return true;
}

std::string_view sansSeparateursFinaux(std::string_view chemin) {
  // One character always stays, so "///" becomes "/" rather than an empty text.
  while (chemin.size() > 1 && estSeparateur(chemin.back())) {
    chemin.remove_suffix(1);
  }
  return chemin;
}

} // namespace

std::string dossierDe(std::string_view chemin) {
  const std::size_t volume = longueurVolume(chemin);
  std::string_view reste = chemin.substr(volume);
  const std::size_t dernier = dernierSeparateur(reste);
  if (dernier == std::string_view::npos) {
    return std::string(chemin.substr(0, volume)) + ".";
  }
  // The cut keeps its separator until here, so "/a" gives "/" while "a/b" gives "a".
  reste = sansSeparateursFinaux(reste.substr(0, dernier + 1));
  return std::string(chemin.substr(0, volume + reste.size()));
}

std::string nomDe(std::string_view chemin) {
  std::string_view reste = sansSeparateursFinaux(chemin.substr(longueurVolume(chemin)));
  if (reste.size() == 1 && estSeparateur(reste[0])) {
    return std::string(reste);
  }
  const std::size_t dernier = dernierSeparateur(reste);
  if (dernier != std::string_view::npos) {
    reste.remove_prefix(dernier + 1);
  }
  return reste.empty() ? std::string(".") : std::string(reste);
}

std::string joindre(std::string_view dossier, std::string_view nom) {
  std::string chemin;
  chemin.reserve(dossier.size() + 1 + nom.size());
  chemin += dossier;
  // An empty folder adds no separator, which would turn a relative name into one at the root.
  if (!chemin.empty() && !estSeparateur(chemin.back())) {
    chemin += separateur;
  }
  chemin += nom;
  return chemin;
}

bool estAbsolu(std::string_view chemin) {
  const std::string_view reste = chemin.substr(longueurVolume(chemin));
  // "C:x" has a drive but no separator after it, so it counts as relative.
  return !reste.empty() && estSeparateur(reste.front());
}

std::string nettoyer(std::string_view chemin) {
  const std::size_t volume = longueurVolume(chemin);
  std::string_view reste = chemin.substr(volume);
  // Two leading separators name a network share on Windows: the long way keeps them.
  const bool partage = deuxSeparateurs && reste.size() > 1 && estSeparateur(reste[1]);
  if (!partage && dejaPropre(reste) && !chemin.empty()) {
    return std::string(chemin);
  }
  std::string racine(chemin.substr(0, volume));
  const bool absolu = !reste.empty() && estSeparateur(reste.front());
  if (absolu) {
    // Two leading separators name a network share on Windows; they are kept as they are.
    racine += volume == 0 && partage ? std::string(2, separateur) : std::string(1, separateur);
  }
  std::vector<std::string_view> elements;
  elements.reserve(
      static_cast<std::size_t>(std::count_if(reste.begin(), reste.end(), estSeparateur)) + 1);
  while (!reste.empty()) {
    const std::size_t fin = static_cast<std::size_t>(
        std::find_if(reste.begin(), reste.end(), estSeparateur) - reste.begin());
    const std::string_view element = reste.substr(0, fin);
    // The last element has no separator after it; without the minimum, the prefix removed would be
    // longer than the text.
    reste.remove_prefix(std::min(fin + 1, reste.size()));
    if (element.empty() || element == ".") {
      continue;
    }
    // Only a real element can be cancelled: "a/../../b" drops "a", keeps the second ".." and gives
    // "../b", while "/../b" gives "/b".
    if (element == ".." && !elements.empty() && elements.back() != "..") {
      elements.pop_back();
    } else if (element != ".." || !absolu) {
      elements.push_back(element);
    }
  }
  std::string propre = std::move(racine);
  propre.reserve(chemin.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) {
      propre += separateur;
    }
    propre += elements[i];
  }
  // Nothing is left when a relative path cancels out, as in "a/..", and "." stands for it.
  return propre.empty() ? std::string(".") : propre;
}

std::string_view extensionDe(std::string_view nom) {
  // The last dot counts even in first place, so ".etat" is all extension and sansExtension leaves
  // it empty.
  const std::size_t point = nom.rfind('.');
  return point == std::string_view::npos ? std::string_view() : nom.substr(point);
}

std::string_view sansExtension(std::string_view nom) {
  return nom.substr(0, nom.size() - extensionDe(nom).size());
}

} // namespace vandrake::plateforme
