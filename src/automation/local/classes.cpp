// The class table of the process and the counted COM initialisation.
#include <algorithm>
#include <optional>

#include "automation/local/initialisation.h"

namespace vandrake::automation {
namespace {

struct Classe {
  std::string progId;
  std::string clsid;
  FabriqueLocale fabrique;
};

std::vector<Classe>& classes() {
  static std::vector<Classe> table;
  return table;
}

// Class names compare as COM compares them: ASCII letters without regard to case.
bool memeNom(std::string_view a, std::string_view b) {
  auto bas = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return bas(x) == bas(y); });
}

const Classe* trouver(std::string_view nom) {
  for (const Classe& c : classes()) {
    if (memeNom(c.progId, nom)) {
      return &c;
    }
  }
  for (const Classe& c : classes()) {
    if (memeNom(c.clsid, nom)) {
      return &c;
    }
  }
  return nullptr;
}

int initialisations = 0;
std::optional<Refus> prochainRefus;

} // namespace

void enregistrerClasse(std::string progId, std::string clsid, FabriqueLocale fabrique) {
  std::erase_if(classes(), [&](const Classe& c) { return memeNom(c.progId, progId); });
  classes().push_back({std::move(progId), std::move(clsid), std::move(fabrique)});
}

void oublierClasses() {
  classes().clear();
}

Resultat<Objet> creer(std::string_view progId) {
  const Classe* classe = trouver(progId);
  if (classe == nullptr) {
    // Not a ProgID: a well-formed class identifier names an unregistered class.
    bool identifiant = progId.size() == 38 && progId.front() == '{' && progId.back() == '}';
    return Faute(
        texteRefus({identifiant ? codes::classeNonEnregistree : codes::chaineClasseInvalide, ""}));
  }
  Issue<Objet> issue = classe->fabrique();
  if (auto* refus = std::get_if<Refus>(&issue)) {
    // As with COM, a failed creation reports its code alone.
    return Faute(texteRefus({refus->code, ""}));
  }
  return std::get<Objet>(std::move(issue));
}

Statut initialiserCom() {
  if (prochainRefus) {
    Refus refus = *std::exchange(prochainRefus, std::nullopt);
    return Faute(texteRefus(refus));
  }
  ++initialisations;
  return {};
}

void terminerCom() {
  --initialisations;
}

int initialisationsComEnCours() {
  return initialisations;
}

void refuserProchaineInitialisationCom(Refus refus) {
  prochainRefus = std::move(refus);
}

} // namespace vandrake::automation
