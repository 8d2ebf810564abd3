// The step log of one request: step lines stamped with the local time, then the result line.
// Each line reaches the file in one write, as soon as it is made.
#pragma once

#include <fmt/format.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "model/reponse.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "texte/resultat.h"

namespace vandrake::applog {

using Horloge = plateforme::HeureLocale (*)();

// "<request name without extension>_YYYYMMDD_HHMMSS.log".
std::string nomDuLog(std::string_view cheminRequete, const plateforme::HeureLocale& creation);

// "[HH:MM:SS.mmm] texte\n".
std::string ligneEtape(const plateforme::HeureLocale& heure, std::string_view texte);

class Logger {
public:
  // Creates `dossierLogs` if needed and a new log in it; when a log of that name is already
  // there, the new one takes the next free numbered name ("x_20240331_140509-2.log").
  static vandrake::Resultat<Logger> New(std::string_view cheminRequete,
                                        std::string_view dossierLogs,
                                        Horloge horloge = plateforme::heureLocale);

  // The text formatted in a buffer on the stack (a longer one grows on the heap).
  template <typename... Args> void Etape(fmt::format_string<Args...> format, Args&&... args) {
    fmt::memory_buffer texte;
    fmt::format_to(std::back_inserter(texte), format, std::forward<Args>(args)...);
    ecrireEtape(std::string_view(texte.data(), texte.size()));
  }

  // "[RESULTAT] <compact JSON>\n"; a step line instead when the response cannot be serialised.
  void Resultat(const model::Reponse& reponse);

  void Close() { fichier_.fermer(); }
  const std::string& Path() const { return path_; }

  // The first write that failed (a full disk): the log lacks that line and may lack the next.
  const std::optional<Faute>& EcritureManquee() const { return manquee_; }

private:
  Logger(plateforme::FichierEcriture fichier, std::string path, Horloge horloge)
      : fichier_(std::move(fichier)), path_(std::move(path)), horloge_(horloge) {}

  void ecrireEtape(std::string_view texte);
  void ecrireLigne(std::string_view ligne);

  plateforme::FichierEcriture fichier_;
  std::string path_;
  Horloge horloge_;
  std::string ligne_; // the line being written, its room kept from one line to the next
  std::optional<Faute> manquee_;
};

} // namespace vandrake::applog
