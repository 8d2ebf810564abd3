// The scan's array written while its results come: byte for byte what the whole list gives at
// once, whatever the block size, without holding more than a block and one result.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "app/sortie_balayage.h"
#include "json/json.h"
#include "model/reponse.h"

namespace vandrake::app {
namespace {

using model::Reponse;
using model::resultatBalayage;

// What a scan printed when it held every result until the end.
std::string enUneFois(const std::vector<resultatBalayage>& liste) {
  // Dereferenced without a check, so the list given here must be serialisable; the NaN test
  // replaces its bad result before it calls this.
  return *json::ecrire(liste) + "\n";
}

// What the sink received: the bytes joined together, and the size of each write, which shows how
// much was buffered.
struct Ecriture {
  std::string octets;
  std::vector<std::size_t> tailles;
};

// Stops at the first refusal without calling terminer, so the status returned is that of the first
// call that failed.
Statut ecrireTout(SortieBalayage& sortie, const std::vector<resultatBalayage>& liste) {
  for (const resultatBalayage& r : liste) {
    if (Statut ecrit = sortie.ajouter(r); !ecrit) {
      return ecrit;
    }
  }
  return sortie.terminer();
}

// Indexes divisible by 3 are failures and the others successes: plusieurs(3) gives a failure for
// r0, then successes for r1 and r2.
std::vector<resultatBalayage> plusieurs(std::size_t nombre) {
  std::vector<resultatBalayage> liste;
  for (std::size_t i = 0; i < nombre; ++i) {
    liste.push_back({"dossiers/A/om/r" + std::to_string(i) + ".json",
                     i % 3 == 0 ? model::Echec("METHODE_INCONNUE", "méthode « x » inconnue")
                                : Reponse{.ok = true, .identifiant = std::to_string(i)}});
  }
  return liste;
}

TEST(SortieBalayage, LesOctetsSontCeuxDeLaListeEntiere) {
  const std::vector<std::vector<resultatBalayage>> listes = {
      {},
      {{"C:\\Sage\\dossiers\\A\\om\\a.json",
        Reponse{.ok = true,
                .piece = "FA00012",
                .ecritures = {{1, "E1"}, {2, "E2"}},
                .echeances = {{"2026-03-31", 120.5}, {"", 0.1}},
                .identifiant = "M1",
                .message = "écrit \"tel quel\"\n\ttab \x01",
                .dureeMs = 12}}},
      {{"a.json", model::Echec("FICHIER_INTROUVABLE", "lecture a.json: No such file")},
       {"b é.json", Reponse{.ok = false,
                            .erreurs = {{"CHAMP_REQUIS", "nom"}, {"CHAMP_REQUIS", "prenom"}},
                            .dureeMs = 3}}},
      plusieurs(500),
  };
  // The expected bytes are the same for the three block sizes; only the places where the output is
  // cut may differ.
  for (std::size_t bloc : {std::size_t{1}, std::size_t{50}, SortieBalayage::blocParDefaut}) {
    for (const std::vector<resultatBalayage>& liste : listes) {
      SCOPED_TRACE(testing::Message() << "bloc " << bloc << ", " << liste.size() << " résultats");
      Ecriture ecrite;
      SortieBalayage sortie(
          [&](std::string_view octets) {
            ecrite.octets += octets;
            ecrite.tailles.push_back(octets.size());
            return Statut();
          },
          bloc);
      ASSERT_TRUE(ecrireTout(sortie, liste));
      EXPECT_EQ(ecrite.octets, enUneFois(liste));
      // Stays 0 for the empty list, where the bound below becomes bloc + 2: with a block of 1,
      // max(1 + 0 + 1, 1 + 2) = 3 bytes, enough for "[]\n".
      std::size_t plusGrand = 0;
      for (const resultatBalayage& r : liste) {
        plusGrand = std::max(plusGrand, json::ecrire(r)->size());
      }
      // Never more held than a block and one result with its comma, or the closing "]\n".
      EXPECT_LE(*std::max_element(ecrite.tailles.begin(), ecrite.tailles.end()),
                std::max(bloc + plusGrand + 1, bloc + 2));
    }
  }
}

TEST(SortieBalayage, UnResultatQuiNeSeSerialisePasDevientUnEchecDeSonFichier) {
  std::vector<resultatBalayage> liste = plusieurs(3);
  // JSON has no form for NaN, so this result, a success until now, can no longer be written.
  liste[1].reponse.echeances = {{"2026-03-31", std::numeric_limits<double>::quiet_NaN()}};
  std::string octets;
  SortieBalayage sortie(
      [&](std::string_view o) {
        octets += o;
        return Statut();
      },
      8);
  ASSERT_TRUE(ecrireTout(sortie, liste));

  // The expected failure takes its text from the serialiser itself, so the test fixes the code
  // SERIALISATION and the kept file name but not the wording. The neighbouring results must come
  // out unchanged.
  Resultat<std::string> refus = json::ecrire(liste[1]);
  ASSERT_FALSE(refus);
  liste[1].reponse = model::Echec("SERIALISATION", refus.faute().texte());
  EXPECT_EQ(octets, enUneFois(liste));
}

// After a failed write, nothing more is written and every call gives that failure.
TEST(SortieBalayage, UneEcritureEchoueeArreteLaSortie) {
  int appels = 0;
  SortieBalayage sortie(
      [&](std::string_view) {
        ++appels;
        return Statut(Faute("disque plein"));
      },
      1);
  // With a block of one byte the first ajouter already reaches the sink, so the failure shows at
  // once. The counter staying at 1 proves that the later calls never reach it.
  const std::vector<resultatBalayage> liste = plusieurs(3);
  Statut premier = sortie.ajouter(liste[0]);
  ASSERT_FALSE(premier);
  EXPECT_EQ(premier.faute().texte(), "disque plein");
  EXPECT_FALSE(sortie.ajouter(liste[1]));
  EXPECT_FALSE(sortie.terminer());
  EXPECT_EQ(appels, 1);
}

} // namespace
} // namespace vandrake::app
