// GoogleTest's watch of the main thread runs before any test: a trace or a failure of a test
// starts no thread, which the test's process could end before it has started (under Wine the
// process then dies of SIGSEGV).
#include <windows.h>

#include <gtest/gtest.h>
#include <tlhelp32.h>

namespace vandrake::plateforme {
namespace {

int filsDuProcessus() {
  HANDLE instantane = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (instantane == INVALID_HANDLE_VALUE) {
    return -1;
  }
  int n = 0;
  THREADENTRY32 fil{};
  fil.dwSize = sizeof fil;
  for (BOOL suite = Thread32First(instantane, &fil); suite;
       suite = Thread32Next(instantane, &fil)) {
    n += fil.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
  }
  CloseHandle(instantane);
  return n;
}

TEST(CadreDEssai, UneTraceNeDemarreAucunFil) {
  const int avant = filsDuProcessus();
  ASSERT_GT(avant, 0);
  SCOPED_TRACE("trace");
  EXPECT_EQ(filsDuProcessus(), avant);
}

} // namespace
} // namespace vandrake::plateforme
