// The main of the Windows test programs. On Windows GoogleTest watches each thread that reaches a
// value of its own per thread (a trace, a failure) with a thread started there and then; under
// Wine a process that ends while one of its threads is still starting dies of SIGSEGV, as a short
// test's process could. The main thread's watch is started here, and running, before any test.
#include <windows.h>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Set by every thread of the process as it starts, before its own code runs; made before the first
// thread and kept for the process.
HANDLE filDemarre = nullptr;

void NTAPI aLArriveeDUnFil(PVOID, DWORD raison, PVOID) {
  if (raison == DLL_THREAD_ATTACH && filDemarre != nullptr) {
    SetEvent(filDemarre);
  }
}

} // namespace

extern "C" {
// Called by the loader in each new thread, once the system has made it able to run.
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK vandrakeArriveeDUnFil =
    aLArriveeDUnFil;
}

int main(int argc, char** argv) {
  filDemarre = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  testing::InitGoogleTest(&argc, argv);
  { const testing::ScopedTrace premiere(__FILE__, __LINE__, ""); }
  if (WaitForSingleObject(filDemarre, 30000) != WAIT_OBJECT_0) {
    std::fputs("la surveillance du fil principal par GoogleTest n'a pas démarré\n", stderr);
    return 1;
  }
  return RUN_ALL_TESTS();
}
