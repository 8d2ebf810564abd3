// Data protection without DPAPI: crypto_secretbox under a random per-user key. A sealed block is
// the nonce followed by the authenticated cipher text.
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/protection.h"

namespace vandrake::plateforme {

namespace {

using Cle = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

Resultat<std::string> dossierCle() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg != '\0') {
    return joindre(xdg, "vandrake");
  }
  const char* maison = std::getenv("HOME");
  if (maison == nullptr || *maison == '\0') {
    return faute("clé de protection: ni XDG_CONFIG_HOME ni HOME ne sont définis");
  }
  return joindre(joindre(maison, ".config"), "vandrake");
}

Statut creerDossierPrive(const std::string& dossier) {
  if (Statut s = creerDossiers(dossierDe(dossier)); !s) {
    return s.entourer(fmt::format("création du dossier {}", dossierDe(dossier)));
  }
  if (::mkdir(dossier.c_str(), 0700) != 0 && errno != EEXIST) {
    return faute("création du dossier {}: {}", dossier, std::strerror(errno));
  }
  return {};
}

Resultat<Cle> lireCle(const std::string& chemin) {
  auto contenu = lireFichier(chemin);
  if (!contenu) {
    return contenu.entourer(fmt::format("lecture {}", chemin));
  }
  Cle cle{};
  if (contenu->size() != cle.size()) {
    return faute("clé de protection {}: taille invalide", chemin);
  }
  std::memcpy(cle.data(), contenu->data(), cle.size());
  sodium_memzero(contenu->data(), contenu->size());
  return cle;
}

// Writes a new key only where none exists, so that two first uses agree on one key.
Statut creerCle(const std::string& chemin) {
  const int descripteur = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descripteur < 0) {
    return errno == EEXIST ? Statut() : faute("création {}: {}", chemin, std::strerror(errno));
  }
  Cle cle{};
  crypto_secretbox_keygen(cle.data());
  const bool complet =
      ::write(descripteur, cle.data(), cle.size()) == static_cast<ssize_t>(cle.size());
  const int code = errno;
  sodium_memzero(cle.data(), cle.size());
  ::close(descripteur);
  if (!complet) {
    ::unlink(chemin.c_str());
    return faute("écriture {}: {}", chemin, std::strerror(code));
  }
  return {};
}

Resultat<Cle> cleUtilisateur() {
  if (sodium_init() < 0) {
    return faute("initialisation de libsodium impossible");
  }
  auto dossier = dossierCle();
  if (!dossier) {
    return dossier.faute();
  }
  if (Statut s = creerDossierPrive(*dossier); !s) {
    return s.faute();
  }
  const std::string chemin = joindre(*dossier, "cle-secrets");
  if (Statut s = creerCle(chemin); !s) {
    return s.faute();
  }
  return lireCle(chemin);
}

const unsigned char* octets(std::string_view texte) {
  return reinterpret_cast<const unsigned char*>(texte.data());
}

unsigned char* octets(std::string& texte) {
  return reinterpret_cast<unsigned char*>(texte.data());
}

} // namespace

Resultat<std::string> proteger(std::string_view clair) {
  auto cle = cleUtilisateur();
  if (!cle) {
    return cle.entourer("protection");
  }
  std::string scelle(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clair.size(), '\0');
  randombytes_buf(octets(scelle), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(octets(scelle) + crypto_secretbox_NONCEBYTES, octets(clair), clair.size(),
                        octets(scelle), cle->data());
  sodium_memzero(cle->data(), cle->size());
  return scelle;
}

Resultat<std::string> deproteger(std::string_view protege) {
  constexpr std::size_t entete = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  if (protege.size() < entete) {
    return faute("déprotection: données protégées trop courtes ({} octets)", protege.size());
  }
  auto cle = cleUtilisateur();
  if (!cle) {
    return cle.entourer("déprotection");
  }
  std::string clair(protege.size() - entete, '\0');
  const int refus = crypto_secretbox_open_easy(
      octets(clair), octets(protege) + crypto_secretbox_NONCEBYTES,
      protege.size() - crypto_secretbox_NONCEBYTES, octets(protege), cle->data());
  sodium_memzero(cle->data(), cle->size());
  if (refus != 0) {
    return faute("déprotection: données altérées ou protégées sous une autre clé");
  }
  return clair;
}

} // namespace vandrake::plateforme
