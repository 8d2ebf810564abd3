/*
 * Exercises the UTF-8 helpers on valid, malformed and cut texts. The malformed table is run
 * through both utf8Valide and the UTF-16 round trip, which must agree on how many U+FFFD come out.
 */
#include <gtest/gtest.h>

#include "texte/utf8.h"

namespace vandrake::texte {
namespace {

TEST(Utf8, AllerRetourUtf16) {
  const std::string_view textes[] = {
      "", "abc", "été", "\xE2\x82\xAC", "\xF0\x9F\x98\x80 ok", "\xEF\xBF\xBD"};
  for (std::string_view t : textes) {
    EXPECT_EQ(depuisUtf16(versUtf16(t)), t);
  }
  // Outside the BMP a character takes two UTF-16 units, a surrogate pair.
  EXPECT_EQ(versUtf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(versUtf16("é"), u"é");
}

TEST(Utf8, SequencesInvalidesRemplacees) {
  // The replacement goes byte by byte, not sequence by sequence: C0 AF gives two U+FFFD, and the
  // three bytes of an encoded surrogate give three.
  const std::pair<std::string_view, std::string_view> cas[] = {
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                                 // truncated
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // > U+10FFFF
  };
  for (const auto& [entree, attendu] : cas) {
    EXPECT_EQ(utf8Valide(entree), attendu);
    EXPECT_EQ(depuisUtf16(versUtf16(entree)), attendu);
  }
  EXPECT_EQ(depuisUtf16(u"a\xD800"
                        "b\xDC00"),
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
  // Three letters plus one invalid byte make 4, although the text holds six bytes.
  EXPECT_EQ(nombreCaracteres("été\xFF"), 4u);
}

TEST(Utf8, CoupeSurDesCaracteresEntiers) {
  const std::string trenteQuatre(34, 'a');
  EXPECT_EQ(couperOctets(trenteQuatre + "é", 35), trenteQuatre); // é would end at byte 36
  EXPECT_EQ(couperOctets(trenteQuatre + "é", 36), trenteQuatre + "é");
  // The 33 letters and the two bytes of é fill the 35 exactly, so z is left out.
  EXPECT_EQ(couperOctets(std::string(33, 'a') + "éz", 35), std::string(33, 'a') + "é");
  EXPECT_EQ(couperOctets("court", 35), "court");
  // A four-byte character does not fit in 3 bytes, so nothing is kept.
  EXPECT_EQ(couperOctets("\xF0\x9F\x98\x80", 3), "");
}

TEST(Utf8, RognerLesEspacesUnicode) {
  EXPECT_EQ(rogner(" \t\n abc \r\n"), "abc");
  EXPECT_EQ(rogner("\xC2\xA0"
                   "a b\xE3\x80\x80"),
            "a b"); // no-break and ideographic spaces
  EXPECT_EQ(rogner("\xE2\x80\x8B"
                   "a"),
            "\xE2\x80\x8B"
            "a"); // zero width space is not white space
  EXPECT_EQ(rogner("  "), "");
  // The space goes, but the invalid byte is not white space and stops the trimming.
  EXPECT_EQ(rogner("\xFF "), "\xFF");
}

} // namespace
} // namespace vandrake::texte
