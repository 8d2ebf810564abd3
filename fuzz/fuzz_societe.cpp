// The stand-in's company-file loader: any file content opens or is refused, never worse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

#include "simulateur/societe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  using namespace vandrake::simulateur;
  static const std::string chemin = "/tmp/vandrake-fuzz-societe-" + std::to_string(::getpid());
  Societe::ecrireFichier(chemin, std::string(reinterpret_cast<const char*>(octets), taille));
  auto societe = Societe::ouvrir(chemin);
  (void)societe;
  return 0;
}
