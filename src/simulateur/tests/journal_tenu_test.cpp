// Two holders of one company, as two processes are: each keeps the journal open from one commit
// to the next while the other folds it and starts a new one.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

#include "plateforme/fichiers.h"
#include "simulateur/societe.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

Json collaborateur(const std::string& nom, std::size_t taille = 0) {
  return {{"Identite", nom}, {"Nom", nom}, {"Note", std::string(taille, 'x')}};
}

std::shared_ptr<Societe> ouvrir(const fs::path& chemin) {
  auto s = Societe::ouvrir(chemin.string());
  EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Societe>>(s));
  return std::get<std::shared_ptr<Societe>>(s);
}

std::vector<std::string> noms(const Json& contenu) {
  std::vector<std::string> lus;
  for (const Json& c : contenu["compta"]["collaborateurs"]) {
    lus.push_back(c["Nom"]);
  }
  return lus;
}

TEST(JournalTenu, UnRepliAilleursLibereLeNomDuJournalEtNePerdRien) {
  const fs::path dossier =
      fs::temp_directory_path() /
      ("vandrake-journal-tenu-" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dossier);
  const fs::path chemin = dossier / "A.mae";
  const Json base = {{"nom", "A"},
                     {"utilisateurs", Json::array()},
                     {"compta", {{"collaborateurs", Json::array()}}}};
  ASSERT_TRUE(plateforme::ecrireFichier(chemin.string(), base.dump(2)));
  fs::last_write_time(chemin, fs::file_time_type::clock::now() - std::chrono::seconds(10));
  {
    // Another key of the same file: a second holder, as another process is.
    auto a = ouvrir(chemin);
    auto b = ouvrir(dossier / "." / "A.mae");
    for (const char* nom : {"Durand", "Dupont"}) {
      a->ranger("compta.collaborateurs", "Identite", collaborateur(nom));
      ASSERT_FALSE(a->enregistrer());
    }
    // Past the journal's threshold: b folds it while a holds it open, then starts a new one.
    b->ranger("compta.collaborateurs", "Identite", collaborateur("Gros", 300 * 1024));
    ASSERT_FALSE(b->enregistrer());
    ASSERT_FALSE(fs::exists(dossier / "A.mae.journal"));
    b->ranger("compta.collaborateurs", "Identite", collaborateur("Martin"));
    ASSERT_FALSE(b->enregistrer());
    ASSERT_TRUE(fs::exists(dossier / "A.mae.journal"));
    a->ranger("compta.collaborateurs", "Identite", collaborateur("Bernard"));
    ASSERT_FALSE(a->enregistrer());
    b->ranger("compta.collaborateurs", "Identite", collaborateur("Petit"));
    ASSERT_FALSE(b->enregistrer());

    const std::vector<std::string> attendus = {"Durand", "Dupont",  "Gros",
                                               "Martin", "Bernard", "Petit"};
    EXPECT_EQ(noms(ouvrir(dossier / "." / "." / "A.mae")->contenu()), attendus);
    // The journal a held is gone with its handle: nothing is left beside the company.
    for (const auto& e : fs::directory_iterator(dossier)) {
      EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
  }
  std::error_code ignore;
  fs::remove_all(dossier, ignore);
}

} // namespace
} // namespace vandrake::simulateur
