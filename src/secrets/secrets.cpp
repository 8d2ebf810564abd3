/*
 * Moves credentials between memory and a sealed file. Loading reads the bytes, unseals them and
 * decodes the JSON, and a failure names the step that stopped it; saving does the reverse.
 * ChargerRetenu puts a process-wide map, keyed by path, in front of Charger and trusts an entry
 * only while the file's print is unchanged.
 */
#include "secrets/secrets.h"

#include <map>

#include "json/json.h"
#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/journal.h"
#include "plateforme/protection.h"

namespace vandrake::secrets {

namespace {

// The decoder's own text may quote the decrypted content, so it is never passed on.
constexpr std::string_view contenuInvalide =
    "le contenu déchiffré n'est pas un objet JSON {\"login\", \"motDePasse\"}";

// The credentials are valid only for the file state described by the print beside them, so the two
// are stored and dropped together.
struct Retenus {
  plateforme::Empreinte empreinte;
  model::SocieteCredentials identifiants;
};

// The map is built at first use and lives as long as the process. std::less<> lets find take a
// string_view without building a string.
std::map<std::string, Retenus, std::less<>>& retenus() {
  static std::map<std::string, Retenus, std::less<>> fichiers;
  return fichiers;
}

} // namespace

Resultat<std::string> unprotect(std::string_view protege) {
  return plateforme::deproteger(protege);
}

Resultat<std::string> proteger(std::string_view clair) {
  return plateforme::proteger(clair);
}

Resultat<model::SocieteCredentials> Charger(std::string_view chemin) {
  auto protege = plateforme::lireFichier(chemin);
  if (!protege) {
    return protege.entourer(fmt::format("lecture {}", chemin));
  }
  auto clair = unprotect(*protege);
  if (!clair) {
    return clair.entourer(fmt::format("déchiffrement {}", chemin));
  }
  model::SocieteCredentials identifiants;
  if (!json::lire(*clair, identifiants)) {
    return faute("décodage {}: {}", chemin, contenuInvalide);
  }
  return identifiants;
}

Resultat<model::SocieteCredentials> ChargerRetenu(std::string_view chemin) {
  // Read before the print and the content: a clock read afterwards could make a file written just
  // now look old enough to keep.
  const std::uint64_t luA = plateforme::maintenantFichiers();
  // Also taken before the content. If the file changes in between, the entry holds the older
  // print, which no longer matches at the next call, and the file is read again.
  Resultat<plateforme::Empreinte> empreinte = plateforme::empreinteFichier(chemin);
  auto it = retenus().find(chemin);
  if (empreinte && it != retenus().end() && it->second.empreinte == *empreinte) {
    return it->second.identifiants;
  }
  // The stale entry goes before the reload, so a failed load leaves nothing behind; emplace would
  // also not replace an existing key.
  if (it != retenus().end()) {
    retenus().erase(it);
  }
  Resultat<model::SocieteCredentials> identifiants = Charger(chemin);
  if (identifiants && empreinte && empreinte->existe &&
      plateforme::empreinteDistincte(*empreinte, luA)) {
    retenus().emplace(std::string(chemin), Retenus{*empreinte, *identifiants});
  }
  return identifiants;
}

Statut Enregistrer(std::string_view chemin, const model::SocieteCredentials& identifiants) {
  auto texte = json::ecrire(identifiants);
  if (!texte) {
    return texte.faute();
  }
  // Encoding and sealing come before any disk access, so their failure creates no folder and
  // leaves an existing file as it was.
  auto protege = proteger(*texte);
  if (!protege) {
    return protege.faute();
  }
  const std::string dossier = plateforme::dossierDe(chemin);
  if (Statut s = plateforme::creerDossiers(dossier); !s) {
    return s.entourer(fmt::format("création du dossier {}", dossier));
  }
  return plateforme::ecrireFichierPrive(chemin, *protege);
}

} // namespace vandrake::secrets
