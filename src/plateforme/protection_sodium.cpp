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
// lireCle accepts a key of exactly this many bytes, so the size published in the header must match
// the library's or the build stops.
static_assert(crypto_secretbox_KEYBYTES == tailleCleDeProtection);

Resultat<std::string> dossierCle() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A variable set to nothing counts as unset, as the XDG rules ask.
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
  // The parents get the ordinary mode of creerDossiers; only the last folder is created with 0700.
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
  // Checked before the copy, which always takes the full size of a key from the content.
  if (contenu->size() != cle.size()) {
    return faute("clé de protection {}: taille invalide", chemin);
  }
  std::memcpy(cle.data(), contenu->data(), cle.size());
  // Wipes the text the key was read into before its memory is released; the caller has to wipe the
  // key it receives.
  sodium_memzero(contenu->data(), contenu->size());
  return cle;
}

// Writes a new key, whole, to a temporary file of the same folder.
Statut ecrireCleTemporaire(std::string& temporaire) {
  // mkstemp replaces the six X in the caller's string, so that creerCle then links and removes the
  // file really created.
  const int descripteur = ::mkstemp(temporaire.data());
  if (descripteur < 0) {
    return faute("création {}: {}", temporaire, std::strerror(errno));
  }
  Cle cle{};
  crypto_secretbox_keygen(cle.data());
  // The order matters: the mode is narrowed before any key byte is written, and the bytes are
  // flushed to disk before creerCle gives them their final name. A short write counts as a
  // failure.
  const bool complet =
      ::fchmod(descripteur, 0600) == 0 &&
      ::write(descripteur, cle.data(), cle.size()) == static_cast<ssize_t>(cle.size()) &&
      ::fsync(descripteur) == 0;
  // Saved before close and unlink, which can change errno.
  const int code = errno;
  sodium_memzero(cle.data(), cle.size());
  ::close(descripteur);
  if (!complet) {
    ::unlink(temporaire.c_str());
    return faute("écriture {}: {}", temporaire, std::strerror(code));
  }
  return {};
}

// Links a whole new key into place only where none exists: the first of two first uses wins and
// the other reads its key, and a key is never seen before its bytes are all written.
Statut creerCle(const std::string& chemin) {
  // Only spares the work when a key exists; the link below is what settles a race.
  if (::access(chemin.c_str(), F_OK) == 0) {
    return {};
  }
  std::string temporaire = chemin + ".XXXXXX";
  if (Statut s = ecrireCleTemporaire(temporaire); !s) {
    return s;
  }
  // Unlike rename, link refuses to replace an existing name. Once it succeeds, removing the
  // temporary name leaves the content under the final one.
  const bool lie = ::link(temporaire.c_str(), chemin.c_str()) == 0;
  const int code = errno;
  ::unlink(temporaire.c_str());
  // EEXIST means another process placed its key first. That is a success here, and this key is
  // dropped with its temporary file.
  if (!lie && code != EEXIST) {
    return faute("création {}: {}", chemin, std::strerror(code));
  }
  return {};
}

// The user's key; created at the first protection only, so that reading credentials never
// makes one up.
Resultat<Cle> cleUtilisateur(bool creer) {
  // Can be called every time: it returns 1 when the library is already initialised, and only a
  // negative value is a failure.
  if (sodium_init() < 0) {
    return faute("initialisation de libsodium impossible");
  }
  auto dossier = dossierCle();
  if (!dossier) {
    return dossier.faute();
  }
  // Done in both cases; `creer` decides only about the key file.
  if (Statut s = creerDossierPrive(*dossier); !s) {
    return s.faute();
  }
  const std::string chemin = joindre(*dossier, "cle-secrets");
  if (!creer) {
    if (::access(chemin.c_str(), F_OK) != 0) {
      return faute("clé de protection {} absente", chemin);
    }
  } else if (Statut s = creerCle(chemin); !s) {
    return s.faute();
  }
  // Read back even just after a creation, because the key in place may be the one of another
  // process.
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
  auto cle = cleUtilisateur(true);
  if (!cle) {
    return cle.entourer("protection");
  }
  // The nonce takes 24 bytes and the authentication code 16, so a text of 10 bytes gives a block
  // of 50.
  std::string scelle(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clair.size(), '\0');
  // A nonce must not serve twice under one key, so each call draws a new one; the same text sealed
  // twice gives different blocks. It is stored unencrypted because opening needs it.
  randombytes_buf(octets(scelle), crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(octets(scelle) + crypto_secretbox_NONCEBYTES, octets(clair), clair.size(),
                        octets(scelle), cle->data());
  sodium_memzero(cle->data(), cle->size());
  return scelle;
}

Resultat<std::string> deproteger(std::string_view protege) {
  constexpr std::size_t entete = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // Without this check the unsigned subtraction below would wrap round to a huge size. A block of
  // exactly 40 bytes is valid in length and holds an empty text.
  if (protege.size() < entete) {
    return faute("déprotection: données protégées trop courtes ({} octets)", protege.size());
  }
  auto cle = cleUtilisateur(false);
  if (!cle) {
    return cle.entourer("déprotection");
  }
  std::string clair(protege.size() - entete, '\0');
  // The authentication code is verified before anything is decrypted, so altered bytes and a
  // different key give the same refusal.
  const int refus = crypto_secretbox_open_easy(
      octets(clair), octets(protege) + crypto_secretbox_NONCEBYTES,
      protege.size() - crypto_secretbox_NONCEBYTES, octets(protege), cle->data());
  // Wiped before the result is examined, so that both outcomes are covered.
  sodium_memzero(cle->data(), cle->size());
  if (refus != 0) {
    return faute("déprotection: données altérées ou protégées sous une autre clé");
  }
  return clair;
}

bool estCleDeProtection(std::string_view chemin) {
  auto dossier = dossierCle();
  if (!dossier) {
    return false;
  }
  const std::string cle = joindre(*dossier, "cle-secrets");
  const std::string fichier(chemin);
  struct stat deLaCle {};
  struct stat duFichier {};
  // Both stats follow links, and device and inode together identify a file, so a symbolic or hard
  // link to the key is recognised. If either file is absent the answer is false, and nothing is
  // created.
  return ::stat(cle.c_str(), &deLaCle) == 0 && ::stat(fichier.c_str(), &duFichier) == 0 &&
         deLaCle.st_dev == duFichier.st_dev && deLaCle.st_ino == duFichier.st_ino;
}

} // namespace vandrake::plateforme
