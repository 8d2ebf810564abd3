// vandrake-secrets CHEMIN: reads {"login":…,"motDePasse":…} on standard input and writes it at
// CHEMIN, protected for the current user, as the program expects to find it in "secrets.dat".
// vandrake-secrets --version: the version, as the program's (a file named so: ./--version).
#include <fmt/format.h>

#include "json/json.h"
#include "model/dossiers.h"
#include "plateforme/console.h"
#include "plateforme/systeme.h"
#include "secrets/secrets.h"

namespace {

using namespace vandrake;

int echouer(std::string_view message) {
  plateforme::ecrireErreur(fmt::format("vandrake-secrets: {}\n", message));
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  const plateforme::ConsoleUtf8 console;
  plateforme::fluxStandardBinaires();
  const std::vector<std::string> arguments = plateforme::argumentsProgramme(argc, argv);
  if (arguments.size() == 2 && arguments[1] == "--version") {
    return plateforme::ecrireSortie("vandrake-secrets " VANDRAKE_VERSION
                                    " (build " VANDRAKE_BUILD_DATE ")\n")
               ? 0
               : 1;
  }
  if (arguments.size() != 2) {
    return echouer("usage: vandrake-secrets CHEMIN < identifiants.json");
  }
  model::SocieteCredentials identifiants;
  // The decoder's text may quote the input, password included: it is not shown.
  if (!json::lire(plateforme::lireToutEntree(), identifiants)) {
    return echouer("l'entrée n'est pas un objet JSON {\"login\", \"motDePasse\"}");
  }
  if (Statut s = secrets::Enregistrer(arguments[1], identifiants); !s) {
    return echouer(fmt::format("écriture de {}: {}", arguments[1], s.faute().texte()));
  }
  plateforme::ecrireErreur(fmt::format("identifiants enregistrés dans {}\n", arguments[1]));
  return 0;
}
