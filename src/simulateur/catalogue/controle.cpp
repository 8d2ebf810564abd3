// The tests' handle on the stand-in, reached like any automation class so that the same tests
// drive it in process and through COM.
#include "plateforme/fichiers.h"
#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"

namespace vandrake::simulateur::especes {
namespace {

using Json = nlohmann::json;
using Arguments = std::span<const Valeur>;

std::optional<std::string> texteArgument(Arguments args, std::size_t i) {
  if (i < args.size() && args[i].type() == TypeValeur::Texte) {
    return args[i].texte();
  }
  return std::nullopt;
}

// Uses the type mismatch code instead of refusSage, so that a badly formed call can be told from a
// refusal of the command itself.
Refus argumentManquant() {
  return {automation::codes::typeIncompatible, "texte attendu"};
}

Issue<Valeur> ecrireSociete(ObjetSimule&, Arguments args) {
  auto chemin = texteArgument(args, 0);
  auto contenu = texteArgument(args, 1);
  if (!chemin || !contenu) {
    return argumentManquant();
  }
  if (auto erreur = Societe::ecrireFichier(*chemin, *contenu)) {
    return refusSage(*erreur);
  }
  return Valeur();
}

Issue<Valeur> etatSociete(ObjetSimule&, Arguments args) {
  auto chemin = texteArgument(args, 0);
  if (!chemin) {
    return argumentManquant();
  }
  // A company that is already open answers with its contents in memory, without a new opening.
  if (auto societe = Societe::enCours(*chemin)) {
    return Valeur::texte(societe->contenu().dump());
  }
  // Closed: the file and its journal, as the next opening reads them.
  auto ouverte = Societe::ouvrir(*chemin);
  if (auto* societe = std::get_if<std::shared_ptr<Societe>>(&ouverte)) {
    return Valeur::texte((*societe)->contenu().dump());
  }
  // The opening was refused, so the file is read directly: a test can still look at contents that
  // do not open as a company.
  Resultat<std::string> contenu = plateforme::lireFichier(*chemin);
  if (!contenu) {
    return refusSage(contenu.entourer("lecture " + *chemin).texte());
  }
  // Exceptions are off: text that is not JSON gives a discarded value, which dumps as
  // "<discarded>" instead of throwing out of the call.
  return Valeur::texte(Json::parse(*contenu, nullptr, false).dump());
}

Issue<Valeur> ajouterFaute(ObjetSimule&, Arguments args) {
  auto texte = texteArgument(args, 0);
  if (!texte) {
    return argumentManquant();
  }
  // Malformed JSON reaches lireRegle as a discarded value, not as an exception; the rule is added
  // only when lireRegle gives no error text.
  auto regle = lireRegle(Json::parse(*texte, nullptr, false));
  if (auto* erreur = std::get_if<std::string>(&regle)) {
    return refusSage(*erreur);
  }
  reglesDeTest().push_back(std::get<Regle>(std::move(regle)));
  return Valeur();
}

Issue<Valeur> effacerFautes(ObjetSimule&, Arguments) {
  reglesDeTest().clear();
  return Valeur();
}

// The total, or the count of one kind when it is named.
Issue<Valeur> referencesVivantesDe(ObjetSimule&, Arguments args) {
  // An argument that is not text counts as no name and gives the total; a name that matches no
  // live kind gives 0, not a refusal.
  auto nom = texteArgument(args, 0);
  std::int64_t total = 0;
  for (const auto& [espece, n] : referencesVivantes()) {
    if (!nom || memeNom(*nom, espece)) {
      total += n;
    }
  }
  return Valeur::entier(total);
}

Issue<Valeur> referencesParEspece(ObjetSimule&, Arguments) {
  // Starts as an object so that the result is "{}" when nothing is alive; a default Json would
  // dump as "null".
  Json parEspece = Json::object();
  for (const auto& [espece, n] : referencesVivantes()) {
    parEspece[espece] = n;
  }
  return Valeur::texte(parEspece.dump());
}

// Call this before the calls to be measured; AppelsComptes then reads the counts and ends the
// counting.
Issue<Valeur> compterLesAppels(ObjetSimule&, Arguments) {
  compterAppels();
  return Valeur();
}

// The counts as {"espece": {"membre": n}}; counting stops.
Issue<Valeur> lireAppelsComptes(ObjetSimule&, Arguments) {
  return Valeur::texte(Json(appelsComptes()).dump());
}

// CreerObjet(espece[, cheminSociete]): a new object, working on that company when one is named.
Issue<Valeur> creerObjet(ObjetSimule&, Arguments args) {
  auto nom = texteArgument(args, 0);
  if (!nom || trouverEspece(*nom) == nullptr) {
    return refusSage("Espèce inconnue.");
  }
  std::shared_ptr<Societe> societe;
  // Without a text path the object is created with a null company; when a path is given and its
  // opening is refused, that refusal is returned unchanged and no object is made.
  if (auto chemin = texteArgument(args, 1)) {
    auto ouverte = Societe::ouvrir(*chemin);
    if (auto* refus = std::get_if<Refus>(&ouverte)) {
      return *refus;
    }
    societe = std::get<std::shared_ptr<Societe>>(std::move(ouverte));
  }
  auto objet = nouvelObjet(*nom, std::move(societe));
  if (auto* refus = std::get_if<Refus>(&objet)) {
    return *refus;
  }
  return Valeur::objet(std::get<Objet>(std::move(objet)));
}

// DefinirDossierServeur(chemin): the folder of "server" mode; empty text: back to the variable.
Issue<Valeur> definirDossier(ObjetSimule&, Arguments args) {
  auto chemin = texteArgument(args, 0);
  if (!chemin) {
    return argumentManquant();
  }
  definirDossierServeur(*chemin);
  return Valeur();
}

} // namespace

std::vector<Espece> controle() {
  return {{.nom = "Controle",
           .membres = {
               methode("EcrireSociete", ecrireSociete),
               methode("EtatSociete", etatSociete),
               methode("AjouterFaute", ajouterFaute),
               methode("EffacerFautes", effacerFautes),
               methode("ReferencesVivantes", referencesVivantesDe),
               methode("ReferencesParEspece", referencesParEspece),
               methode("CreerObjet", creerObjet),
               methode("CompterAppels", compterLesAppels),
               methode("AppelsComptes", lireAppelsComptes),
               methode("DefinirDossierServeur", definirDossier),
           }}};
}

} // namespace vandrake::simulateur::especes
