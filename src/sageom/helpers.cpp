// Property reads and writes and method calls, each with its failure text.
#include "sageom/helpers.h"

#include <fmt/format.h>

namespace vandrake::sageom {
namespace {

// Copies the automation form of the arguments in their order; the display text stays in Arg, for
// failure messages.
std::vector<Valeur> valeurs(const Args& args) {
  std::vector<Valeur> v;
  v.reserve(args.size());
  for (const Arg& a : args) {
    v.push_back(a.valeur());
  }
  return v;
}

// The typed property reads all come through here, so their failures share the same "lecture <nom>"
// context.
Resultat<Valeur> lire(const Objet& objet, std::string_view nom, const Args& args) {
  Resultat<Valeur> lu = objet.lire(nom, valeurs(args));
  if (!lu) {
    return lu.entourer(fmt::format("lecture {}", nom));
  }
  return lu;
}

// Turns a non-object into an empty Objet instead of a failure. The strict variants rely on this:
// they test for the empty object and word their own failure.
Objet objetDe(Valeur&& v) {
  return v.estObjet() ? v.objet() : Objet();
}

// The read value converted; the failure as `lire` words it.
template <typename T, typename Conversion>
Resultat<T> lireConverti(const Objet& objet, std::string_view nom, const Args& args,
                         Conversion convertir) {
  // Kept as a local that is not const, so that the object conversion can move out of it.
  Resultat<Valeur> lu = lire(objet, nom, args);
  if (!lu) {
    return lu.faute();
  }
  return convertir(*lu);
}

} // namespace

Statut PutProp(const Objet& objet, std::string_view nom, const Arg& valeur) {
  return PutProp(objet, nom, {}, valeur);
}

Statut PutProp(const Objet& objet, std::string_view nom, const Args& args, const Arg& valeur) {
  Statut ecrit = objet.ecrire(nom, valeurs(args), valeur.valeur());
  if (!ecrit) {
    // The display text of the value goes into the message, as in "DO_Ref = ABC".
    return ecrit.entourer(fmt::format("{} = {}", nom, valeur.texte()));
  }
  return {};
}

Statut poserEtLiberer(const Objet& cible, std::string_view nom, Objet& objet) {
  // The local takes the object over from the caller and lives until the return, so the release
  // comes after the write, on success and on failure alike. The caller must not use its object
  // afterwards.
  const Objet libere = std::move(objet);
  return PutProp(cible, nom, libere);
}

Resultat<Valeur> GetProp(const Objet& objet, std::string_view nom, const Args& args) {
  return lire(objet, nom, args);
}

Resultat<Objet> GetPropDispatch(const Objet& objet, std::string_view nom, const Args& args) {
  return lireConverti<Objet>(objet, nom, args, [](Valeur& v) { return objetDe(std::move(v)); });
}

Resultat<Objet> GetFactory(const Objet& application, std::string_view fabrique) {
  return GetPropDispatch(application, fabrique);
}

Resultat<Objet> GetPropDispatchStrict(const Objet& objet, std::string_view nom, const Args& args) {
  Resultat<Objet> lu = GetPropDispatch(objet, nom, args);
  // Only a successful read without an object is reworded; a failed read keeps its own cause.
  if (lu && !*lu) {
    return faute("propriété {} lisible mais vide", nom);
  }
  return lu;
}

Resultat<std::string> GetPropString(const Objet& objet, std::string_view nom, const Args& args) {
  return lireConverti<std::string>(objet, nom, args, VariantToString);
}

Resultat<std::int64_t> GetPropInt(const Objet& objet, std::string_view nom, const Args& args) {
  return lireConverti<std::int64_t>(objet, nom, args, VariantToInt64);
}

Resultat<bool> GetPropBool(const Objet& objet, std::string_view nom, const Args& args) {
  // Integers count as well as booleans: 1 and -1 read as true, 0 as false. The kind is tested
  // before each accessor is called, and a value of another kind reads as false without failing.
  return lireConverti<bool>(objet, nom, args, [](const Valeur& v) {
    if (v.estEntierSigne()) {
      return v.entier() != 0;
    }
    if (v.estNonSigne()) {
      return v.nonSigne() != 0;
    }
    return v.type() == automation::TypeValeur::Booleen && v.booleen();
  });
}

Resultat<double> GetPropFloat(const Objet& objet, std::string_view nom, const Args& args) {
  return lireConverti<double>(objet, nom, args, VariantToFloat64);
}

Resultat<Valeur> CallMethod(const Objet& objet, std::string_view nom, const Args& args) {
  Resultat<Valeur> r = objet.appeler(nom, valeurs(args));
  if (!r) {
    return r.entourer(fmt::format("{}()", nom));
  }
  return r;
}

Statut CallMethodVoid(const Objet& objet, std::string_view nom, const Args& args) {
  // The value the method returns is dropped; only the failure matters to the caller.
  Resultat<Valeur> r = CallMethod(objet, nom, args);
  if (!r) {
    return r.faute();
  }
  return {};
}

Resultat<Objet> CallMethodDispatch(const Objet& objet, std::string_view nom, const Args& args) {
  Resultat<Valeur> r = CallMethod(objet, nom, args);
  if (!r) {
    return r.faute();
  }
  return objetDe(std::move(*r));
}

Resultat<Objet> CallMethodDispatchStrict(const Objet& objet, std::string_view nom,
                                         const Args& args) {
  Resultat<Objet> r = CallMethodDispatch(objet, nom, args);
  // Separates a call that failed, whose cause is kept, from one that succeeded without returning
  // an object.
  if (r && !*r) {
    return faute("{}(): aucun objet renvoyé", nom);
  }
  return r;
}

Resultat<std::vector<Objet>> objetsEnumeres(const Objet& collection) {
  Resultat<std::vector<Valeur>> elements = collection.enumerer();
  if (!elements) {
    return elements.faute();
  }
  std::vector<Objet> objets;
  for (Valeur& element : *elements) {
    // A value of object kind can still hold no object, hence both tests. The result may be shorter
    // than the collection, so its indexes are not the collection's.
    if (element.estObjet() && element.objet()) {
      objets.push_back(element.objet());
    }
  }
  return objets;
}

Resultat<Objet> creerEtLiberer(Objet& fabrique) {
  // The factory is taken from the caller and released on return even when Create fails, so another
  // object needs the factory to be read again.
  const Objet liberee = std::move(fabrique);
  return CallMethodDispatchStrict(liberee, "Create");
}

} // namespace vandrake::sageom
