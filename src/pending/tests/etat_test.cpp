#include <gtest/gtest.h>

#include "pending/etat.h"
#include "plateforme/fichiers.h"
#include "plateforme/tests/essai.h"

namespace vandrake::pending {
namespace {

using essai::DossierTemporaire;

model::Reponse echec(std::string code, std::string message) {
  return model::Echec(std::move(code), std::move(message));
}

// Only failures archived from an "om" folder are noted, the first error's code and message,
// the message cut on a character; an interrupted one gets its record, which a person marks once.
TEST(EtatFile, EchecsEtInterruptionsNotes) {
  DossierTemporaire t;
  const std::string om = t / "A/om";
  NoterEchec(t / "A/om/a.json", echec("JSON_INVALIDE", "illisible"), {});
  model::Reponse reussie;
  reussie.ok = true;
  NoterEchec(t / "A/om/b.json", reussie, {});
  NoterEchec(t / "A/autre/c.json", echec("JSON_INVALIDE", "illisible"), {});
  std::string long_;
  for (int i = 0; i < 300; ++i) {
    long_ += "é";
  }
  NoterEchec(t / "A/om/d.json", echec("SAGE_CREATE", long_), {});
  NoterEchec(t / "A/om/e.json", echec("DEMANDE_INTERROMPUE", "vérifiez"),
             {.interrompue = true,
              .methode = "compta.client.create",
              .processus = 42,
              .debut = "2026-12-25 10:00"});

  const EchecsRecents recents = LireEchecs(om, 0);
  EXPECT_TRUE(recents.complet);
  ASSERT_EQ(recents.echecs.size(), 3u);
  EXPECT_EQ(recents.echecs[0].nom, "a.json");
  EXPECT_EQ(recents.echecs[0].code, "JSON_INVALIDE");
  EXPECT_EQ(recents.echecs[1].message.size(), 500u);
  EXPECT_EQ(recents.echecs[1].message, long_.substr(0, 500));
  EXPECT_EQ(recents.echecs[2].code, "DEMANDE_INTERROMPUE");
  EXPECT_FALSE(plateforme::infoFichier(t / "A/autre/.etat")->existe);
  EXPECT_TRUE(LireEchecs(om, InstantCourant() + 10).echecs.empty());

  std::vector<Interruption> interruptions = LireInterruptions(om);
  ASSERT_EQ(interruptions.size(), 1u);
  EXPECT_EQ(interruptions[0].nom, "e.json");
  EXPECT_EQ(interruptions[0].methode, "compta.client.create");
  EXPECT_EQ(interruptions[0].processus, 42);
  EXPECT_TRUE(interruptions[0].vu.empty());
  EXPECT_TRUE(MarquerVu(om, "e.json"));
  EXPECT_FALSE(LireInterruptions(om)[0].vu.empty());
  EXPECT_FALSE(MarquerVu(om, "e.json"));
  EXPECT_FALSE(MarquerVu(om, "a.json"));
}

// Beyond its size the journal passes to its previous generation: what is read stays bounded,
// the latest failures are kept, and once older lines are gone the count says so.
TEST(EtatFile, LeJournalResteBorne) {
  DossierTemporaire t;
  const std::string om = t / "om";
  const std::string message(400, 'x');
  const int nombre = 3 * tailleJournalEchecs / 500;
  for (int i = 0; i < nombre; ++i) {
    NoterEchec(t / ("om/d" + std::to_string(i) + ".json"), echec("CONNEXION_SAGE", message), {});
  }
  for (const char* nom : {"echecs.jsonl", "echecs-1.jsonl"}) {
    auto info = plateforme::infoFichier(t / (std::string("om/.etat/") + nom));
    ASSERT_TRUE(info && info->existe) << nom;
    EXPECT_LE(info->taille, static_cast<std::uint64_t>(tailleJournalEchecs + 600)) << nom;
  }
  const EchecsRecents recents = LireEchecs(om, 0);
  EXPECT_FALSE(recents.complet);
  ASSERT_FALSE(recents.echecs.empty());
  EXPECT_LT(recents.echecs.size(), static_cast<std::size_t>(nombre));
  EXPECT_EQ(recents.echecs.back().nom, "d" + std::to_string(nombre - 1) + ".json");
}

} // namespace
} // namespace vandrake::pending
