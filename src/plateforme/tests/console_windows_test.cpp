// The console's output code page while the program runs, under a console of the test's own.
#include <windows.h>

#include <gtest/gtest.h>

#include "plateforme/console.h"

namespace vandrake::plateforme {
namespace {

// Standard output on a console for the test's life; the handle it had put back after.
class SurUneConsole : public ::testing::Test {
protected:
  void SetUp() override {
    avant_ = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleWindow() == nullptr && !AllocConsole()) {
      GTEST_SKIP() << "pas de console ici";
    }
    console_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console_ == INVALID_HANDLE_VALUE || !GetConsoleMode(console_, &mode) ||
        !SetConsoleOutputCP(850)) {
      GTEST_SKIP() << "pas de console ici";
    }
    SetStdHandle(STD_OUTPUT_HANDLE, console_);
  }
  void TearDown() override {
    SetStdHandle(STD_OUTPUT_HANDLE, avant_);
    if (console_ != INVALID_HANDLE_VALUE) {
      CloseHandle(console_);
    }
  }

  HANDLE avant_ = nullptr;
  HANDLE console_ = INVALID_HANDLE_VALUE;
};

TEST_F(SurUneConsole, LaPageUtf8PendantLeProgrammeEtLaPrecedenteApres) {
  {
    const ConsoleUtf8 utf8;
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  }
  EXPECT_EQ(GetConsoleOutputCP(), 850u);
}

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
