// Test helpers: a fresh folder per test, and checks on texts.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"

namespace vandrake::essai {

inline testing::AssertionResult contient(std::string_view texte, std::string_view partie) {
  if (texte.find(partie) != std::string_view::npos) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << '"' << texte << "\" ne contient pas \"" << partie << '"';
}

// `texte` is `contexte`, ": " and the system's reason alone, so that neither the operation nor
// the path is told twice.
inline testing::AssertionResult entoureUneFois(std::string_view texte, std::string_view contexte) {
  const std::string tete = std::string(contexte) + ": ";
  const std::string_view raison = texte.substr(std::min(tete.size(), texte.size()));
  // A repeated operation and path would come with its own ": ".
  if (texte.starts_with(tete) && !raison.empty() && raison.find(": ") == std::string_view::npos) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << '"' << texte << "\" n'est pas \"" << tete << "<raison>\"";
}

// A folder of its own for one test, removed with everything in it when the test ends.
class DossierTemporaire {
public:
  DossierTemporaire() {
    static std::atomic<int> compteur{0};
    const std::u8string base = std::filesystem::temp_directory_path().u8string();
    chemin_ = plateforme::joindre(
        std::string(base.begin(), base.end()),
        fmt::format("vandrake-essai-{}-{}",
                    std::chrono::steady_clock::now().time_since_epoch().count(), ++compteur));
    const Statut s = plateforme::creerDossiers(chemin_);
    EXPECT_TRUE(s.ok()) << s.faute().texte();
  }
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  ~DossierTemporaire() {
    std::error_code ignore;
    std::filesystem::remove_all(
        std::filesystem::path(std::u8string(chemin_.begin(), chemin_.end())), ignore);
  }

  const std::string& chemin() const { return chemin_; }

  // The full path of `relatif` ('/'-separated) inside the folder.
  std::string operator/(std::string_view relatif) const {
    std::string complet = chemin_;
    for (std::size_t debut = 0; debut <= relatif.size();) {
      const std::size_t fin = std::min(relatif.find('/', debut), relatif.size());
      complet = plateforme::joindre(complet, relatif.substr(debut, fin - debut));
      debut = fin + 1;
    }
    return complet;
  }

  // Creates a file (and its folders) holding `contenu`; returns its full path.
  std::string fichier(std::string_view relatif, std::string_view contenu = "") const {
    const std::string complet = *this / relatif;
    Statut s = plateforme::creerDossiers(plateforme::dossierDe(complet));
    EXPECT_TRUE(s.ok()) << s.faute().texte();
    s = plateforme::ecrireFichier(complet, contenu);
    EXPECT_TRUE(s.ok()) << s.faute().texte();
    return complet;
  }

  std::string dossier(std::string_view relatif) const {
    const std::string complet = *this / relatif;
    const Statut s = plateforme::creerDossiers(complet);
    EXPECT_TRUE(s.ok()) << s.faute().texte();
    return complet;
  }

private:
  std::string chemin_;
};

} // namespace vandrake::essai
