/*
 * Passes the program's arguments, without the program's own name, to executer and returns its
 * answer as the exit status.
 */
#include <string>
#include <vector>

#include "app/modes.h"
#include "plateforme/console.h"
#include "plateforme/systeme.h"

int main(int argc, char** argv) {
  const vandrake::plateforme::ConsoleUtf8 console;
  std::vector<std::string> arguments = vandrake::plateforme::argumentsProgramme(argc, argv);
  // Erasing the first element of an empty vector is undefined, hence the test.
  if (!arguments.empty()) {
    arguments.erase(arguments.begin());
  }
  return vandrake::app::executer(arguments);
}
