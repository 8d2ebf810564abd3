// Free fields: a value written through the object's InfoLibre collection, and the factory's
// declaration of a new field.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <optional>

#include "sageom/helpers.h"
#include "texte/date.h"
#include "texte/format.h"
#include "texte/utf8.h"

namespace vandrake::sageom {
namespace {

using Sorte = json::Valeur::Sorte;

// The plain value of a request's free field; lists and objects have none.
std::optional<Arg> argumentDe(const json::Libre& valeur) {
  // Numbers are always passed as double, so 3 is sent as 3.0. A null is a value to write, unlike a
  // list or an object, which give no argument.
  switch (valeur.sorte) {
  case Sorte::nul:
    return Arg(nullptr);
  case Sorte::booleen:
    return Arg(valeur.booleen);
  case Sorte::nombre:
    return Arg(valeur.flottant());
  case Sorte::texte:
    return Arg(valeur.texte);
  case Sorte::liste:
  case Sorte::objet:
    break;
  }
  return std::nullopt;
}

Statut ecrireLibre(const Objet& objet, std::string_view nom, const Arg& valeur) {
  // Read without the strict variant so that a missing collection gets its own message, distinct
  // from a failed read.
  Resultat<Objet> libres = GetPropDispatch(objet, "InfoLibre");
  if (!libres) {
    return libres.faute(); // already "lecture InfoLibre: %w"
  }
  if (!*libres) {
    return Faute("InfoLibre indisponible (objet non persisté ?)");
  }
  // The field name is the index of the Item property, and the value is written to that entry.
  const Valeur cle[] = {Valeur::texte(std::string(nom))};
  Statut ecrit = libres->ecrire("Item", cle, valeur.valeur());
  if (!ecrit) {
    return ecrit.entourer(fmt::format("InfoLibre[{}] = {}", nom, valeur.texte()));
  }
  return {};
}

// "," read as ".", then the surrounding white space (Unicode's) removed.
std::string preparer(std::string texte) {
  // Every comma is replaced: "1,5" becomes "1.5", but "1,234,5" becomes "1.234.5", which
  // lireNombre refuses.
  std::replace(texte.begin(), texte.end(), ',', '.');
  return std::string(texte::rogner(texte));
}

// The whole text as a 64-bit number: decimal, inf, infinity, nan, hexadecimal; an overflow
// is not a number.
std::optional<double> lireNombre(const std::string& texte) {
  // strtod also accepts the form "nan(...)"; refusing any parenthesis keeps it out.
  if (texte.empty() || texte.find('(') != std::string::npos) {
    return std::nullopt;
  }
  // strtod sets errno on a range error but never clears it, so an old value would be mistaken for
  // one.
  errno = 0;
  char* fin = nullptr;
  double x = std::strtod(texte.c_str(), &fin);
  // The parse must end at the end of the text, so "12 kg" is refused. ERANGE alone is not enough
  // to refuse: "1e999" overflows to infinity and is rejected, while an underflow such as "1e-999"
  // is kept.
  if (fin != texte.c_str() + texte.size() || (errno == ERANGE && std::isinf(x))) {
    return std::nullopt;
  }
  return x;
}

} // namespace

Statut SetInfoLibre(const Objet& objet, std::string_view nom, const json::Libre& valeur) {
  std::optional<Arg> argument = argumentDe(valeur);
  if (!argument) {
    // Only lists and objects have no argument, so two names cover the cases that reach this line.
    return faute("InfoLibre[{}]: valeur de type {} non prise en charge", nom,
                 valeur.sorte == Sorte::liste ? "liste" : "objet");
  }
  return ecrireLibre(objet, nom, *argument);
}

Statut SetInfoLibreAuto(const Objet& objet, std::string_view nom, const json::Libre& valeur) {
  Statut premier = SetInfoLibre(objet, nom, valeur);
  if (premier || valeur.sorte != Sorte::texte) {
    return premier;
  }
  const std::string prepare = preparer(valeur.texte);
  // A text that reads as a number is not tried as a date, even if Sage refuses the number.
  // "2024-03-05" stops strtod at the first hyphen and so goes on to the date test.
  if (std::optional<double> nombre = lireNombre(prepare)) {
    if (ecrireLibre(objet, nom, Arg(*nombre))) {
      return {};
    }
  } else if (texte::estDateCalendaire(prepare)) {
    // The date is sent as text with midnight added, for example "2024-03-05 00:00:00".
    if (ecrireLibre(objet, nom, Arg(prepare + " 00:00:00"))) {
      return {};
    }
  }
  // When the retry fails too, the first failure is answered, since it shows the value as the
  // request gave it.
  return premier;
}

Statut SetInfoLibresTextes(const Objet& objet, const json::TextesLibres& infoLibres) {
  // Fields set before a failure stay written; nothing here takes them back.
  for (const auto& [nom, valeur] : infoLibres) {
    const json::Libre texte{.sorte = Sorte::texte, .texte = valeur};
    if (Statut pose = SetInfoLibre(objet, nom, texte); !pose) {
      return pose.entourer(fmt::format("champ {}", texte::guillemets(nom)));
    }
  }
  return {};
}

Statut CreateInfoLibre(const Objet& fabrique, std::string_view nom, std::int32_t type,
                       std::int32_t taille) {
  Statut cree = CallMethodVoid(fabrique, "CreateInfoLibre", {std::string(nom), type, taille});
  if (!cree) {
    // CallMethod's own context shows no arguments, so the field name is added around it.
    return cree.entourer(fmt::format("CreateInfoLibre({})", nom));
  }
  return {};
}

} // namespace vandrake::sageom
