// The worker line protocol: any stream of lines, read in chunks of any size, through the worker
// loop with a stand-in company. Every answer is one marked line holding one JSON object.
// Lines naming a file outside the fuzzing folder are turned into an invalid line first, so that
// nothing outside it is ever moved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unistd.h>

#include "app/pipeline.h"
#include "app/travailleur.h"
#include "json/json.h"
#include "model/travailleur.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "secrets/secrets.h"

namespace {

using namespace vandrake;
namespace fs = std::filesystem;

constexpr std::string_view societe =
    R"({"utilisateurs":[{"nom":"Administrateur","motDePasse":"Mdp-Fuzz"}]})";
constexpr std::string_view collaborateur =
    R"({"methode":"compta.collaborateur.create",)"
    R"("data":{"matricule":"M1","nom":"Durand","prenom":"Marie"}})";

const std::string& dossier() {
  static const std::string d = "/tmp/vandrake-fuzz-travailleur-" + std::to_string(::getpid());
  return d;
}

void preparer() {
  static const bool fait = [] {
    // After the folder's name exists, so that it is destroyed after this runs.
    (void)dossier();
    std::atexit([] {
      std::error_code ignoree;
      fs::remove_all(dossier(), ignoree);
    });
    ::setenv("XDG_CONFIG_HOME", (dossier() + "/configuration").c_str(), 1);
    fs::create_directories(dossier() + "/dossiers/A/om");
    fs::create_directories(dossier() + "/dossiers/A/chat");
    if (!secrets::Enregistrer(dossier() + "/dossiers/A/chat/secrets.dat",
                              {"Administrateur", "Mdp-Fuzz"})) {
      std::abort();
    }
    return true;
  }();
  (void)fait;
  for (const char* nom : {"logs", "archives", "archives_erreurs", "logs_erreurs"}) {
    std::error_code ignoree;
    fs::remove_all(fs::path(dossier()) / "dossiers/A/om" / nom, ignoree);
    fs::remove_all(app::presDuProgramme(nom), ignoree);
  }
  const std::string om = dossier() + "/dossiers/A/om/";
  (void)plateforme::ecrireFichier(om + "A.mae", societe);
  (void)plateforme::ecrireFichier(om + "a.json", collaborateur);
  (void)plateforme::ecrireFichier(om + "b.json", "{}");
}

// The line as the worker will read it, or an invalid one when it names a file elsewhere.
std::string garder(std::string ligne) {
  std::string_view texte = ligne;
  if (texte.ends_with('\r')) {
    texte.remove_suffix(1);
  }
  model::demandeTravailleur demande;
  if (!json::lire(texte, demande) || demande.fichier.empty()) {
    return ligne;
  }
  const std::string absolu = plateforme::absolu(demande.fichier);
  return absolu.starts_with(dossier() + "/") ? ligne : std::string("hors du dossier");
}

// Relative request paths are taken from the fuzzing folder while an input runs; libFuzzer's own
// relative paths keep their meaning between inputs.
class DansLeDossier {
public:
  DansLeDossier() : ici_(fs::current_path()) { fs::current_path(dossier()); }
  ~DansLeDossier() { fs::current_path(ici_); }
  DansLeDossier(const DansLeDossier&) = delete;
  DansLeDossier& operator=(const DansLeDossier&) = delete;

private:
  fs::path ici_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  if (taille == 0) {
    return 0;
  }
  preparer();
  const DansLeDossier dans;
  // The first byte sets the size of the chunks the input is read in.
  const std::size_t morceau = 1 + octets[0];
  const std::string_view brut(reinterpret_cast<const char*>(octets) + 1, taille - 1);
  std::string entree;
  for (std::size_t debut = 0; debut <= brut.size();) {
    const std::size_t fin = std::min(brut.find('\n', debut), brut.size());
    entree += garder(std::string(brut.substr(debut, fin - debut)));
    if (fin < brut.size()) {
      entree += '\n';
    }
    debut = fin + 1;
  }
  std::size_t lu = 0;
  auto source = [&](char* tampon, std::size_t place) {
    const std::size_t n = std::min({place, morceau, entree.size() - lu});
    entree.copy(tampon, n, lu);
    lu += n;
    return n;
  };
  std::size_t lignes = 0;
  auto sortie = [&](std::string_view ligne) -> Statut {
    const std::string_view marque = app::marqueur;
    if (!ligne.starts_with(marque) || !ligne.ends_with('\n') ||
        ligne.find('\n') != ligne.size() - 1) {
      std::abort();
    }
    const nlohmann::json reponse = nlohmann::json::parse(
        ligne.substr(marque.size(), ligne.size() - marque.size() - 1), nullptr, false);
    if (!reponse.is_object()) {
      std::abort();
    }
    ++lignes;
    return {};
  };
  if (!app::servirTravailleur(source, sortie) || lignes == 0) {
    std::abort();
  }
  return 0;
}
