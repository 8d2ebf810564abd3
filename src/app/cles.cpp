/*
 * Walks a parsed JSON object alongside the declared shape of a record and collects a line for each
 * key the shape does not know. The walk goes down into nested records and lists of records with a
 * text prefix that says where it is, and appends to one shared list in the order of the input. An
 * unknown key is measured against the declared keys of its own level to offer a near one.
 */
#include "app/cles.h"

#include <algorithm>
#include <fmt/format.h>
#include <numeric>

#include "texte/casse.h"
#include "texte/format.h"

namespace vandrake::app {
namespace {

using json::Forme;
using json::Valeur;

// The edit distance of two keys once their case is folded, byte by byte.
std::size_t distance(std::string_view a, std::string_view b) {
  const std::string x = texte::replierCasse(a);
  const std::string y = texte::replierCasse(b);
  // A single row of the edit table is kept. It starts as 0, 1, 2 and so on: the cost of adding j
  // bytes to an empty text.
  std::vector<std::size_t> ligne(y.size() + 1);
  std::iota(ligne.begin(), ligne.end(), 0);
  for (std::size_t i = 1; i <= x.size(); ++i) {
    // Holds the previous row's value at j - 1, which the current row has already overwritten; haut
    // saves the next one before ligne[j] changes.
    std::size_t diagonale = ligne[0];
    ligne[0] = i;
    for (std::size_t j = 1; j <= y.size(); ++j) {
      const std::size_t haut = ligne[j];
      ligne[j] =
          std::min({ligne[j] + 1, ligne[j - 1] + 1, diagonale + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonale = haut;
    }
  }
  return ligne[y.size()];
}

// The declared key nearest to `cle`: two edits at most, and fewer than half its length.
const json::ChampForme* voisine(const Forme& forme, std::string_view cle) {
  const json::ChampForme* meilleure = nullptr;
  // Starting at 3 with a strict comparison lets through two edits at most, and a tie keeps the
  // first key declared. One edit needs a declared key of at least 3 bytes (2 < 3), two edits one
  // of at least 5 (4 < 5).
  std::size_t meilleureDistance = 3;
  for (const json::ChampForme& c : forme.champs) {
    const std::size_t d = distance(cle, c.cle);
    if (d < meilleureDistance && 2 * d < c.cle.size()) {
      meilleure = &c;
      meilleureDistance = d;
    }
  }
  return meilleure;
}

void parcourir(const Forme& forme, const Valeur& objet, const std::string& contexte,
               std::vector<std::string>& sortie) {
  for (const json::Membre& m : objet.membres) {
    auto champ =
        std::find_if(forme.champs.begin(), forme.champs.end(), [&](const json::ChampForme& c) {
          return texte::egauxSansCasse(c.cle, m.cle);
        });
    if (champ == forme.champs.end()) {
      const json::ChampForme* proche = voisine(forme, m.cle);
      sortie.push_back(fmt::format("{}clé inconnue {}{}", contexte, texte::guillemets(m.cle),
                                   proche ? fmt::format(" ({} ?)", proche->cle) : ""));
      continue;
    }
    const Forme& f = champ->forme;
    if (f.sorte == Forme::Sorte::enregistrement && m.valeur.sorte == Valeur::Sorte::objet) {
      parcourir(f, m.valeur, fmt::format("{}{} : ", contexte, champ->cle), sortie);
    }
    // The kind is tested before front(), so the element shape is read only for a list.
    if (f.sorte == Forme::Sorte::liste && f.element.front().sorte == Forme::Sorte::enregistrement &&
        m.valeur.sorte == Valeur::Sorte::liste) {
      for (std::size_t i = 0; i < m.valeur.elements.size(); ++i) {
        // Elements that are not objects are passed over but still counted, so the number shown is
        // the position in the list, from 1.
        if (m.valeur.elements[i].sorte == Valeur::Sorte::objet) {
          parcourir(f.element.front(), m.valeur.elements[i],
                    fmt::format("{}{}, ligne {} : ", contexte, champ->cle, i + 1), sortie);
        }
      }
    }
  }
}

} // namespace

std::vector<std::string> clesInconnues(const Forme& forme, std::string_view data) {
  std::vector<std::string> sortie;
  Resultat<Valeur> valeur = json::analyser(data);
  if (valeur && valeur->sorte == Valeur::Sorte::objet) {
    parcourir(forme, *valeur, "", sortie);
  }
  return sortie;
}

} // namespace vandrake::app
