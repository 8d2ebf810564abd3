// Typed helpers through which every Sage call goes: each wraps a late-bound call, converts
// plain values to and from automation values, and words its failure in a short context.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/automation.h"
#include "json/json.h"
#include "json/valeur.h"
#include "model/reponse.h"
#include "texte/resultat.h"

namespace vandrake::sageom {

using automation::Objet;
using automation::Valeur;

// A plain value handed to Sage, converted as automation expects it: bool, 32-bit and 64-bit
// integers, double, text, a date and time (passed as "YYYY-MM-DD HH:MM:SS"), an object, null.
class Arg {
public:
  Arg(bool b);
  Arg(std::int32_t n);
  Arg(std::int64_t n);
  Arg(double x);
  Arg(std::string s);
  Arg(std::string_view s) : Arg(std::string(s)) {}
  Arg(const char* s) : Arg(std::string(s)) {}
  Arg(std::chrono::sys_seconds instant);
  template <typename Duree>
  Arg(std::chrono::sys_time<Duree> instant)
      : Arg(std::chrono::sys_seconds(std::chrono::floor<std::chrono::seconds>(instant))) {}
  Arg(Objet objet);
  Arg(std::nullptr_t);

  // A value already in automation form, shown as VariantToString shows it.
  static Arg brut(Valeur valeur);

  const Valeur& valeur() const { return valeur_; }
  // The default text form of the plain value (%v).
  const std::string& texte() const { return texte_; }

private:
  Arg(Valeur valeur, std::string texte) : valeur_(std::move(valeur)), texte_(std::move(texte)) {}

  Valeur valeur_;
  std::string texte_;
};

using Args = std::vector<Arg>;

Statut PutProp(const Objet& objet, std::string_view nom, const Arg& valeur);
// A property write with arguments (Item(i) of a collection); failure "%s = %v: %w" as well.
Statut PutProp(const Objet& objet, std::string_view nom, const Args& args, const Arg& valeur);
// Sets the object as the property, then releases it, whether the write went through or not.
Statut poserEtLiberer(const Objet& cible, std::string_view nom, Objet& objet);

// The value read as it is, for a caller that hands it on (valeurSimple) or converts it itself.
Resultat<Valeur> GetProp(const Objet& objet, std::string_view nom, const Args& args = {});
// An object, or none (an empty Objet) when the value read is not an object.
Resultat<Objet> GetPropDispatch(const Objet& objet, std::string_view nom, const Args& args = {});
Resultat<Objet> GetFactory(const Objet& application, std::string_view fabrique);
// An object; a value that is none is a failure.
Resultat<Objet> GetPropDispatchStrict(const Objet& objet, std::string_view nom,
                                      const Args& args = {});

Resultat<std::string> GetPropString(const Objet& objet, std::string_view nom,
                                    const Args& args = {});
Resultat<std::int64_t> GetPropInt(const Objet& objet, std::string_view nom, const Args& args = {});
// The value when it is a boolean, false for any other kind.
Resultat<bool> GetPropBool(const Objet& objet, std::string_view nom, const Args& args = {});
Resultat<double> GetPropFloat(const Objet& objet, std::string_view nom, const Args& args = {});

Resultat<Valeur> CallMethod(const Objet& objet, std::string_view nom, const Args& args = {});
Statut CallMethodVoid(const Objet& objet, std::string_view nom, const Args& args = {});
// An object, or none when the result is not an object.
Resultat<Objet> CallMethodDispatch(const Objet& objet, std::string_view nom, const Args& args = {});
// An object; a result that is not an object is a failure ("%s(): aucun objet renvoyé").
Resultat<Objet> CallMethodDispatchStrict(const Objet& objet, std::string_view nom,
                                         const Args& args = {});
// Create on a factory, which is released once it has made the object (strictly an object).
Resultat<Objet> creerEtLiberer(Objet& fabrique);

// The elements of a collection that are objects, through its standard enumerator (_NewEnum);
// the other elements are skipped. On a failure, what was already enumerated is released.
Resultat<std::vector<Objet>> objetsEnumeres(const Objet& collection);

// A value read from Sage as it is handed back to Sage: a number, a text, a boolean or an object
// keeps its kind, a date becomes its text "YYYY-MM-DD HH:MM:SS"; empty, null and the kinds
// without a plain form have none.
std::optional<Arg> valeurSimple(const Valeur& lue);

// Conversions of read values; they never fail.
std::string VariantToString(const Valeur& valeur);
std::int64_t VariantToInt64(const Valeur& valeur);
double VariantToFloat64(const Valeur& valeur);
// The number a value holds (integer, floating, currency or decimal kinds); any other kind is
// the failure "valeur non numérique (texte)".
Resultat<double> nombreLu(const Valeur& valeur);

// Whether the process can run, and Sage's reasons when it cannot.
struct Traitable {
  bool possible = false;
  std::vector<model::Erreur> erreurs;
};
Traitable CheckCanProcess(const Objet& process);
// The response of a process that cannot run (Sage's own reasons), or nothing when it can: the
// shape a write sequence takes as a sub-sequence.
std::optional<model::Reponse> refusDuTraitement(const Objet& process);

// The items of the object's Errors collection, as response errors; empty when unreadable.
std::vector<model::Erreur> CollectErrors(const Objet& objet);

// Free fields take the values a request gives them: text, number, boolean or null. Lists and
// objects are refused before any call.
Statut SetInfoLibre(const Objet& objet, std::string_view nom, const json::Libre& valeur);
// Tries the value as given, then a text as a number ("," read as "."), then as a date.
Statut SetInfoLibreAuto(const Objet& objet, std::string_view nom, const json::Libre& valeur);
// Text values set field by field, in name order; the first failure stops ("champ %q: %w").
Statut SetInfoLibresTextes(const Objet& objet, const json::TextesLibres& infoLibres);
Statut CreateInfoLibre(const Objet& fabrique, std::string_view nom, std::int32_t type,
                       std::int32_t taille);

} // namespace vandrake::sageom
