/*
 * Checks on any platform that protected text comes back byte for byte, and that input `proteger`
 * did not produce is refused with a failure.
 */
#include <gtest/gtest.h>

#include "plateforme/protection.h"

namespace vandrake::plateforme {
namespace {

TEST(Protection, AllerRetour) {
  // The explicit length 2 keeps the leading zero byte, which would otherwise end the string at
  // once.
  for (std::string_view clair :
       {std::string_view(R"({"login":"u","motDePasse":"é"})"), std::string_view("\0\xff", 2)}) {
    auto protege = proteger(clair);
    ASSERT_TRUE(protege.ok()) << protege.faute().texte();
    EXPECT_EQ(protege->find("motDePasse"), std::string::npos);
    auto retour = deproteger(*protege);
    ASSERT_TRUE(retour.ok()) << retour.faute().texte();
    EXPECT_EQ(*retour, clair);
  }
}

TEST(Protection, DonneesAltereesVidesOuQuelconquesRefusees) {
  auto protege = proteger("secret");
  ASSERT_TRUE(protege.ok());
  std::string altere = *protege;
  // Flips one bit of the last byte, so the length stays right and only the content differs.
  altere.back() ^= 1;
  for (const std::string& entree : {altere, std::string(), std::string("pas protégé du tout")}) {
    EXPECT_FALSE(deproteger(entree).ok()) << entree.size();
  }
}

} // namespace
} // namespace vandrake::plateforme
