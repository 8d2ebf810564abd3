// The accounting and commercial applications: company target, login, Open and Close.
#include <chrono>
#include <thread>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/entiers.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"

namespace vandrake::simulateur::especes {
namespace {

// A field that holds anything but text reads as empty, so callers have a single case to test for
// "not given".
std::string texteDe(const ObjetSimule& o, std::string_view champ) {
  Valeur v = o.champ(champ);
  return v.type() == TypeValeur::Texte ? v.texte() : std::string();
}

// The company file: the path written to Name, or <folder>/<server>/<database>.json.
Issue<std::string> cheminSociete(const ObjetSimule& application) {
  // Name wins: once it is set, server and database are not looked at. Otherwise both are needed,
  // and folder "/d", server "S" and database "B" give "/d/S/B.json".
  if (std::string nom = texteDe(application, "Name"); !nom.empty()) {
    return nom;
  }
  std::string serveur = texteDe(application, "CompanyServer");
  std::string base = texteDe(application, "CompanyDatabaseName");
  if (serveur.empty() || base.empty()) {
    return refusSage("Aucune base n'est indiquée.");
  }
  std::string dossier = dossierServeur();
  if (dossier.empty()) {
    return refusSage("Connexion au serveur " + serveur + " impossible.");
  }
  return dossier + "/" + serveur + "/" + base + ".json";
}

// The commercial application needs a linked accounting application that already has its company,
// so the accounting one must be opened first. This is checked at Open only; closing the accounting
// application later does not close the commercial one.
std::optional<Refus> verifierLiaison(const ObjetSimule& commercial) {
  Valeur lien = commercial.champ("CptaApplication");
  ObjetSimule* compta = lien.estObjet() ? ObjetSimule::de(lien.objet()) : nullptr;
  if (compta == nullptr || !compta->societe) {
    return refusSage("L'application comptable n'est pas ouverte.");
  }
  return std::nullopt;
}

// Refusals come in a fixed order: already open, accounting link, path, company file, then login. A
// caller with several mistakes gets the first of these.
Issue<Valeur> ouvrir(ObjetSimule& application, bool commercial) {
  if (application.societe) {
    return refusSage("La base est déjà ouverte.");
  }
  if (commercial) {
    if (auto refus = verifierLiaison(application)) {
      return *refus;
    }
  }
  auto chemin = cheminSociete(application);
  if (auto* refus = std::get_if<Refus>(&chemin)) {
    return *refus;
  }
  auto societe = Societe::ouvrir(std::get<std::string>(chemin));
  if (auto* refus = std::get_if<Refus>(&societe)) {
    return *refus;
  }
  std::string utilisateur, motDePasse;
  // Without a Loggable link both texts stay empty, and accepte decides whether the company takes
  // such a login.
  if (auto it = application.liens.find("Loggable"); it != application.liens.end()) {
    utilisateur = texteDe(*ObjetSimule::de(it->second), "UserName");
    motDePasse = texteDe(*ObjetSimule::de(it->second), "UserPwd");
  }
  auto& ouverte = std::get<std::shared_ptr<Societe>>(societe);
  // A real company takes seconds to open: "options.latenceOuverture" (ms) plays that.
  const nlohmann::json options = ouverte->donnees().value("options", nlohmann::json::object());
  // A missing, zero or negative delay means no wait. The wait comes before the login check, so a
  // refused login takes as long as an accepted one.
  if (const int latence = entier(options, "latenceOuverture", 0).value_or(0); latence > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(latence));
  }
  if (!ouverte->accepte(utilisateur, motDePasse)) {
    return refusSage("Nom d'utilisateur ou mot de passe incorrect.");
  }
  // Set last, after every check: IsOpen depends on this pointer, so a refused Open leaves the
  // application closed and free to try again.
  application.societe = ouverte;
  return Valeur();
}

// Both applications share these members; the flag, copied into the Open method, only adds the
// check of the accounting link.
std::vector<Membre> membresApplication(bool commercial) {
  return {
      sousObjet("Loggable", "Loggable"),
      lecture(
          "IsOpen",
          [](ObjetSimule& o) -> Issue<Valeur> { return Valeur::booleen(o.societe != nullptr); }),
      methode("Open", [commercial](ObjetSimule& o, auto) { return ouvrir(o, commercial); }),
      methode("Close",
              [](ObjetSimule& o, auto) -> Issue<Valeur> {
                // Drops this application's share of the company; another holder keeps its own.
                // Closing twice is no error, and Open is accepted again afterwards.
                o.societe.reset();
                return Valeur();
              }),
  };
}

// Both applications get these fields. CompanyName plays no part in finding the file.
std::vector<Champ> cible() {
  return {{"Name", TypeValeur::Texte},
          {"CompanyServer", TypeValeur::Texte},
          {"CompanyDatabaseName", TypeValeur::Texte},
          {"CompanyName", TypeValeur::Texte}};
}

} // namespace

std::vector<Espece> applications() {
  Espece compta{
      .nom = "ApplicationCompta", .champs = cible(), .membres = membresApplication(false)};
  Espece commercial{
      .nom = "ApplicationCial", .champs = cible(), .membres = membresApplication(true)};
  // Added to the commercial application alone, since verifierLiaison reads it only when that one
  // opens.
  commercial.champs.push_back({"CptaApplication", TypeValeur::Dispatch});
  return {std::move(compta), std::move(commercial)};
}

} // namespace vandrake::simulateur::especes
