/*
 * Builds the members of the simulated objects: each builder returns Membre values whose action
 * takes the object, the way it is called and the arguments, and answers a value or a Refus.
 * Records live as JSON in the tables of the Societe that objects share. Reading copies a record
 * into a new object, changes then stay in that object, and Write converts it back, stores it and
 * saves the company. An object without a company behaves as one whose base is closed. The flag
 * persiste links these steps, deciding whether Write may replace a record and whether Remove or
 * InfoLibre has one to work on.
 */
#include "simulateur/comportements.h"

#include <algorithm>
#include <cassert>

#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"
#include "texte/utf8.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;
using automation::codes::membreAbsent;
using automation::codes::nombreArguments;
using automation::codes::typeIncompatible;

// The common answer wherever an action needs the company and the object has none.
Refus baseFermee() {
  return refusSage("La base n'est pas ouverte.");
}

// Nothing means that the count is right, so callers test the result as a failure.
std::optional<Refus> attendre(std::span<const Valeur> arguments, std::size_t nombre) {
  if (arguments.size() != nombre) {
    return Refus{nombreArguments, ""};
  }
  return std::nullopt;
}

// The fields go in the order of the record's keys, each at its end.
Json versEnregistrement(const ObjetSimule& o) {
  Json enregistrement = Json::object();
  // Works on the underlying map so that each key can be placed with a hint at the end. With sorted
  // keys each insertion is then cheap; out of order the result is the same, only slower.
  auto& champs = enregistrement.get_ref<Json::object_t&>();
  const Espece& e = o.espece();
  for (const Espece::ChampEnregistre& c : e.enregistres) {
    // The name comes from one field index and the value from another, so a key can store the value
    // of a different field. A field never written gets its type's default, which keeps the key in
    // the record.
    const Valeur* v = o.ecrite(c.valeur);
    champs.emplace_hint(champs.end(), e.champs[c.champ].nom,
                        v != nullptr ? versJson(*v)
                                     : versJson(valeurParDefaut(e.champs[c.valeur].type)));
  }
  // The key exists only when a free field is filled in; remplir reads its absence as an empty set.
  if (!o.libres.empty()) {
    Json& libres = enregistrement["infoLibres"];
    for (const auto& [nom, valeur] : o.libres) {
      libres[nom] = versJson(valeur);
    }
  }
  return enregistrement;
}

// A key that has no text form and an empty one both count as missing.
std::optional<std::string> cleDe(const ObjetSimule& o) {
  auto cle = texteCle(o.champ(o.espece().cle));
  return cle && !cle->empty() ? cle : std::nullopt;
}

// Checks go from the kind to the data: a kind without a table only becomes persistent and needs no
// company; the others need the company, then a key, then no other record in the way.
Issue<Valeur> ecrire(ObjetSimule& o) {
  const Espece& espece = o.espece();
  if (espece.table.empty()) {
    o.persiste = true;
    return Valeur();
  }
  if (!o.societe) {
    return baseFermee();
  }
  auto cle = cleDe(o);
  if (!cle) {
    return refusSage("Le champ " + espece.cle + " doit être renseigné.");
  }
  // Only a new object is stopped by an existing key. With two new objects on key "A", the first
  // Write stores and the second is refused, while the first may write again and replace its
  // record.
  if (o.societe->trouver(espece.table, espece.cle, *cle) != nullptr && !o.persiste) {
    return refusSage("L'enregistrement " + *cle + " existe déjà.");
  }
  o.societe->ranger(espece.table, espece.cle, versEnregistrement(o));
  if (auto refus = o.societe->enregistrer()) {
    return *refus;
  }
  // Set only after the save succeeded: from here Write replaces, and Remove and InfoLibre have a
  // record.
  o.persiste = true;
  return Valeur();
}

// Removes the record but leaves the object's fields alone, so the object counts as new again and
// can be written once more.
Issue<Valeur> supprimer(ObjetSimule& o) {
  const Espece& espece = o.espece();
  if (!o.persiste) {
    return refusSage("L'enregistrement n'existe pas.");
  }
  if (!espece.table.empty()) {
    if (!o.societe) {
      return baseFermee();
    }
    o.societe->retirer(espece.table, espece.cle, cleDe(o).value_or(""));
    if (auto refus = o.societe->enregistrer()) {
      return *refus;
    }
  }
  o.persiste = false;
  return Valeur();
}

// Free fields accept the values of their type; null clears them.
std::optional<Valeur> valeurLibre(const ChampLibre& champ, const Valeur& v) {
  if (v.type() == TypeValeur::Texte && champ.type == typesLibres::texte) {
    // The limit counts characters, not bytes: a size of 4 accepts "Noël", which takes 5 bytes in
    // UTF-8. A size of zero or less sets no limit.
    if (champ.taille > 0 &&
        texte::nombreCaracteres(v.texte()) > static_cast<std::size_t>(champ.taille)) {
      return std::nullopt;
    }
    return v;
  }
  // Every accepted number becomes a Flottant64, the type remplir also gives to numbers read back
  // from a record.
  if (champ.type == typesLibres::nombre &&
      (v.estEntierSigne() || v.estNonSigne() || v.estFlottant())) {
    return convertir(v, TypeValeur::Flottant64);
  }
  if (champ.type == typesLibres::date) {
    if (v.type() == TypeValeur::Date) {
      return v;
    }
    // A text is accepted for a date field if it reads as a date, and is kept as a date. One that
    // does not falls through to the refusal.
    if (v.type() == TypeValeur::Texte) {
      if (auto d = lireDate(v.texte(), true)) {
        return Valeur::date(*d);
      }
    }
  }
  return std::nullopt;
}

// The company adds the fields declared in it to those of the kind; without one, only the kind's
// own are known.
std::vector<ChampLibre> champsLibresDe(const ObjetSimule& proprietaire) {
  return proprietaire.societe ? proprietaire.societe->champsLibres(proprietaire.espece())
                              : proprietaire.espece().champsLibres;
}

// The free field named by the argument, or at its position from 1 (the kind's own fields first,
// then those the company declares).
Issue<const ChampLibre*> champLibreDe(const std::vector<ChampLibre>& champs, const Valeur& quel) {
  if (quel.estEntierSigne() || quel.estNonSigne()) {
    // Positions start at 1: with three fields, 3 gives champs[2], while 0 and 4 are refused.
    auto index = entierDe(quel);
    if (!index || *index < 1 || *index > static_cast<std::int64_t>(champs.size())) {
      return refusSage("Index hors limites.");
    }
    return &champs[static_cast<std::size_t>(*index - 1)];
  }
  if (quel.type() != TypeValeur::Texte) {
    return Refus{typeIncompatible, ""};
  }
  auto champ = std::find_if(champs.begin(), champs.end(),
                            [&](const ChampLibre& c) { return memeNom(c.nom, quel.texte()); });
  if (champ == champs.end()) {
    return refusSage("Le champ libre " + quel.texte() + " n'existe pas.");
  }
  // The pointer leads into the caller's vector, which must outlive its use.
  return &*champ;
}

// The collection holds no values itself: it finds its owner through parent and works on the
// owner's free fields. The first argument chooses the field and a write adds the value as the
// second.
Issue<Valeur> itemLibre(ObjetSimule& collection, Appel appel, std::span<const Valeur> args) {
  ObjetSimule* proprietaire = ObjetSimule::de(collection.parent);
  if (proprietaire == nullptr || args.empty()) {
    return Refus{typeIncompatible, ""};
  }
  // Kept in a local variable because champLibreDe returns a pointer into it.
  std::vector<ChampLibre> champs = champsLibresDe(*proprietaire);
  Issue<const ChampLibre*> trouve = champLibreDe(champs, args[0]);
  if (auto* refus = std::get_if<Refus>(&trouve)) {
    return *refus;
  }
  const ChampLibre* champ = std::get<const ChampLibre*>(trouve);
  if (appel == Appel::Lecture) {
    // A field that is declared but not filled in reads as an empty value, not as a refusal.
    auto it = proprietaire->libres.find(champ->nom);
    return it == proprietaire->libres.end() ? Valeur() : it->second;
  }
  if (appel != Appel::Ecriture || args.size() != 2) {
    return Refus{nombreArguments, ""};
  }
  // Erasing rather than storing null keeps the field out of the next record written.
  if (args[1].type() == TypeValeur::Null || args[1].type() == TypeValeur::Vide) {
    proprietaire->libres.erase(champ->nom);
    return Valeur();
  }
  auto valeur = valeurLibre(*champ, args[1]);
  if (!valeur) {
    return refusSage("Valeur incompatible avec le champ libre " + champ->nom + ".");
  }
  // Stored under the declared spelling, so however the caller named the field, by position or by
  // name, there is one entry. It reaches the record only at the owner's next Write.
  proprietaire->libres[champ->nom] = std::move(*valeur);
  return Valeur();
}

// Takes a name, a type and a size, and declares the field for the whole kind. It is saved at once,
// without waiting for a Write.
Issue<Valeur> declarerLibre(ObjetSimule& fabrique, const Espece& produite,
                            std::span<const Valeur> args) {
  if (auto refus = attendre(args, 3)) {
    return *refus;
  }
  auto type = entierDe(args[1]);
  auto taille = entierDe(args[2]);
  if (args[0].type() != TypeValeur::Texte || !type || !taille) {
    return Refus{typeIncompatible, ""};
  }
  if (!fabrique.societe) {
    return baseFermee();
  }
  // Covers the kind's own fields and the declared ones, since both share one list of names and
  // positions.
  for (const ChampLibre& c : fabrique.societe->champsLibres(produite)) {
    if (memeNom(c.nom, args[0].texte())) {
      return refusSage("Le champ libre " + c.nom + " existe déjà.");
    }
  }
  fabrique.societe->declarerChampLibre(produite, {args[0].texte(), static_cast<std::int32_t>(*type),
                                                  static_cast<std::int32_t>(*taille)});
  if (auto refus = fabrique.societe->enregistrer()) {
    return *refus;
  }
  return Valeur();
}

// Builds a new collection at each reading, so one already handed out does not change when
// CanProcess later clears the errors.
Objet erreursDe(const ObjetSimule& o) {
  std::vector<Valeur> items;
  for (const ErreurSage& e : o.erreurs) {
    Objet item = ObjetSimule::creer(espece("IFailInfo"));
    ObjetSimule& i = *ObjetSimule::de(item);
    (void)i.ecrireChamp("ErrorCode", Valeur::entier(e.code));
    (void)i.ecrireChamp("Text", Valeur::texte(e.texte));
    items.push_back(Valeur::objet(std::move(item)));
  }
  return nouvelleCollection(std::move(items));
}

// The records of the factory's table that it sees.
std::vector<const Json*> visibles(const ObjetSimule& f, const Fabrique& d, const Table& table) {
  // The pointers lead into the table and hold only while it is left unchanged.
  std::vector<const Json*> vus;
  for (const Json& enregistrement : table) {
    if (!d.voit || d.voit(f, enregistrement)) {
      vus.push_back(&enregistrement);
    }
  }
  return vus;
}

// Exist<suffixe> (lireObjet false) and Read<suffixe> of a factory.
Action recherche(std::shared_ptr<const Fabrique> d, Cle cle, bool lireObjet) {
  // The action owns its share of the rules and its copy of the key, so it stays valid after the
  // builder has returned.
  return [d, cle, lireObjet](ObjetSimule& f, Appel, std::span<const Valeur> args) -> Issue<Valeur> {
    if (auto refus = attendre(args, 1)) {
      return *refus;
    }
    auto valeur = texteCle(args[0]);
    if (!valeur) {
      return Refus{typeIncompatible, ""};
    }
    if (!f.societe) {
      return baseFermee();
    }
    const Espece& e = espece(d->produite);
    const Json* trouve = nullptr;
    const Table& table = f.societe->lire(e.table);
    auto voit = [&](const Json& enregistrement) { return !d->voit || d->voit(f, enregistrement); };
    // An empty key cannot go through positions, which would miss records lacking the field. The
    // whole table is scanned instead, and the first visible match wins.
    if (valeur->empty()) { // also the records without the field
      for (const Json& enregistrement : table) {
        if (texteDeCle(enregistrement.value(cle.champ, Json())).empty() && voit(enregistrement)) {
          trouve = &enregistrement;
          break;
        }
      }
    }
    // The span is empty for an empty key, so the scan above is not followed by a second search.
    // Otherwise hidden records are skipped until the first visible one.
    for (std::size_t p : valeur->empty() ? std::span<const std::size_t>()
                                         : f.societe->positions(e.table, cle.champ, *valeur)) {
      if (voit(table[p])) {
        trouve = &table[p];
        break;
      }
    }
    // An absent record is a plain false for Exist, whereas Read refuses.
    if (!lireObjet) {
      return Valeur::booleen(trouve != nullptr);
    }
    if (trouve == nullptr) {
      return refusSage("L'enregistrement " + *valeur + " n'existe pas.");
    }
    // Each Read makes a new object: two readings of one record are separate copies until one is
    // written.
    return Valeur::objet(depuisEnregistrement(e, f.societe, *trouve));
  };
}

// The behaviour of a method from one that ignores how it is called.
Action enMethode(Action action) {
  return [action = std::move(action)](ObjetSimule& o, Appel appel,
                                      std::span<const Valeur> args) -> Issue<Valeur> {
    // Called as a property, the member answers as if it did not exist.
    if (appel != Appel::Methode) {
      return Refus{membreAbsent, ""};
    }
    return action(o, appel, args);
  };
}

// A new object of the kind on the source's company; when `champ` is named, the call's one
// argument is recorded in that field.
Issue<Valeur> nouveau(const std::string& produite, const ObjetSimule& source,
                      const std::string& champ, std::span<const Valeur> args) {
  // The arguments are checked only when a field is to receive one; without a field they are
  // ignored.
  if (!champ.empty()) {
    if (auto refus = attendre(args, 1)) {
      return *refus;
    }
  }
  if (!source.societe) {
    return baseFermee();
  }
  auto objet = nouvelObjet(produite, source.societe);
  if (auto* refus = std::get_if<Refus>(&objet)) {
    return *refus;
  }
  Objet cree = std::get<Objet>(std::move(objet));
  if (!champ.empty()) {
    // If the field refuses the argument, the new object is dropped and the caller gets that
    // refusal.
    if (auto refus = ObjetSimule::de(cree)->ecrireChamp(champ, args[0])) {
      return *refus;
    }
  }
  return Valeur::objet(std::move(cree));
}

// Keeps only the key of the linked object, in an ordinary field. The object must be one of ours
// and of the expected kind, but nothing requires it to have been written yet.
Issue<Valeur> ecrireReference(ObjetSimule& o, const std::string& especeLiee,
                              const std::string& champ, std::span<const Valeur> args) {
  const ObjetSimule* lie =
      args.size() == 1 && args[0].estObjet() ? ObjetSimule::de(args[0].objet()) : nullptr;
  if (lie == nullptr || !memeNom(lie->espece().nom, especeLiee)) {
    return Refus{typeIncompatible, ""};
  }
  if (auto refus = o.ecrireChamp(champ, lie->champ(lie->espece().cle))) {
    return *refus;
  }
  return Valeur();
}

Issue<Valeur> lireReference(ObjetSimule& o, const std::string& especeLiee,
                            const std::string& champ) {
  const Valeur cle = o.champ(champ);
  // No key means no link, answered by an empty value before the company is even needed.
  if (cleVide(cle)) {
    return Valeur();
  }
  if (!o.societe) {
    return baseFermee();
  }
  const Espece& e = espece(especeLiee);
  // The link is looked up again at each reading, so a record removed in the meantime is a refusal
  // here, not an old copy.
  const Json* enregistrement = o.societe->trouver(e.table, e.cle, texteDeCle(cle));
  if (enregistrement == nullptr) {
    return refusSage("L'enregistrement " + texteDeCle(cle) + " n'existe pas.");
  }
  return Valeur::objet(depuisEnregistrement(e, o.societe, *enregistrement));
}

} // namespace

// Carries the code of an automation exception, the one whose text reaches the client as a
// description.
Refus refusSage(std::string texte) {
  return {automation::codes::exception, std::move(texte)};
}

// Writes only the fields present in the record, leaving the others as they are, and ignores a
// field's refusal. The free fields are replaced as a whole, and the object counts as persistent
// afterwards.
void remplir(ObjetSimule& o, const Json& enregistrement) {
  for (const Champ& c : o.espece().champs) {
    if (enregistrement.contains(c.nom)) {
      (void)o.ecrireChamp(c.nom, depuisJson(enregistrement[c.nom], c.type));
    }
  }
  o.libres.clear();
  const Json libres = enregistrement.value("infoLibres", Json::object());
  for (const auto& [nom, valeur] : libres.items()) {
    // The JSON form decides the type, not the declared field: 12 comes back as a Flottant64, and
    // whatever is not a number is read as text.
    TypeValeur type = valeur.is_number() ? TypeValeur::Flottant64 : TypeValeur::Texte;
    o.libres[nom] = depuisJson(valeur, type);
  }
  o.persiste = true;
}

Objet depuisEnregistrement(const Espece& espece, const std::shared_ptr<Societe>& societe,
                           const Json& enregistrement) {
  Objet objet = ObjetSimule::creer(espece, societe);
  remplir(*ObjetSimule::de(objet), enregistrement);
  return objet;
}

std::string texteDeCle(const Valeur& valeur) {
  return texteCle(valeur).value_or("");
}

// Gives a stored key the text used for comparisons: the integer 411 becomes "411". A null, a
// fraction or any other form gives an empty text, and so counts as no key.
std::string texteDeCle(const Json& j) {
  if (j.is_string()) {
    return j.get<std::string>();
  }
  return j.is_number_integer() ? std::to_string(j.get<std::int64_t>()) : std::string();
}

// A numeric reference left at 0 points to nothing, so "0" counts as empty like the empty text.
bool cleVide(const Valeur& valeur) {
  const std::string cle = texteDeCle(valeur);
  return cle.empty() || cle == "0";
}

// Wraps a function as a read-only property without arguments. A method call is answered as an
// absent member, a write or an extra argument as a wrong argument count.
Membre lecture(std::string nom, std::function<Issue<Valeur>(ObjetSimule&)> lire) {
  return {std::move(nom),
          [lire = std::move(lire)](ObjetSimule& o, Appel appel,
                                   std::span<const Valeur> args) -> Issue<Valeur> {
            if (appel == Appel::Methode) {
              return Refus{membreAbsent, ""};
            }
            if (appel == Appel::Ecriture || !args.empty()) {
              return Refus{nombreArguments, ""};
            }
            return lire(o);
          }};
}

// Leaves the argument count to the function, since only the way of calling is checked here.
Membre methode(std::string nom,
               std::function<Issue<Valeur>(ObjetSimule&, std::span<const Valeur>)> appeler) {
  return {std::move(nom),
          [appeler = std::move(appeler)](ObjetSimule& o, Appel appel,
                                         std::span<const Valeur> args) -> Issue<Valeur> {
            if (appel != Appel::Methode) {
              return Refus{membreAbsent, ""};
            }
            return appeler(o, args);
          }};
}

Issue<Objet> nouvelObjet(std::string_view nom, std::shared_ptr<Societe> societe) {
  const Espece& e = espece(nom);
  // Only a rule with the effect Echec stops the creation; another effect is ignored here. Objects
  // made from a record do not pass through this function.
  if (const Regle* regle =
          appliquer(societe ? &societe->regles() : nullptr, e.nom, membreCreation)) {
    if (regle->effet == Regle::Effet::Echec) {
      return regle->echec;
    }
  }
  return ObjetSimule::creer(e, std::move(societe));
}

Membre sousObjet(std::string nom, std::string especeLiee) {
  // The name is copied into both places: moving it into one could empty it before the other is
  // built, as arguments have no fixed order of evaluation.
  return lecture(nom, [nom, especeLiee](ObjetSimule& o) -> Issue<Valeur> {
    // Created at the first reading and kept under its name, so later readings give the same object
    // with the changes made to it.
    Objet& lien = o.liens[nom];
    if (!lien) {
      lien = ObjetSimule::creer(espece(especeLiee), o.societe);
    }
    return Valeur::objet(lien);
  });
}

std::vector<Membre> fabrique(Fabrique d) {
  // One shared, constant copy of the rules serves all the actions below and lives as long as any
  // of them.
  auto regles = std::make_shared<const Fabrique>(std::move(d));
  std::vector<Membre> membres;
  membres.push_back(methode(
      "Create", [regles](ObjetSimule& f, auto) { return nouveau(regles->produite, f, {}, {}); }));
  // With no champType this behaves as Create and ignores its arguments.
  membres.push_back(methode("CreateType", [regles](ObjetSimule& f, auto args) {
    return nouveau(regles->produite, f, regles->champType, args);
  }));
  membres.push_back(lecture("List", [regles](ObjetSimule& f) -> Issue<Valeur> {
    if (!f.societe) {
      return baseFermee();
    }
    const Espece& e = espece(regles->produite);
    std::vector<Valeur> elements;
    // The list is a copy taken now: records written later do not appear in it, and its objects are
    // separate from those of Read.
    for (const Json* enregistrement : visibles(f, *regles, f.societe->lire(e.table))) {
      elements.push_back(Valeur::objet(depuisEnregistrement(e, f.societe, *enregistrement)));
    }
    return Valeur::objet(nouvelleCollection(std::move(elements), f.societe));
  }));
  membres.push_back(methode("CreateInfoLibre", [regles](ObjetSimule& f, auto args) {
    return declarerLibre(f, espece(regles->produite), args);
  }));
  // Each key gives a pair of members: a suffix "Numero" would give ExistNumero and ReadNumero.
  for (const Cle& cle : regles->cles) {
    membres.push_back({"Exist" + cle.suffixe, enMethode(recherche(regles, cle, false))});
    membres.push_back({"Read" + cle.suffixe, enMethode(recherche(regles, cle, true))});
  }
  return membres;
}

// Leaves voit unset, so this factory sees every record of its table.
std::vector<Membre> fabrique(std::string produite, std::vector<Cle> cles, std::string champType) {
  return fabrique(Fabrique{
      .produite = std::move(produite), .cles = std::move(cles), .champType = std::move(champType)});
}

// A property that shows an object but stores a key. Assigning goes through ecrireReference, which
// checks the argument count itself; reading goes through lireReference.
Membre reference(std::string nom, std::string especeLiee, std::string champ) {
  return {std::move(nom),
          [especeLiee, champ](ObjetSimule& o, Appel appel,
                              std::span<const Valeur> args) -> Issue<Valeur> {
            if (appel == Appel::Methode) {
              return Refus{membreAbsent, ""};
            }
            if (appel == Appel::Ecriture) {
              return ecrireReference(o, especeLiee, champ, args);
            }
            if (!args.empty()) {
              return Refus{nombreArguments, ""};
            }
            return lireReference(o, especeLiee, champ);
          }};
}

// As a method, the argument can fill a field of the new object. As a property there is no
// argument, and each reading makes another object, unlike sousObjet.
Membre acces(const Acces& a, std::string produite) {
  if (a.appel == Appel::Methode) {
    return methode(a.membre, [produite, champ = a.champArgument](ObjetSimule& source, auto args) {
      return nouveau(produite, source, champ, args);
    });
  }
  auto donner = [produite](ObjetSimule& source) { return nouveau(produite, source, {}, {}); };
  return lecture(a.membre, donner);
}

std::vector<Membre> enregistrement() {
  auto ecriture = [](ObjetSimule& o, std::span<const Valeur>) { return ecrire(o); };
  return {
      methode("Write", ecriture),
      methode("WriteDefault", ecriture),
      methode("Remove", [](ObjetSimule& o, std::span<const Valeur>) { return supprimer(o); }),
      lecture("InfoLibre",
              [](ObjetSimule& o) -> Issue<Valeur> {
                // Before the first Write the property is an empty value, so a caller must write
                // the object before filling in its free fields.
                if (!o.persiste) {
                  return Valeur();
                }
                Objet libres = ObjetSimule::creer(espece("InfoLibre"), o.societe);
                // The parent is how itemLibre and Count find the owner; without it the collection
                // would have no fields.
                ObjetSimule::de(libres)->parent = automation::objetLocal(&o);
                return Valeur::objet(std::move(libres));
              }),
  };
}

std::vector<Membre> traitement(Traiter traiter) {
  return {
      lecture("CanProcess",
              [](ObjetSimule& o) -> Issue<Valeur> {
                // Starts from a clean list and always accepts, so any errors still there when
                // Process is called were put on the object after this.
                o.erreurs.clear();
                return Valeur::booleen(true);
              }),
      lecture("Errors",
              [](ObjetSimule& o) -> Issue<Valeur> { return Valeur::objet(erreursDe(o)); }),
      methode("Process",
              [traiter](ObjetSimule& o, std::span<const Valeur>) -> Issue<Valeur> {
                // Pending errors block the work before traiter runs, and the first one gives the
                // text. They stay until CanProcess is read again.
                if (!o.erreurs.empty()) {
                  return refusSage(o.erreurs.front().texte);
                }
                if (auto refus = traiter(o)) {
                  return *refus;
                }
                // Saved only once the work has succeeded; an object without a company has nothing
                // to save.
                if (o.societe) {
                  if (auto refus = o.societe->enregistrer()) {
                    return *refus;
                  }
                }
                return Valeur();
              }),
  };
}

std::vector<Membre> infoLibres() {
  return {
      {"Item", itemLibre},
      lecture("Count",
              [](ObjetSimule& o) -> Issue<Valeur> {
                // Counts the fields that exist for the owner, filled in or not, so it is also the
                // highest position Item accepts. Without an owner it is 0.
                ObjetSimule* proprietaire = ObjetSimule::de(o.parent);
                auto n = proprietaire ? champsLibresDe(*proprietaire).size() : 0;
                return Valeur::entier(static_cast<std::int64_t>(n));
              }),
  };
}

// The elements are fixed here; a collection made without a company still gives its count and
// items.
Objet nouvelleCollection(std::vector<Valeur> elements, std::shared_ptr<Societe> societe) {
  Objet objet = ObjetSimule::creer(espece("Collection"), std::move(societe));
  ObjetSimule::de(objet)->contenu = std::move(elements);
  return objet;
}

std::vector<Membre> collection() {
  return {
      lecture("Count",
              [](ObjetSimule& o) -> Issue<Valeur> {
                return Valeur::entier(static_cast<std::int64_t>(o.contenu.size()));
              }),
      {"Item",
       [](ObjetSimule& o, Appel appel, std::span<const Valeur> args) -> Issue<Valeur> {
         // Item answers both a property reading and a method call; only a write is refused.
         if (appel == Appel::Ecriture || args.size() != 1) {
           return Refus{nombreArguments, ""};
         }
         auto index = entierDe(args[0]);
         if (!index) {
           return Refus{typeIncompatible, ""};
         }
         // Positions start at 1: with two elements, 1 and 2 give contenu[0] and contenu[1], and 0
         // or 3 is refused.
         if (*index < 1 || *index > static_cast<std::int64_t>(o.contenu.size())) {
           return refusSage("Index hors limites.");
         }
         return o.contenu[static_cast<std::size_t>(*index - 1)];
       }},
  };
}

// The name must be present, which is only asserted. The reference leads into the vector, so adding
// members can invalidate it.
Action& actionNommee(std::vector<Membre>& membres, std::string_view nom) {
  auto it = std::find_if(membres.begin(), membres.end(),
                         [&](const Membre& m) { return memeNom(m.nom, nom); });
  assert(it != membres.end());
  return it->action;
}

const Action& actionNommee(const std::vector<Membre>& membres, std::string_view nom) {
  // The cast only reuses the search above: nothing is modified, and the result is constant again.
  return actionNommee(const_cast<std::vector<Membre>&>(membres), nom);
}

// Adds a search whose key is put together from several arguments, by reusing a member the factory
// already has.
Membre rechercheComposee(std::string nom, const std::vector<Membre>& fabrique,
                         std::string_view generique, CleDesArguments cle) {
  return methode(std::move(nom),
                 [rechercher = actionNommee(fabrique, generique), cle = std::move(cle)](
                     ObjetSimule& f, std::span<const Valeur> args) -> Issue<Valeur> {
                   std::optional<std::string> composee = cle(args);
                   if (!composee) {
                     return Refus{automation::codes::typeIncompatible, ""};
                   }
                   const Valeur valeur[] = {Valeur::texte(std::move(*composee))};
                   // Passed on as a method call with a single text, the only form the searches
                   // built by fabrique accept.
                   return rechercher(f, Appel::Methode, valeur);
                 });
}

} // namespace vandrake::simulateur
