/*
 * Reads fault rules from JSON and decides, call by call, which one applies. lireRegle turns a JSON
 * object into a Regle or an error text; appliquer then matches a kind and member against the test
 * rules and the company's rules. Each Regle carries its own count of matched calls, so asking
 * appliquer about a call changes later answers. The test rules and the call tally are static,
 * shared by the whole process; the tally grows only between compterAppels and appelsComptes.
 */
#include "simulateur/fautes.h"

#include <limits>

#include "simulateur/definitions.h"
#include "simulateur/entiers.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;

std::variant<automation::Valeur, std::string> lireReponse(const Json& json) {
  if (!json.is_object() || !json.contains("type") || !json["type"].is_string()) {
    return std::string("reponse: objet {\"type\", \"valeur\"} attendu");
  }
  auto type = typeNomme(json["type"].get<std::string>());
  if (!type) {
    return "reponse: type inconnu " + json["type"].dump();
  }
  // Vide and Null return before "valeur" is read, so a rule of these types may omit it.
  if (*type == TypeValeur::Vide) {
    return automation::Valeur();
  }
  if (*type == TypeValeur::Null) {
    return automation::Valeur::null();
  }
  return depuisJson(json.value("valeur", Json()), *type);
}

// A code of 32 bits, signed or as the unsigned bit pattern of an HRESULT (0x80004005).
std::optional<std::int32_t> codeDe(const Json& objet, std::int32_t defaut) {
  const auto code = entier<std::int64_t>(objet, "code", defaut);
  if (!code || *code < std::numeric_limits<std::int32_t>::min() ||
      *code > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  // Going through the unsigned type keeps the 32 bits: 2147500037 (0x80004005) and -2147467259
  // both give -2147467259.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(*code));
}

bool concerne(const Regle& r, std::string_view espece, std::string_view membre) {
  return memeNom(r.espece, espece) && memeNom(r.membre, membre);
}

// Counts the call; true when it falls inside the rule's window.
bool compter(Regle& r) {
  // Calls outside the window count too. With apres = 2 and pendant = 3, calls 3, 4 and 5 are hit
  // and call 6 passes again.
  ++r.vus;
  return r.vus > r.apres && (r.pendant == 0 || r.vus <= r.apres + r.pendant);
}

struct Comptage {
  bool actif = false;
  AppelsComptes appels;
};

Comptage& comptage() {
  static Comptage c;
  return c;
}

} // namespace

void compterAppels() {
  comptage() = {.actif = true, .appels = {}};
}

AppelsComptes appelsComptes() {
  Comptage& c = comptage();
  c.actif = false;
  // The moved-from map is not reused as it stands: compterAppels assigns a fresh one before
  // counting resumes.
  return std::move(c.appels);
}

std::variant<Regle, std::string> lireRegle(const Json& json) {
  try {
    Regle r;
    r.espece = json.at("espece").get<std::string>();
    r.membre = json.at("membre").get<std::string>();
    const auto apres = entier(json, "apres", 0);
    const auto pendant = entier(json, "pendant", 0);
    if (!apres || !pendant) {
      return std::string("règle illisible: \"apres\" et \"pendant\" sont des entiers");
    }
    r.apres = *apres;
    r.pendant = *pendant;
    // The first key present wins, in the order "echec", "reponse", "erreurs"; the others are then
    // ignored.
    if (json.contains("echec")) {
      r.effet = Regle::Effet::Echec;
      const auto code = codeDe(json, automation::codes::exception);
      if (!code) {
        return std::string("règle illisible: \"code\" est un entier de 32 bits");
      }
      r.echec = {*code, json["echec"].get<std::string>()};
    } else if (json.contains("reponse")) {
      r.effet = Regle::Effet::Reponse;
      auto reponse = lireReponse(json["reponse"]);
      // A string here is always an error message; a text answer is held inside a Valeur.
      if (auto* erreur = std::get_if<std::string>(&reponse)) {
        return *erreur;
      }
      r.reponse = std::get<automation::Valeur>(std::move(reponse));
    } else if (json.contains("erreurs")) {
      r.effet = Regle::Effet::Refus;
      for (const Json& e : json["erreurs"]) {
        const auto code = codeDe(e, 0);
        if (!code) {
          return std::string("règle illisible: le \"code\" d'une erreur est un entier de 32 bits");
        }
        r.erreurs.push_back({*code, e.value("texte", std::string())});
      }
    } else {
      return std::string("règle sans effet (\"echec\", \"reponse\" ou \"erreurs\")");
    }
    // A missing "espece" or a value of the wrong JSON type throws above and comes back as text
    // from the handler below.
    return r;
  } catch (const Json::exception& e) {
    return std::string("règle illisible: ") + e.what();
  }
}

std::vector<Regle>& reglesDeTest() {
  static std::vector<Regle> regles;
  return regles;
}

const Regle* appliquer(std::vector<Regle>* reglesSociete, std::string_view espece,
                       std::string_view membre) {
  if (comptage().actif && espece != especeControle) {
    ++comptage().appels[std::string(espece)][std::string(membre)];
  }
  const Regle* trouvee = nullptr;
  for (std::vector<Regle>* regles : {&reglesDeTest(), reglesSociete}) {
    if (regles == nullptr) {
      continue;
    }
    for (Regle& r : *regles) {
      // compter must stay before the trouvee test: a matching rule counts the call even when an
      // earlier rule has already won. Test rules come first, so they prevail over the company's.
      if (concerne(r, espece, membre) && compter(r) && trouvee == nullptr) {
        trouvee = &r;
      }
    }
  }
  // Points into one of the vectors, so it is valid only until that vector is modified or
  // destroyed.
  return trouvee;
}

} // namespace vandrake::simulateur
