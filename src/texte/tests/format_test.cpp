/*
 * Pins the exact text that the formatting helpers give for quoted strings, floating-point numbers,
 * cents, integers and zero-padded digits. Most tests walk a table of inputs and expected outputs;
 * the padding test takes fmt's own output as its reference. The numeric tables centre on values
 * whose binary form lies just beside the decimal one, where a careless rounding would show.
 */
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <limits>

#include "texte/format.h"

namespace vandrake::texte {
namespace {

struct Cas {
  std::string_view entree;
  std::string_view attendu;
};

TEST(Guillemets, EchappeCommeLeFormatQ) {
  const Cas cas[] = {
      {"", R"("")"},
      {"C:\\dossiers\\om", R"("C:\\dossiers\\om")"},
      {"dit \"oui\"", R"("dit \"oui\"")"},
      {"été à Noël", "\"été à Noël\""},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\0\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      {"\xC2\x85\xC2\xA0\xC2\xAD", R"("\u0085\u00a0\u00ad")"}, // controls, no-break space, Cf
      {"\xE2\x80\xA8", R"("\u2028")"},
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},      // a format character outside the BMP
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""}, // printable emoji kept
      {"a\xFF"
       "b\xC3",
       R"("a\xffb\xc3")"},                   // invalid bytes
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"}, // encoded surrogate
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},  // a real U+FFFD is printable
  };
  for (const auto& [entree, attendu] : cas) {
    EXPECT_EQ(guillemets(entree), attendu) << entree;
  }
}

TEST(FlottantV, FormeParDefaut) {
  // The notation turns to an exponent of at least two digits from 1e6 upwards and below 0.0001:
  // 999999 stays plain, 1e6 gives 1e+06. The digits are the fewest that read back to the same
  // double, hence the long form of 0.1 + 0.2.
  const std::pair<double, std::string_view> cas[] = {
      {0, "0"},
      {-0.0, "-0"},
      {100, "100"},
      {0.1, "0.1"},
      {12.5, "12.5"},
      {123456.5, "123456.5"},
      {999999, "999999"},
      {1e6, "1e+06"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {2.5e-5, "2.5e-05"},
      {1e100, "1e+100"},
      {-3.75, "-3.75"},
      {0.1 + 0.2, "0.30000000000000004"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& [valeur, attendu] : cas) {
    EXPECT_EQ(flottantV(valeur), attendu);
  }
}

TEST(DeuxDecimales, ArrondiSurLaValeurBinaire) {
  // Both 0.125 and 0.375 are exact in binary, so they are real ties and go to the even digit: 0.12
  // and 0.38. The sign survives a rounding to zero, as in -0.00.
  const std::pair<double, std::string_view> cas[] = {
      {0, "0.00"},
      {150.5, "150.50"},
      {0.125, "0.12"}, // exact binary tie, to even
      {0.375, "0.38"},
      {2.675, "2.67"}, // 2.67499999…
      {1.005, "1.00"}, // 1.00499999…
      {-0.001, "-0.00"},
      {1234567.891, "1234567.89"},
      {1e21, "1000000000000000000000.00"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& [valeur, attendu] : cas) {
    EXPECT_EQ(deuxDecimales(valeur), attendu) << valeur;
  }
}

// Cents as the two decimals read them, never through a product that rounds the other way.
TEST(Centimes, ArrondiSurLaValeurBinaire) {
  // 1e17 would be 1e19 cents, beyond the 64-bit range, so the result stops at the maximum; NaN
  // counts as 0.
  const std::pair<double, std::int64_t> cas[] = {
      {100.005, 10000}, // 100.00499…, whose product by 100 rounds to 10000.5
      {100.01, 10001},
      {10.01, 1001},
      {0.1 + 0.2, 30},
      {-2.675, -267},
      {0, 0},
      {1e17, std::numeric_limits<std::int64_t>::max()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& [valeur, attendu] : cas) {
    EXPECT_EQ(centimes(valeur), attendu) << valeur;
  }
}

TEST(Entier, Decimal) {
  EXPECT_EQ(entier(0), "0");
  EXPECT_EQ(entier(-42), "-42");
  EXPECT_EQ(entier(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(AjouterChiffres, CommeLeFormatZeroPadde) {
  // The width counts the sign, so -5 on 3 gives -05, and a value wider than its width is written
  // whole. The smallest int64_t is there because its opposite does not fit the type.
  const struct {
    std::int64_t valeur;
    std::size_t largeur;
  } cas[] = {
      {0, 2},     {7, 2},  {42, 2},  {2026, 4}, {5, 3},
      {12345, 3}, {-5, 3}, {-42, 2}, {9, 0},    {std::numeric_limits<std::int64_t>::min(), 4}};
  for (const auto& c : cas) {
    // The leading x shows that the digits are appended and that earlier content is kept.
    std::string sortie = "x";
    ajouterChiffres(sortie, {{c.valeur, c.largeur}});
    EXPECT_EQ(sortie, "x" + fmt::format("{:0{}}", c.valeur, c.largeur)) << c.valeur;
  }
  std::string date;
  // Each group writes its separator after its digits; the last one has none.
  ajouterChiffres(date, {{2026, 4, '-'}, {1, 2, '-'}, {9, 2, ' '}, {7, 2, ':'}, {5, 2}});
  EXPECT_EQ(date, "2026-01-09 07:05");
}

} // namespace
} // namespace vandrake::texte
