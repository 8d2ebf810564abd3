/*
 * Checks both outcomes of a Resultat through a halving function: a value read with *, and a fault
 * whose text gains a "division: " prefix.
 */
#include <gtest/gtest.h>

#include "texte/resultat.h"

namespace vandrake {
namespace {

Resultat<int> moitie(int n) {
  if (n % 2 != 0) {
    return faute("{} est impair", n);
  }
  return n / 2;
}

TEST(Resultat, ValeurOuFauteEntouree) {
  auto bon = moitie(8);
  ASSERT_TRUE(bon.ok());
  EXPECT_EQ(*bon, 4);
  auto mauvais = moitie(3);
  ASSERT_FALSE(mauvais.ok());
  EXPECT_EQ(mauvais.entourer("division").texte(), "division: 3 est impair");
}

} // namespace
} // namespace vandrake
