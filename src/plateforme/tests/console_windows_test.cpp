// The console's output code page when standard output and error are not a console (the tests'
// case); a real console is tried by scripts/essai-console.py.
#include <windows.h>

#include <gtest/gtest.h>

#include "plateforme/console.h"

namespace vandrake::plateforme {
namespace {

// Standard output and error are pipes or files: the console, if any, is not touched.
TEST(ConsoleWindows, SansConsoleSurLesFluxRienNeChange) {
  const HANDLE sortie = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE erreur = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(sortie, &mode) || GetConsoleMode(erreur, &mode)) {
    GTEST_SKIP() << "flux standard sur une console";
  }
  const UINT avant = GetConsoleOutputCP();
  {
    const ConsoleUtf8 utf8;
    EXPECT_EQ(GetConsoleOutputCP(), avant);
  }
  EXPECT_EQ(GetConsoleOutputCP(), avant);
}

} // namespace
} // namespace vandrake::plateforme
