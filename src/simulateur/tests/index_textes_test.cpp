// The stand-in's index of texts: every key found again with its value across the rehashes, no
// absent key found, and a value's reference kept while keys are added.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "simulateur/index_textes.h"

namespace vandrake::simulateur {
namespace {

// The tests fill the index with thousands of keys built here, which differ only in their number,
// and compare what it finds with the values and addresses noted while adding.
std::string cle(int i) {
  return "Existant" + std::to_string(i) + '\x1f' + "A";
}

TEST(IndexTextes, ChaqueCleSeRetrouveAvecSaValeurAuFilDesAgrandissements) {
  IndexTextes<int> index;
  std::vector<int*> valeurs;
  // Short keys, some the beginning of others; the last needs its explicit length to keep the zero
  // byte inside it.
  const std::vector<std::string> particulieres = {"", "E", "E0", std::string("a\0b", 3)};
  for (std::size_t i = 0; i < particulieres.size(); ++i) {
    // Negative values, -1 to -4, cannot be confused with those of the numbered keys.
    index[particulieres[i]] = -1 - static_cast<int>(i);
  }
  for (int i = 0; i < 5000; ++i) {
    int& v = index[cle(i)];
    EXPECT_EQ(v, 0) << i;
    v = i;
    valeurs.push_back(&v);
  }
  EXPECT_EQ(index.size(), 5000 + particulieres.size());
  for (int i = 0; i < 5000; ++i) {
    ASSERT_NE(index.trouver(cle(i)), nullptr) << i;
    // Compares addresses: growth must not have moved the value.
    EXPECT_EQ(index.trouver(cle(i)), valeurs[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(*index.trouver(cle(i)), i);
    EXPECT_EQ(index.trouver(cle(i) + "B"), nullptr) << i;
  }
  for (std::size_t i = 0; i < particulieres.size(); ++i) {
    EXPECT_EQ(*index.trouver(particulieres[i]), -1 - static_cast<int>(i));
  }
  // Finding it would mean a comparison that stops at the zero byte.
  EXPECT_EQ(index.trouver("a"), nullptr);
  index[cle(7)] += 100;
  EXPECT_EQ(*index.trouver(cle(7)), 107);
  EXPECT_EQ(index.size(), 5000 + particulieres.size());
}

TEST(IndexTextes, UnIndexVideOuReserveNeTrouveRien) {
  IndexTextes<int> vide;
  EXPECT_EQ(vide.trouver(""), nullptr);
  IndexTextes<int> reserve;
  reserve.reserve(1000);
  EXPECT_EQ(reserve.trouver("x"), nullptr);
  reserve["x"] = 1;
  // Asking for less room must not lose the key.
  reserve.reserve(10);
  EXPECT_EQ(*reserve.trouver("x"), 1);
}

} // namespace
} // namespace vandrake::simulateur
