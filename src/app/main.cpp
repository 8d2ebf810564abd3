#include <string>
#include <vector>

#include "app/modes.h"
#include "plateforme/systeme.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = vandrake::plateforme::argumentsProgramme(argc, argv);
  if (!arguments.empty()) {
    arguments.erase(arguments.begin());
  }
  return vandrake::app::executer(arguments);
}
