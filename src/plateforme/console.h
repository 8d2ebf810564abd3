// The console that shows the program's texts, which are UTF-8.
#pragma once

namespace vandrake::plateforme {

// While it lives, a standard output or error that is a Windows console reads the program's
// bytes as UTF-8: the console's output code page is set to UTF-8, and the one it had is put back
// when the owner goes or the console interrupts the program (Ctrl-C, window closed). Pipes and
// files receive the same bytes either way. Nothing to do on POSIX.
class ConsoleUtf8 {
public:
  ConsoleUtf8();
  ~ConsoleUtf8();
  ConsoleUtf8(const ConsoleUtf8&) = delete;
  ConsoleUtf8& operator=(const ConsoleUtf8&) = delete;

private:
  [[maybe_unused]] unsigned int precedente_ =
      0; // the code page to put back; 0 when none was changed
};

} // namespace vandrake::plateforme
