#include "applog/logger.h"

#include <algorithm>

#include "json/json.h"
#include "plateforme/chemins.h"
#include "texte/format.h"
#include "texte/utf8.h"

namespace vandrake::applog {

std::string nomDuLog(std::string_view cheminRequete, const plateforme::HeureLocale& h) {
  const std::string nom = plateforme::nomDe(cheminRequete);
  const std::string_view base = plateforme::sansExtension(nom);
  std::string log;
  log.reserve(base.size() + 20); // "_YYYYMMDD_HHMMSS.log": one allocation
  log += base;
  log += '_';
  texte::ajouterChiffres(
      log,
      {{h.annee, 4}, {h.mois, 2}, {h.jour, 2, '_'}, {h.heure, 2}, {h.minute, 2}, {h.seconde, 2}});
  log += ".log";
  return log;
}

namespace {

bool estControle(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A step is one line, read back unambiguously: a backslash, a control character or a line
// separator inside its text (a request value) is written escaped. Appends `texte` so to `ligne`.
void ajouterSurUneLigne(std::string& ligne, std::string_view texte) {
  for (std::size_t pos = 0; pos < texte.size();) {
    // A run of printable ASCII other than the backslash goes whole.
    const std::size_t fin = static_cast<std::size_t>(
        std::find_if(texte.begin() + static_cast<std::ptrdiff_t>(pos), texte.end(),
                     [](char c) { return c < 0x20 || c >= 0x7F || c == '\\'; }) -
        texte.begin());
    ligne.append(texte.substr(pos, fin - pos));
    if ((pos = fin) == texte.size()) {
      break;
    }
    const std::size_t debut = pos;
    char32_t c = 0;
    const bool valide = texte::decoderCaractere(texte, pos, c);
    if (c == '\\') {
      ligne += "\\\\";
    } else if (c == '\n') {
      ligne += "\\n";
    } else if (c == '\r') {
      ligne += "\\r";
    } else if (valide && estControle(c)) {
      ligne += fmt::format("\\u{:04x}", static_cast<std::uint32_t>(c));
    } else {
      ligne.append(texte.substr(debut, pos - debut));
    }
  }
}

// A log never replaces another: a name already taken gets "-2", "-3"… before ".log".
std::string nomNumerote(std::string_view nom, int numero) {
  return fmt::format("{}-{}{}", plateforme::sansExtension(nom), numero,
                     plateforme::extensionDe(nom));
}

void ajouterLigneEtape(std::string& ligne, const plateforme::HeureLocale& h,
                       std::string_view texte) {
  ligne.reserve(ligne.size() + texte.size() + 32); // the time, the text and a few escapes
  ligne += '[';
  texte::ajouterChiffres(
      ligne,
      {{h.heure, 2, ':'}, {h.minute, 2, ':'}, {h.seconde, 2, '.'}, {h.milliseconde, 3, ']'}});
  ligne += ' ';
  ajouterSurUneLigne(ligne, texte);
  ligne += '\n';
}

} // namespace

std::string ligneEtape(const plateforme::HeureLocale& h, std::string_view texte) {
  std::string ligne;
  ajouterLigneEtape(ligne, h, texte);
  return ligne;
}

Resultat<Logger> Logger::New(std::string_view cheminRequete, std::string_view dossierLogs,
                             Horloge horloge) {
  const std::string nom = nomDuLog(cheminRequete, horloge());
  bool dossierCree = false;
  for (int numero = 1;; ++numero) {
    const std::string numerote = numero == 1 ? std::string() : nomNumerote(nom, numero);
    std::string path = plateforme::joindre(dossierLogs, numero == 1 ? nom : numerote);
    auto fichier = plateforme::FichierEcriture::creerSiAbsent(path);
    if (!fichier && !dossierCree) {
      // The folder is looked at only when the log cannot be created in it.
      if (Statut s = plateforme::creerDossiers(dossierLogs); !s) {
        return s.entourer(
            fmt::format("création du dossier de logs {}", texte::guillemets(dossierLogs)));
      }
      dossierCree = true;
      fichier = plateforme::FichierEcriture::creerSiAbsent(path);
    }
    if (!fichier) {
      return fichier.entourer(fmt::format("création du log {}", texte::guillemets(path)));
    }
    if (*fichier) {
      return Logger(std::move(**fichier), std::move(path), horloge);
    }
  }
}

void Logger::ecrireEtape(std::string_view texte) {
  ligne_.clear();
  ligne_.reserve(128); // most lines of a log, the result's among them: one allocation
  ajouterLigneEtape(ligne_, horloge_(), texte);
  ecrireLigne(ligne_);
}

void Logger::ecrireLigne(std::string_view ligne) {
  if (Statut s = fichier_.ecrire(ligne); !s && !manquee_) {
    manquee_ = s.faute();
  }
}

void Logger::Resultat(const model::Reponse& reponse) {
  ligne_ = "[RESULTAT] ";
  if (Statut s = json::ecrireALaSuite(ligne_, reponse); !s) {
    Etape("erreur de sérialisation du résultat: {}", s.faute().texte());
    return;
  }
  ligne_ += '\n';
  ecrireLigne(ligne_);
}

} // namespace vandrake::applog
