/*
 * Runs one table of texts through estDateCalendaire, which must accept only a YYYY-MM-DD text
 * whose day exists in the Gregorian calendar.
 */
#include <gtest/gtest.h>

#include "texte/date.h"

namespace vandrake::texte {
namespace {

TEST(Date, SeulsLesJoursQuiExistent) {
  // 2000 is divisible by 400 and keeps its 29 February; 1900, divisible by 100 but not by 400, has
  // none.
  const std::pair<const char*, bool> cas[] = {
      {"2026-12-24", true},           {"2024-02-29", true},  {"2000-02-29", true},
      {"1900-02-29", false},          {"2026-02-29", false}, {"2026-04-31", false},
      {"2026-13-01", false},          {"2026-00-10", false}, {"2026-01-00", false},
      {"2026-1-05", false},           {"26-01-05", false},   {"2026/01/05", false},
      {"2026-01-05 ", false},         {"+026-01-05", false}, {"", false},
      {"2026-01-05 00:00:00", false},
  };
  for (const auto& [texte, attendu] : cas) {
    EXPECT_EQ(estDateCalendaire(texte), attendu) << texte;
  }
}

} // namespace
} // namespace vandrake::texte
