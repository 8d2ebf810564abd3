/*
 * Checks case folding one code point at a time, then on whole UTF-8 strings. The mapping expected
 * is one character to one character, so ß stays ß instead of becoming ss, and "straße" differs
 * from "STRASSE".
 */
#include <gtest/gtest.h>

#include "texte/casse.h"

namespace vandrake::texte {
namespace {

TEST(Casse, RepliementSimple) {
  const std::pair<char32_t, char32_t> cas[] = {
      {U'A', U'a'},
      {U'É', U'é'},
      {U'é', U'é'},
      {U'Σ', U'σ'},
      {U'ς', U'σ'},
      {U'\u212A', U'k'},
      {U'ß', U'ß'},
      {U'\u1E9E', U'ß'},
      {U'İ', U'İ'},
      {U'1', U'1'},
      {U'\U00010400', U'\U00010428'},
  };
  for (const auto& [c, attendu] : cas) {
    EXPECT_EQ(replierCaractere(c), attendu) << static_cast<std::uint32_t>(c);
  }
}

TEST(Casse, ComparaisonSansCasse) {
  EXPECT_TRUE(egauxSansCasse("METHODE", "methode"));
  EXPECT_TRUE(egauxSansCasse("ÉTÉ", "été"));
  // Both sides are folded: ΣΑΣ and σας each become σασ, since final ς also maps to σ.
  EXPECT_TRUE(egauxSansCasse("ΣΑΣ", "σας"));
  EXPECT_TRUE(egauxSansCasse("\xE2\x84\xAA"
                             "ey",
                             "KEY"));
  EXPECT_FALSE(egauxSansCasse("straße", "STRASSE"));
  EXPECT_FALSE(egauxSansCasse("e", "é"));
  EXPECT_FALSE(egauxSansCasse("chat", "chats"));
  EXPECT_FALSE(egauxSansCasse("[@", "{`")); // one bit apart, as A and a are
  // An invalid byte passes through unchanged, and the letters around it still fold.
  EXPECT_EQ(replierCasse("A\xFF"
                         "B"),
            "a\xFF"
            "b");
}

} // namespace
} // namespace vandrake::texte
