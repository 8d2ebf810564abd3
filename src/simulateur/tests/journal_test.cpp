// The company's journal: what a commit leaves on disk, what a later opening reads back, a torn or
// stale journal, several processes committing to one company at once.
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include "plateforme/fichiers.h"
#include "plateforme/journal.h"
#include "simulateur/societe.h"
#include "simulateur/tests/enfants.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

class Journal : public ::testing::Test {
protected:
  void SetUp() override {
    dossier_ = fs::temp_directory_path() /
               ("vandrake-journal-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dossier_);
    fs::create_directories(dossier_);
    chemin_ = (dossier_ / "A.mae").string();
  }
  void TearDown() override { fs::remove_all(dossier_); }

  // A company file written as a person would, dated far enough back to be trusted.
  void poser(const Json& donnees) {
    ASSERT_TRUE(plateforme::ecrireFichier(chemin_, donnees.dump(2)));
    vieillir(chemin_);
  }
  static void vieillir(const std::string& chemin) {
    fs::last_write_time(chemin, fs::file_time_type::clock::now() - std::chrono::seconds(10));
  }

  std::shared_ptr<Societe> ouvrir() {
    auto s = Societe::ouvrir(chemin_);
    EXPECT_TRUE(std::holds_alternative<std::shared_ptr<Societe>>(s));
    return std::get<std::shared_ptr<Societe>>(s);
  }

  // The company as a process that never opened it reads it.
  Json luAilleurs() {
    int tube[2];
    EXPECT_EQ(::pipe(tube), 0);
    const pid_t enfant = ::fork();
    if (enfant == 0) {
      ::close(tube[0]);
      auto s = Societe::ouvrir((dossier_ / "." / "A.mae").string()); // not this process's key
      const std::string texte = std::holds_alternative<std::shared_ptr<Societe>>(s)
                                    ? std::get<std::shared_ptr<Societe>>(s)->contenu().dump()
                                    : std::string("null");
      (void)!::write(tube[1], texte.data(), texte.size());
      ::_exit(0);
    }
    ::close(tube[1]);
    std::string texte;
    char tampon[4096];
    for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;) {
      texte.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(tube[0]);
    ::waitpid(enfant, nullptr, 0);
    return Json::parse(texte, nullptr, false);
  }

  static Json collaborateur(const std::string& nom, std::size_t taille = 0) {
    return {{"Identite", nom}, {"Nom", nom}, {"Note", std::string(taille, 'x')}};
  }

  fs::path dossier_;
  std::string chemin_;
};

const Json base = {
    {"nom", "A"}, {"utilisateurs", Json::array()}, {"compta", {{"collaborateurs", Json::array()}}}};

TEST_F(Journal, UnEnregistrementVaAuJournalEtLaSocieteRelueLeRetrouve) {
  poser(base);
  const std::string fichierAvant = *plateforme::lireFichier(chemin_);
  {
    auto s = ouvrir();
    s->ranger("compta.collaborateurs", "Identite", collaborateur("Durand"));
    ASSERT_FALSE(s->enregistrer());
    s->ranger("compta.collaborateurs", "Identite", collaborateur("Martin"));
    s->ajouter("compta.comptesG", {{"CG_Num", "512000"}});
    ASSERT_FALSE(s->enregistrer());
    s->retirer("compta.collaborateurs", "Identite", "Durand");
    ASSERT_FALSE(s->enregistrer());
  }
  // The company file is left as it was: the commits are lines of the journal beside it.
  EXPECT_EQ(*plateforme::lireFichier(chemin_), fichierAvant);
  EXPECT_TRUE(fs::exists(chemin_ + ".journal"));

  Json lu = luAilleurs();
  ASSERT_EQ(lu["compta"]["collaborateurs"].size(), 1u);
  EXPECT_EQ(lu["compta"]["collaborateurs"][0]["Nom"], "Martin");
  EXPECT_EQ(lu["compta"]["comptesG"], Json::parse(R"([{"CG_Num":"512000"}])"));
  EXPECT_EQ(lu, ouvrir()->contenu());
}

// Another holder's lock is waited for as long as the company allows, at the opening and at a
// commit, then refused with its cause; once released, both go through.
// A journal line holds each record as dump() writes it, whatever its values: texts to escape or
// beyond ASCII, numbers of every kind, nested values, keys to escape or beyond ASCII.
TEST_F(Journal, UneLigneTientLesEnregistrementsCommeDumpLesEcrit) {
  poser(base);
  const std::vector<Json> enregistrements = {
      {{"Identite", "Durand"}, {"Nom", "a\"b\\c\x01\x1f\x7f\t\n\b\f\r/"}, {"Vendeur", true}},
      {{"Identite", "Dupr\xC3\xA9"}, {"Nom", "\xE2\x82\xAC \xF0\x9F\x98\x80"}, {"Note", nullptr}},
      {{"Identite", "N"},
       {"Nombres",
        {-5, 0, 18446744073709551615u, 1.5, -0.0, 1e300, 0.1, -9223372036854775807 - 1}}},
      {{"Identite", "I"},
       {"infoLibres",
        {{"cl\xC3\xA9", {1, "x", nullptr, Json::object(), Json::array()}}, {"k\x01\"\\", 2}}}},
  };
  auto s = ouvrir();
  for (const Json& e : enregistrements) {
    s->ranger("compta.collaborateurs", "Identite", e);
    ASSERT_FALSE(s->enregistrer());
    const std::string journal = *plateforme::lireFichier(chemin_ + ".journal");
    const std::string derniere = journal.substr(journal.rfind('\n', journal.size() - 2) + 1);
    EXPECT_EQ(derniere, R"({"operations":[{"ranger":"compta.collaborateurs","champ":"Identite",)"
                        R"("enregistrement":)" +
                            e.dump() + "}]}\n");
  }
  // Kept in memory as that text once committed, each reads back as it was given.
  for (const Json& e : enregistrements) {
    const Json* lu =
        s->trouver("compta.collaborateurs", "Identite", e["Identite"].get<std::string>());
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(*lu, e);
  }
  s->retirer("compta.collaborateurs", "Identite", "Dupr\xC3\xA9");
  ASSERT_FALSE(s->enregistrer());
  const std::string journal = *plateforme::lireFichier(chemin_ + ".journal");
  EXPECT_TRUE(journal.ends_with(
      R"({"operations":[{"retirer":"compta.collaborateurs","champ":"Identite","cle":"Dupr)"
      "\xC3\xA9\"}]}\n"));
}

// The index of a field follows the records stored: a key gains and loses positions as records
// take it or leave it, in table order, down to none and back.
TEST_F(Journal, LIndexDUnChampSuitLesEnregistrementsRanges) {
  poser(base);
  auto s = ouvrir();
  const std::string table = "compta.collaborateurs";
  auto ranger = [&](const std::string& identite, const std::string& service) {
    s->ranger(table, "Identite", {{"Identite", identite}, {"Service", service}});
  };
  using P = std::vector<std::size_t>;
  auto positions = [&](std::string_view service) {
    const auto p = s->positions(table, "Service", service);
    return P(p.begin(), p.end());
  };
  ranger("A", "x");
  EXPECT_EQ(positions("x"), P{0});
  ranger("B", "x");
  ranger("C", "x");
  EXPECT_EQ(positions("x"), (P{0, 1, 2}));
  const std::vector<std::tuple<std::string, std::string, P, P>> cas = {
      {"B", "y", {0, 2}, {1}},
      {"A", "y", {2}, {0, 1}},
      {"C", "y", {}, {0, 1, 2}},
      {"B", "x", {1}, {0, 2}},
  };
  for (const auto& [identite, service, x, y] : cas) {
    ranger(identite, service);
    EXPECT_EQ(positions("x"), x) << identite << " " << service;
    EXPECT_EQ(positions("y"), y) << identite << " " << service;
  }
}

TEST_F(Journal, UnVerrouTenuAilleursEstAttenduAuPlusLeDelaiDeLaSociete) {
  Json donnees = base;
  donnees["options"] = {{"attenteVerrou", 300}};
  poser(donnees);
  const auto refusEn = [](auto&& appel) {
    const auto debut = std::chrono::steady_clock::now();
    std::string texte = appel();
    const auto duree = std::chrono::steady_clock::now() - debut;
    EXPECT_GE(duree, std::chrono::milliseconds(300)) << texte;
    EXPECT_LT(duree, std::chrono::seconds(10)) << texte;
    EXPECT_NE(texte.find("est verrouillée par un autre processus (attente de 300 ms dépassée)"),
              std::string::npos)
        << texte;
  };
  {
    auto tenu = plateforme::Verrou::prendre(chemin_ + ".verrou", 0);
    ASSERT_TRUE(tenu && *tenu);
    refusEn([&] {
      auto s = Societe::ouvrir(chemin_);
      const auto* r = std::get_if<Refus>(&s);
      return r != nullptr ? r->description : std::string("ouverte");
    });
  }
  auto s = ouvrir();
  s->ranger("compta.collaborateurs", "Identite", collaborateur("Durand"));
  {
    auto tenu = plateforme::Verrou::prendre(chemin_ + ".verrou", 0);
    ASSERT_TRUE(tenu && *tenu);
    refusEn([&] {
      std::optional<Refus> r = s->enregistrer();
      return r ? r->description : std::string("enregistrée");
    });
  }
  EXPECT_FALSE(s->enregistrer());
  EXPECT_EQ(luAilleurs()["compta"]["collaborateurs"].size(), 1u);
}

// The lock file stays open between commits, the lock itself is released after each one.
TEST_F(Journal, LeVerrouEstRelacheApresChaqueEnregistrement) {
  poser(base);
  auto s = ouvrir();
  for (const char* nom : {"Durand", "Martin"}) {
    s->ranger("compta.collaborateurs", "Identite", collaborateur(nom));
    EXPECT_FALSE(s->enregistrer()) << nom;
    auto ailleurs = plateforme::Verrou::prendre(chemin_ + ".verrou", 0);
    ASSERT_TRUE(ailleurs.ok());
    EXPECT_TRUE(ailleurs->has_value()) << nom;
  }
  EXPECT_EQ(luAilleurs()["compta"]["collaborateurs"].size(), 2u);
}

TEST_F(Journal, UneSocieteInchangeeRouverteNEstPasRelue) {
  poser(base);
  const Table* table = nullptr;
  {
    auto s = ouvrir();
    table = &s->lire("compta.collaborateurs");
  }
  EXPECT_EQ(&ouvrir()->lire("compta.collaborateurs"), table);

  // Another process's commit is seen at the next opening.
  const pid_t enfant = ::fork();
  if (enfant == 0) {
    auto s = std::get<std::shared_ptr<Societe>>(Societe::ouvrir(chemin_));
    s->ranger("compta.collaborateurs", "Identite", collaborateur("Durand"));
    ::_exit(s->enregistrer() ? 1 : 0);
  }
  int statut = -1;
  ::waitpid(enfant, &statut, 0);
  ASSERT_EQ(statut, 0);
  EXPECT_NE(ouvrir()->trouver("compta.collaborateurs", "Identite", "Durand"), nullptr);

  // Changes in memory never committed are not kept for the next opening.
  ouvrir()->retirer("compta.collaborateurs", "Identite", "Durand");
  EXPECT_EQ(ouvrir()->lire("compta.collaborateurs").size(), 1u);
}

TEST_F(Journal, UneEntreeDechireeEstIgnoreePuisRecouverte) {
  poser(base);
  {
    auto s = ouvrir();
    s->ranger("compta.collaborateurs", "Identite", collaborateur("Durand"));
    ASSERT_FALSE(s->enregistrer());
  }
  // A process killed in the middle of its write.
  auto torn = plateforme::FichierAjout::ouvrir(chemin_ + ".journal");
  ASSERT_TRUE(torn);
  ASSERT_TRUE(torn->ajouter(R"({"operations":[{"ranger":"compta.collabo)"));
  EXPECT_EQ(luAilleurs()["compta"]["collaborateurs"].size(), 1u);

  const pid_t enfant = ::fork();
  if (enfant == 0) {
    auto s = std::get<std::shared_ptr<Societe>>(Societe::ouvrir(chemin_));
    s->ranger("compta.collaborateurs", "Identite", collaborateur("Martin"));
    ::_exit(s->enregistrer() ? 1 : 0);
  }
  ::waitpid(enfant, nullptr, 0);
  Json lu = luAilleurs();
  ASSERT_EQ(lu["compta"]["collaborateurs"].size(), 2u);
  EXPECT_EQ(lu["compta"]["collaborateurs"][1]["Nom"], "Martin");

  // Torn again, then committed by a process that had read the journal up to the tear.
  auto s = ouvrir();
  ASSERT_TRUE(torn->ajouter(R"({"operations":[{"ranger":"compta.collabo)"));
  s->ranger("compta.collaborateurs", "Identite", collaborateur("Dupont"));
  ASSERT_FALSE(s->enregistrer());
  lu = luAilleurs();
  ASSERT_EQ(lu["compta"]["collaborateurs"].size(), 3u);
  EXPECT_EQ(lu["compta"]["collaborateurs"][2]["Nom"], "Dupont");
}

TEST_F(Journal, UnJournalQuiNeSuitPasLeFichierSocieteEstIgnore) {
  poser(base);
  {
    auto s = ouvrir();
    s->ranger("compta.collaborateurs", "Identite", collaborateur("Durand"));
    ASSERT_FALSE(s->enregistrer());
  }
  // The company file replaced by hand (or a fold killed before the journal went): the journal
  // names the former file.
  Json autre = base;
  autre["nom"] = "B";
  poser(autre);
  Json lu = luAilleurs();
  EXPECT_EQ(lu["nom"], "B");
  EXPECT_TRUE(lu["compta"]["collaborateurs"].empty());
}

// After a fold, the new journal names the file the fold wrote: another process reads both.
TEST_F(Journal, UnRepliPuisUnEnregistrementSeRelisentAilleurs) {
  poser(base);
  auto s = ouvrir();
  // Past the journal's threshold: folded right after this commit, in several buffers' worth.
  s->ranger("compta.collaborateurs", "Identite", collaborateur("Durand", 300 * 1024));
  ASSERT_FALSE(s->enregistrer());
  ASSERT_FALSE(fs::exists(chemin_ + ".journal"));
  s->ranger("compta.collaborateurs", "Identite", collaborateur("Martin"));
  ASSERT_FALSE(s->enregistrer());
  Json lu = luAilleurs();
  ASSERT_EQ(lu["compta"]["collaborateurs"].size(), 2u);
  EXPECT_EQ(lu["compta"]["collaborateurs"][1]["Nom"], "Martin");
  EXPECT_EQ(*plateforme::lireFichier(chemin_),
            Json::parse(*plateforme::lireFichier(chemin_)).dump(2));
}

// Journals written before the current header name their company file by FNV-1a of its content;
// one that names the file as it is still continues it.
TEST_F(Journal, UnJournalAncienNommeSonFichierParFnv) {
  poser(base);
  const std::string contenu = *plateforme::lireFichier(chemin_);
  std::uint64_t fnv = 14695981039346656037ull;
  for (const unsigned char c : contenu) {
    fnv = (fnv ^ c) * 1099511628211ull;
  }
  const Json entree = {{"operations",
                        {{{"ranger", "compta.collaborateurs"},
                          {"champ", "Identite"},
                          {"enregistrement", collaborateur("Durand")}}}}};
  const struct {
    std::uint64_t empreinte;
    std::size_t lus;
  } cas[] = {{fnv, 1}, {fnv + 1, 0}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.empreinte);
    const std::string journal = Json{{"socle", "fnv1a64:" + std::to_string(c.empreinte)}}.dump() +
                                "\n" + entree.dump() + "\n";
    ASSERT_TRUE(plateforme::ecrireFichier(chemin_ + ".journal", journal));
    EXPECT_EQ(luAilleurs()["compta"]["collaborateurs"].size(), c.lus);
  }
}

// What a process killed while writing under a temporary name left goes at the next opening; the
// files of other companies in the folder stay.
TEST_F(Journal, LesProvisoiresDUnProcessusArreteSontRetires) {
  poser(base);
  const std::string laisses[] = {chemin_ + ".4242.7.tmp", chemin_ + ".journal.4242.8.tmp"};
  const std::string autre = (dossier_ / "B.mae.4242.9.tmp").string();
  for (const std::string& f : laisses) {
    ASSERT_TRUE(plateforme::ecrireFichier(f, "{"));
  }
  ASSERT_TRUE(plateforme::ecrireFichier(autre, "{"));
  Json lu = luAilleurs();
  EXPECT_EQ(lu["nom"], base["nom"]);
  for (const std::string& f : laisses) {
    EXPECT_FALSE(fs::exists(f)) << f;
  }
  EXPECT_TRUE(fs::exists(autre));
}

TEST_F(Journal, DesProcessusQuiEnregistrentEnsembleNePerdentRien) {
  poser(base);
  constexpr int processus = 3;
  constexpr int parProcessus = 30;
  std::vector<pid_t> enfants;
  for (int p = 0; p < processus; ++p) {
    const pid_t enfant = ::fork();
    if (enfant == 0) {
      auto s = std::get<std::shared_ptr<Societe>>(Societe::ouvrir(chemin_));
      for (int i = 0; i < parProcessus; ++i) {
        // Large records: the journal outgrows its threshold and is folded during the run.
        s->ranger("compta.collaborateurs", "Identite",
                  collaborateur(std::to_string(p) + "-" + std::to_string(i), 3200));
        if (s->enregistrer()) {
          ::_exit(1);
        }
      }
      ::_exit(0);
    }
    enfants.push_back(enfant);
  }
  attendreEnfants(enfants);
  Json lu = luAilleurs();
  ASSERT_TRUE(lu.is_object());
  EXPECT_EQ(lu["compta"]["collaborateurs"].size(), std::size_t{processus * parProcessus});
  // The journal was folded into the company file, which is whole JSON by itself.
  const std::string texte = *plateforme::lireFichier(chemin_);
  Json fichier = Json::parse(texte, nullptr, false);
  ASSERT_TRUE(fichier.is_object());
  EXPECT_FALSE(fichier["compta"]["collaborateurs"].empty());
  EXPECT_EQ(texte, fichier.dump(2)); // indented as a person reads it
  for (const auto& e : fs::directory_iterator(dossier_)) {
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
  }
}

} // namespace
} // namespace vandrake::simulateur
