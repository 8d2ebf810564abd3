// The console's output code page, UTF-8 while the program runs.
#include <windows.h>

#include <atomic>

#include "plateforme/console.h"

namespace vandrake::plateforme {
namespace {

// The code page the interruption handler puts back; 0 once it is back. The handler runs on a
// thread of its own, and the process ends after it without running the owner's destructor.
std::atomic<UINT> pageARetablir{0};

void retablir() {
  if (const UINT page = pageARetablir.exchange(0); page != 0) {
    SetConsoleOutputCP(page);
  }
}

BOOL WINAPI aLInterruption(DWORD) {
  retablir();
  return FALSE; // the default handler then ends the process
}

bool estConsole(DWORD standard) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standard), &mode) != 0;
}

} // namespace

ConsoleUtf8::ConsoleUtf8() {
  if (!estConsole(STD_OUTPUT_HANDLE) && !estConsole(STD_ERROR_HANDLE)) {
    return;
  }
  const UINT page = GetConsoleOutputCP();
  if (page == 0 || page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) {
    return;
  }
  precedente_ = page;
  pageARetablir = page;
  SetConsoleCtrlHandler(aLInterruption, TRUE);
}

ConsoleUtf8::~ConsoleUtf8() {
  if (precedente_ != 0) {
    SetConsoleCtrlHandler(aLInterruption, FALSE);
    retablir();
  }
}

} // namespace vandrake::plateforme
