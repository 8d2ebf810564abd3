// The claim on a request: one holder per name, readable by anyone without a lock, and what a
// stopped process leaves in its slot of the company's shared file found again as its marker.
#include <gtest/gtest.h>

#include "pending/cles.h"
#include "pending/reclamation.h"
#include "plateforme/fichiers.h"
#include "plateforme/tests/essai.h"
#include "plateforme/verrou.h"

namespace vandrake::pending {
namespace {

using essai::DossierTemporaire;

constexpr std::size_t tailleCase = 8192;

// One folder for the program, each test in a company of its own: it is removed after the shared
// files the claims keep open are closed, at exit, as Windows removes no folder before.
const DossierTemporaire& t() {
  static const DossierTemporaire dossier;
  return dossier;
}

// The shared file of the company `om` as processes left it: one slot per text, ended by a NUL.
void poserCases(std::string_view om, const std::vector<std::string>& cases) {
  std::string octets;
  for (const std::string& c : cases) {
    std::string kase = c + '\0';
    kase.resize(tailleCase, '\0');
    octets += kase;
  }
  t().fichier(std::string(om) + "/.en-cours/.reclamations", octets);
}

bool caseVide(std::string_view om, std::size_t k) {
  Resultat<std::string> octets =
      plateforme::lireFichier(t() / (std::string(om) + "/.en-cours/.reclamations"));
  return octets && (octets->size() <= k * tailleCase || (*octets)[k * tailleCase] == '\0');
}

model::Reponse reussie() {
  model::Reponse r;
  r.ok = true;
  r.identifiant = "M1";
  return r;
}

TEST(Reclamation, UnNomNeSeReclameQuUneFoisEtSeLitSansVerrou) {
  const std::string om = t().dossier("une/om");
  const std::string c = t().fichier("une/om/c.json", "{}");
  const std::string d = t().fichier("une/om/d.json", "{}");

  auto prise = Reclamation::Prendre(c);
  ASSERT_TRUE(prise && *prise) << (prise ? "" : prise.faute().texte());
  auto examen = Reclamation::Examiner(c);
  ASSERT_TRUE(examen);
  EXPECT_EQ(examen->etat, EtatReclamation::tenue);
  auto encore = Reclamation::Prendre(c);
  ASSERT_TRUE(encore);
  EXPECT_FALSE(*encore);

  // The slot is taken: a second claim of the process gets a marker of its own.
  auto autre = Reclamation::Prendre(d);
  ASSERT_TRUE(autre && *autre);
  EXPECT_TRUE(plateforme::infoFichier(CheminMarque(d))->existe);
  const std::vector<ReclamationEnCours> liste = ReclamationsEnCours(om);
  ASSERT_EQ(liste.size(), 2u);
  for (std::size_t i = 0; i < liste.size(); ++i) {
    EXPECT_EQ(liste[i].nom, i == 0 ? "c.json" : "d.json");
    EXPECT_EQ(liste[i].processus, plateforme::identifiantProcessus());
    EXPECT_EQ(liste[i].debut, (i == 0 ? *prise : *autre)->marque().debut);
  }

  ASSERT_TRUE((*prise)->Enregistrer(reussie(), "e", false));
  ASSERT_TRUE((*prise)->Liberer());
  ASSERT_TRUE((*autre)->Liberer());
  EXPECT_TRUE(ReclamationsEnCours(om).empty());
  EXPECT_FALSE(plateforme::infoFichier(CheminMarque(d))->existe);

  // Free, the name stays locked by the examination, which hands the lock to the claim.
  examen = Reclamation::Examiner(c);
  ASSERT_TRUE(examen);
  EXPECT_EQ(examen->etat, EtatReclamation::libre);
  EXPECT_EQ(Reclamation::Examiner(c)->etat, EtatReclamation::tenue);
  auto reprise = Reclamation::Prendre(c, std::move(examen->garde));
  ASSERT_TRUE(reprise && *reprise);
  EXPECT_EQ(ReclamationsEnCours(om).size(), 1u);
}

// A slot whose name no process holds: its process stopped. The claim becomes its marker, with
// what the slot recorded, and the slot is emptied.
TEST(Reclamation, UneCaseLaisseeParUnProcessusArreteDevientSaMarque) {
  const std::string entete =
      R"({"demande":"c.json","processus":4242,"debut":"2026-01-01 10:00:00.000","jour":1})"
      "\n";
  const struct {
    const char* nom;
    std::string kase;
    bool reponse;
  } cas[] = {
      {"sans réponse", entete, false},
      {"avec réponse",
       entete + R"({"reponse":{"ok":true,"identifiant":"M1","dureeMs":3},"empreinte":"e"})" + "\n",
       true},
      {"réponse coupée", entete + R"({"reponse":{"ok":tr)", false},
  };
  for (std::size_t i = 0; i < std::size(cas); ++i) {
    const auto& c = cas[i];
    SCOPED_TRACE(c.nom);
    const std::string om = "arretee-" + std::to_string(i) + "/om";
    const std::string fichier = t().fichier(om + "/c.json", "{}");
    poserCases(om, {"", c.kase});
    ASSERT_EQ(ReclamationsEnCours(t() / om).size(), 1u);

    auto examen = Reclamation::Examiner(fichier);
    ASSERT_TRUE(examen) << examen.faute().texte();
    ASSERT_EQ(examen->etat, EtatReclamation::abandonnee);
    const Marque& m = examen->reprise->marque();
    EXPECT_EQ(m.processus, 4242);
    EXPECT_EQ(m.debut, "2026-01-01 10:00:00.000");
    EXPECT_EQ(m.reponse.has_value(), c.reponse);
    EXPECT_EQ(m.empreinte, c.reponse ? "e" : "");
    EXPECT_TRUE(caseVide(om, 1));
    EXPECT_TRUE(plateforme::infoFichier(CheminMarque(fichier))->existe);
    ASSERT_TRUE(examen->reprise->Liberer());
    EXPECT_FALSE(plateforme::infoFichier(CheminMarque(fichier))->existe);
    EXPECT_EQ(Reclamation::Examiner(fichier)->etat, EtatReclamation::libre);
  }
}

// A marker another process leaves while this one holds the company's shared file open (and, where
// it can, watches its folder) is found by the next examination, each time one is left.
TEST(Reclamation, UneMarqueLaisseeEntreDeuxExamensSeTrouve) {
  const std::string c = t().fichier("deposee/om/c.json", "{}");
  auto prise = Reclamation::Prendre(c);
  ASSERT_TRUE(prise && *prise);
  ASSERT_TRUE((*prise)->Liberer());
  prise->reset();
  for (int fois = 0; fois < 2; ++fois) {
    SCOPED_TRACE(fois);
    EXPECT_EQ(Reclamation::Examiner(c)->etat, EtatReclamation::libre);
    t().fichier("deposee/om/.en-cours/autre.json", R"({"processus":76,"debut":"d","jour":1})");
    EXPECT_EQ(Reclamation::Examiner(c)->etat, EtatReclamation::libre);
    t().fichier("deposee/om/.en-cours/c.json", R"({"processus":77,"debut":"d","jour":1})");
    auto examen = Reclamation::Examiner(c);
    ASSERT_TRUE(examen);
    ASSERT_EQ(examen->etat, EtatReclamation::abandonnee);
    EXPECT_EQ(examen->reprise->marque().processus, 77);
    ASSERT_TRUE(examen->reprise->Liberer());
    ASSERT_TRUE(plateforme::supprimerFichier(t() / "deposee/om/.en-cours/autre.json"));
  }
  EXPECT_EQ(Reclamation::Examiner(c)->etat, EtatReclamation::libre);
}

// The digest a claim keeps tells its request from another one under the same name, in its own
// form and in the SHA-256 form that earlier versions kept.
TEST(Reclamation, LEmpreinteGardeeReconnaitSaDemande) {
  const std::string_view methode = "compta.collaborateur.create";
  const std::string_view data = R"({"matricule":"M1","nom":"Durand"})";
  const std::string_view autre = R"({"matricule":"M2","nom":"Durand"})";
  EXPECT_EQ(EmpreinteMarque(methode, data).size(), 16u);
  const struct {
    std::string empreinte;
    std::string_view methode, data;
    bool meme;
  } cas[] = {
      {EmpreinteMarque(methode, data), methode, data, true},
      {EmpreinteDemande(methode, data), methode, data, true},
      {EmpreinteMarque(methode, data), methode, autre, false},
      {EmpreinteDemande(methode, data), methode, autre, false},
      {EmpreinteMarque("ab", "c"), "a", "bc", false},
      {"", methode, data, false},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(MemeDemande(c.empreinte, c.methode, c.data), c.meme) << c.empreinte << " " << c.data;
  }
}

// A claim neither released nor archived outlives its object and its slot as a marker holding its
// answer; a scan removes the slots of stopped processes whose request is gone.
TEST(Reclamation, CeQuiNEstPasLibereSurvitEnMarque) {
  const std::string om = t().dossier("survie/om");
  const std::string c = t().fichier("survie/om/c.json", "{}");
  poserCases("survie/om", {"", R"({"demande":"partie.json","processus":1,"debut":"x","jour":1})"
                               "\n"});
  {
    auto prise = Reclamation::Prendre(c);
    ASSERT_TRUE(prise && *prise);
    ASSERT_TRUE((*prise)->Enregistrer(reussie(), "e", false));
  }
  EXPECT_TRUE(caseVide("survie/om", 0));
  {
    auto examen = Reclamation::Examiner(c);
    ASSERT_TRUE(examen);
    ASSERT_EQ(examen->etat, EtatReclamation::abandonnee);
    ASSERT_TRUE(examen->reprise->marque().reponse);
    EXPECT_EQ(examen->reprise->marque().reponse->identifiant, "M1");
    EXPECT_EQ(examen->reprise->marque().empreinte, "e");
  }

  RetirerMarquesOrphelines(om);
  EXPECT_TRUE(caseVide("survie/om", 1));
  EXPECT_FALSE(plateforme::infoFichier(t() / "survie/om/.en-cours/partie.json")->existe);
  EXPECT_TRUE(plateforme::infoFichier(CheminMarque(c))->existe); // its request is still there
}

} // namespace
} // namespace vandrake::pending
