/*
 * Fixes the behaviour of the helpers that read, write and call automation members: how values
 * convert, which object reads may come back empty, and the exact wording of failures. The Helpers
 * tests work on an "Essai" object of the simulator, whose answers are forced by rules added to
 * controle_ before the call. The Conversions tests build Valeur objects directly and need no
 * simulator. Several tests also compare the references still alive, so objects read along the way
 * must be released before that check.
 */
#include <cmath>

#include "sageom/helpers.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::sageom {
namespace {

using automation::TypeValeur;
using Json = nlohmann::json;
using simulateur::essai::AvecSimulateur;
using namespace std::chrono;

// The second member is the value of a booleen, so it stays false for a text.
json::Libre texteLibre(std::string s) {
  return {json::Valeur::Sorte::texte, false, std::move(s)};
}
// The number travels as its literal: "1e3" reaches the helper as written, not as 1000.
json::Libre nombreLibre(std::string literal) {
  return {json::Valeur::Sorte::nombre, false, std::move(literal)};
}

// A refused call, as the automation layer words it for the stand-in's descriptions.
template <typename T> Statut statut(const Resultat<T>& r) {
  // Drops the value and keeps only the outcome, so reads of different types fit in one table of
  // Statut.
  return r ? Statut() : Statut(r.faute());
}

std::string exception(std::string_view description) {
  return simulateur::essai::texteAutomation(simulateur::essai::codes::exception, description);
}

class Helpers : public AvecSimulateur {
protected:
  void SetUp() override {
    AvecSimulateur::SetUp();
    essai_ = controle_.creerObjet("Essai");
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use essai_ without
    // checking it.
    ASSERT_TRUE(essai_);
  }
  void TearDown() override {
    // Released before the base class shuts down. As a member, essai_ would otherwise live until
    // the fixture's destructor, which runs after TearDown.
    essai_.reinitialiser();
    AvecSimulateur::TearDown();
  }
  // Makes the property Texte of Essai answer this value.
  void repondre(const Json& reponse) {
    // Clears every rule, including those a test added itself, so add other rules after this call.
    // The answer has no "pendant" and so serves all the reads of a case.
    controle_.effacerFautes();
    controle_.ajouterFaute({{"espece", "Essai"}, {"membre", "Texte"}, {"reponse", reponse}});
  }

  Objet essai_;
};

TEST_F(Helpers, LecturesConvertiesSelonLeTypeLu) {
  struct Cas {
    Json reponse;
    std::string texte;
    std::int64_t entier;
    bool booleen;
    double flottant;
  };
  // Each row gives one stored value and its four readings. A float becomes an integer by cutting
  // toward zero, so -3.9 gives -3, and it is never true as a boolean, even 3.9. A boolean true
  // gives 0 as a number, and the text "12" is not parsed. 9007199254740993 is 2^53 + 1, which a
  // double can't hold, so the float reading is ...992. The 32-bit 0.1 prints as "0.1", though
  // widened to double it differs from 0.1.
  const Cas cas[] = {
      {{{"type", "entier16"}, {"valeur", 7}}, "7", 7, true, 7},
      {{{"type", "entier8"}, {"valeur", -3}}, "-3", -3, true, -3},
      {{{"type", "entier32"}, {"valeur", 1}}, "1", 1, true, 1},
      {{{"type", "entier32"}, {"valeur", 0}}, "0", 0, false, 0},
      {{{"type", "entier64"}, {"valeur", 9007199254740993}},
       "9007199254740993",
       9007199254740993,
       true,
       9007199254740992.0},
      {{{"type", "entiermachine"}, {"valeur", -12}}, "-12", -12, true, -12},
      {{{"type", "nonsigne32"}, {"valeur", 5}}, "5", 5, true, 5},
      {{{"type", "nonsigne16"}, {"valeur", 0}}, "0", 0, false, 0},
      {{{"type", "flottant64"}, {"valeur", 3.9}}, "3.9", 3, false, 3.9},
      {{{"type", "flottant64"}, {"valeur", -3.9}}, "-3.9", -3, false, -3.9},
      {{{"type", "flottant64"}, {"valeur", 1.5e6}}, "1.5e+06", 1500000, false, 1.5e6},
      {{{"type", "flottant64"}, {"valeur", 2.5e-5}}, "2.5e-05", 0, false, 2.5e-5},
      {{{"type", "flottant32"}, {"valeur", 0.1}}, "0.1", 0, false, static_cast<double>(0.1f)},
      {{{"type", "booleen"}, {"valeur", true}}, "true", 0, true, 0},
      {{{"type", "texte"}, {"valeur", "12"}}, "12", 0, false, 0},
      {{{"type", "date"}, {"valeur", "2024-03-31 00:00:00"}},
       "2024-03-31 00:00:00 +0000 UTC",
       0,
       false,
       0},
      {{{"type", "vide"}}, "", 0, false, 0},
      {{{"type", "null"}}, "", 0, false, 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.reponse.dump());
    repondre(c.reponse);
    Resultat<std::string> texte = GetPropString(essai_, "Texte");
    Resultat<std::int64_t> entier = GetPropInt(essai_, "Texte");
    Resultat<bool> booleen = GetPropBool(essai_, "Texte");
    Resultat<double> flottant = GetPropFloat(essai_, "Texte");
    // A type that doesn't match is no failure: the reads succeed and give zero, false or an empty
    // text.
    ASSERT_TRUE(texte && entier && booleen && flottant);
    EXPECT_EQ(*texte, c.texte);
    EXPECT_EQ(*entier, c.entier);
    EXPECT_EQ(*booleen, c.booleen);
    // Exact equality is right here, as the values are only widened or rounded once, with no
    // arithmetic on them.
    EXPECT_EQ(*flottant, c.flottant);
  }
}

TEST_F(Helpers, ConversionDesArguments) {
  Objet autre = controle_.creerObjet("Essai");
  // TypeDe answers with the type under which the argument arrived. An int goes as 32 bits, while 1
  // << 40 needs the 64-bit overload. A time point is sent as text, not as a date, and nullptr
  // arrives as null, not as empty.
  const std::pair<Arg, std::string_view> cas[] = {
      {Arg(true), "booleen"},
      {Arg(7), "entier32"},
      {Arg(std::int64_t{1} << 40), "entier64"},
      {Arg(2.5), "flottant64"},
      {Arg("abc"), "texte"},
      {Arg(sys_days(2024y / 3 / 31) + 10h + 20min + 30s), "texte"},
      {Arg(autre), "dispatch"},
      {Arg(nullptr), "null"},
  };
  for (const auto& [argument, type] : cas) {
    SCOPED_TRACE(argument.texte());
    Resultat<Valeur> r = CallMethod(essai_, "TypeDe", {argument});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->texte(), type);
  }
  // Shows the text sent for a time point: down to the second and without the "+0000 UTC" that a
  // date read back carries.
  Resultat<Valeur> echo =
      CallMethod(essai_, "Echo", {sys_days(2024y / 3 / 31) + 10h + 20min + 30s});
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->texte(), "2024-03-31 10:20:30");
  Resultat<Valeur> vrai = CallMethod(essai_, "Echo", {true});
  ASSERT_TRUE(vrai);
  EXPECT_TRUE(vrai->booleen());
}

TEST_F(Helpers, TextesDesEchecs) {
  namespace codes = simulateur::essai::codes;
  using simulateur::essai::texteAutomation;
  const auto date = sys_days(2024y / 3 / 31);
  // Armed before the table, because the calls run while the array is being built, not in the loop.
  controle_.ajouterFaute(
      {{"espece", "Essai"}, {"membre", "Write"}, {"echec", "Écriture refusée."}});
  // The prefix tells the kind of access: "Nom = valeur" for a write, "lecture Nom" for a read,
  // "Nom()" for a call, whose arguments are not shown. An empty object is worded by the strict
  // read itself, without a "lecture" prefix, since the read succeeded.
  const std::pair<Statut, std::string> cas[] = {
      {PutProp(essai_, "Entier32", "abc"),
       "Entier32 = abc: " + texteAutomation(codes::typeIncompatible)},
      {PutProp(essai_, "Entier32", date),
       "Entier32 = 2024-03-31 00:00:00 +0000 UTC: " + texteAutomation(codes::typeIncompatible)},
      {PutProp(essai_, "Absent", 2.5), "Absent = 2.5: " + texteAutomation(codes::nomInconnu)},
      // A null value shows as nothing, as VariantToString shows it.
      {PutProp(essai_, "Absent", nullptr), "Absent = : " + texteAutomation(codes::nomInconnu)},
      {statut(GetPropString(essai_, "Absent")),
       "lecture Absent: " + texteAutomation(codes::nomInconnu)},
      {statut(GetPropInt(essai_, "Entier32", {1})),
       "lecture Entier32: " + texteAutomation(codes::nombreArguments)},
      {statut(GetPropDispatchStrict(essai_, "Objet")), "propriété Objet lisible mais vide"},
      {CallMethodVoid(essai_, "Absent", {1}), "Absent(): " + texteAutomation(codes::nomInconnu)},
      {CallMethodVoid(essai_, "Write"), "Write(): " + exception("Écriture refusée.")},
  };
  for (const auto& [statut, texte] : cas) {
    ASSERT_FALSE(statut) << texte;
    EXPECT_EQ(statut.faute().texte(), texte);
  }
}

TEST_F(Helpers, ObjetOuRienSelonLaValeur) {
  // An empty property is a success holding an empty Objet. Only the strict variant makes it a
  // failure, so callers of this one must test the object too.
  Resultat<Objet> rien = GetPropDispatch(essai_, "Objet");
  ASSERT_TRUE(rien);
  EXPECT_FALSE(*rien);
  // Echo gives back the integer 1: a value that isn't an object also reads as an empty Objet, not
  // as an error.
  Resultat<Objet> pasUnObjet = CallMethodDispatch(essai_, "Echo", {1});
  ASSERT_TRUE(pasUnObjet);
  EXPECT_FALSE(*pasUnObjet);

  // The object read back is the one written: it carries the same mark.
  Objet autre = controle_.creerObjet("Essai");
  ASSERT_TRUE(PutProp(autre, "Texte", "repère"));
  ASSERT_TRUE(PutProp(essai_, "Objet", autre));
  Resultat<Objet> lu = GetPropDispatchStrict(essai_, "Objet");
  ASSERT_TRUE(lu);
  EXPECT_EQ(*GetPropString(*lu, "Texte"), "repère");
  Resultat<Objet> rendu = CallMethodDispatch(essai_, "Echo", {autre});
  // Two tests in order: the call succeeded, then the object isn't empty.
  ASSERT_TRUE(rendu && *rendu);
  EXPECT_EQ(*GetPropString(*rendu, "Texte"), "repère");
  // Writing null empties the property, so essai_ no longer refers to autre.
  ASSERT_TRUE(PutProp(essai_, "Objet", nullptr));
}

TEST_F(Helpers, ErreursDuTraitement) {
  struct Cas {
    std::string nom;
    std::vector<Json> regles;
    bool possible;
    std::vector<std::pair<std::string, std::string>> erreurs;
  };
  const std::string sansDetail = "CanProcess a renvoyé false sans détail d'erreur";
  // Two errors, so that a case can spoil one and check that the other survives.
  const Json refus = {
      {"espece", "Essai"},
      {"membre", "CanProcess"},
      {"erreurs",
       {{{"code", -5}, {"texte", "Montant nul"}}, {{"code", 12}, {"texte", "Compte inconnu"}}}}};
  // A refusal yields at least one error in each of these cases. With Errors empty, missing or
  // uncountable, the result is SAGE_CANPROCESS with the general text; if CanProcess itself can't
  // be read, the message is that read failure. An entry that fails or isn't an object is skipped:
  // "pendant" 1 loses the first and leaves "12", "apres" 1 spoils the second and leaves "-5". An
  // entry with an unreadable field is kept, with "0" for the code or an empty message.
  const Cas cas[] = {
      {"possible", {}, true, {}},
      {"refus détaillé", {refus}, false, {{"-5", "Montant nul"}, {"12", "Compte inconnu"}}},
      {"Count 0",
       {{{"espece", "Essai"}, {"membre", "CanProcess"}, {"erreurs", Json::array()}}},
       false,
       {{"SAGE_CANPROCESS", sansDetail}}},
      {"CanProcess illisible",
       {{{"espece", "Essai"}, {"membre", "CanProcess"}, {"echec", "Base occupée."}}},
       false,
       {{"SAGE_CANPROCESS", "lecture CanProcess: " + exception("Base occupée.")}}},
      {"CanProcess entier nul",
       {{{"espece", "Essai"},
         {"membre", "CanProcess"},
         {"reponse", {{"type", "entier16"}, {"valeur", 0}}}}},
       false,
       {{"SAGE_CANPROCESS", sansDetail}}},
      {"Item en échec sauté",
       {refus, {{"espece", "Collection"}, {"membre", "Item"}, {"pendant", 1}, {"echec", "x"}}},
       false,
       {{"12", "Compte inconnu"}}},
      {"Item qui n'est pas un objet",
       {refus,
        {{"espece", "Collection"},
         {"membre", "Item"},
         {"apres", 1},
         {"reponse", {{"type", "entier32"}, {"valeur", 3}}}}},
       false,
       {{"-5", "Montant nul"}}},
      {"ErrorCode et Text illisibles",
       {refus,
        {{"espece", "IFailInfo"}, {"membre", "ErrorCode"}, {"pendant", 1}, {"echec", "x"}},
        {{"espece", "IFailInfo"}, {"membre", "Text"}, {"apres", 1}, {"echec", "x"}}},
       false,
       {{"0", "Montant nul"}, {"12", ""}}},
      {"Errors absent",
       {refus, {{"espece", "Essai"}, {"membre", "Errors"}, {"reponse", {{"type", "vide"}}}}},
       false,
       {{"SAGE_CANPROCESS", sansDetail}}},
      {"Count illisible",
       {refus, {{"espece", "Collection"}, {"membre", "Count"}, {"echec", "x"}}},
       false,
       {{"SAGE_CANPROCESS", sansDetail}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    controle_.effacerFautes();
    for (const Json& regle : c.regles) {
      controle_.ajouterFaute(regle);
    }
    Traitable t = CheckCanProcess(essai_);
    EXPECT_EQ(t.possible, c.possible);
    std::vector<std::pair<std::string, std::string>> erreurs;
    for (const model::Erreur& e : t.erreurs) {
      // Reduced to pairs so that one comparison covers codes, messages, their number and their
      // order.
      erreurs.emplace_back(e.code, e.message);
    }
    EXPECT_EQ(erreurs, c.erreurs);
    // Only essai_ may still be alive: the collection and its entries must be released, also on the
    // paths where a read failed.
    EXPECT_TRUE(simulateur::essai::seulesReferences(controle_, {{"Essai", 1}}));
  }
}

TEST_F(Helpers, EnumerationDesSeulsObjets) {
  controle_.ajouterFaute(
      {{"espece", "Essai"},
       {"membre", "CanProcess"},
       {"erreurs", {{{"code", 1}, {"texte", "a"}}, {{"code", 2}, {"texte", "b"}}}}});
  // Confirms that the refusal is in force before Errors is read for its two entries.
  ASSERT_FALSE(CheckCanProcess(essai_).possible);
  Resultat<Objet> liste = GetPropDispatchStrict(essai_, "Errors");
  ASSERT_TRUE(liste);
  {
    // The block releases the entries before the final count of references.
    Resultat<std::vector<Objet>> objets = objetsEnumeres(*liste);
    ASSERT_TRUE(objets) << objets.faute().texte();
    ASSERT_EQ(objets->size(), 2u);
    // The vector counts from 0, so index 1 is the second error, "b".
    EXPECT_EQ(*GetPropString((*objets)[1], "Text"), "b");
  }
  controle_.ajouterFaute(
      {{"espece", "Collection"}, {"membre", "_NewEnum"}, {"echec", "Liste perdue."}});
  Resultat<std::vector<Objet>> echec = objetsEnumeres(*liste);
  ASSERT_FALSE(echec);
  // Only the description is looked for; the prefix of an enumeration failure is left open.
  EXPECT_NE(echec.faute().texte().find("Liste perdue."), std::string::npos)
      << echec.faute().texte();
  // liste is still in scope and would be counted beside Essai.
  liste->reinitialiser();
  EXPECT_TRUE(simulateur::essai::seulesReferences(controle_, {{"Essai", 1}}));
}

TEST_F(Helpers, InfoLibreDUnObjetNonPersiste) {
  // essai_ has not been written here, so it offers no InfoLibre. The tests that need one call
  // Write first.
  Statut s = SetInfoLibre(essai_, "Note", texteLibre("abc"));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.faute().texte(), "InfoLibre indisponible (objet non persisté ?)");
}

TEST_F(Helpers, InfoLibreEchecs) {
  ASSERT_TRUE(CallMethodVoid(essai_, "Write"));
  json::Libre liste{json::Valeur::Sorte::liste};
  json::Libre objet{json::Valeur::Sorte::objet};
  // Both helpers refuse lists and objects and name the kind in the message; the automatic one has
  // no conversion to try for them either.
  const std::pair<Statut, std::string> avantToutAppel[] = {
      {SetInfoLibre(essai_, "Note", liste),
       "InfoLibre[Note]: valeur de type liste non prise en charge"},
      {SetInfoLibreAuto(essai_, "Note", objet),
       "InfoLibre[Note]: valeur de type objet non prise en charge"},
  };
  // "pendant" 1 is used up by the next read of InfoLibre, the one of lecture, so the two writes
  // after it get through to the field.
  controle_.ajouterFaute(
      {{"espece", "Essai"}, {"membre", "InfoLibre"}, {"pendant", 1}, {"echec", "Verrou."}});
  for (const auto& [statut, texte] : avantToutAppel) {
    ASSERT_FALSE(statut);
    EXPECT_EQ(statut.faute().texte(), texte);
  }
  Statut lecture = SetInfoLibre(essai_, "Note", texteLibre("abc"));
  ASSERT_FALSE(lecture);
  EXPECT_EQ(lecture.faute().texte(), "lecture InfoLibre: " + exception("Verrou."));

  Statut ecriture = SetInfoLibre(essai_, "Montant", nombreLibre("1e3"));
  EXPECT_TRUE(ecriture);
  // The refusal comes from the field, once InfoLibre has been read, so the message names both the
  // field and the value.
  Statut refusee = SetInfoLibre(essai_, "Montant", texteLibre("abc"));
  ASSERT_FALSE(refusee);
  EXPECT_EQ(refusee.faute().texte(),
            "InfoLibre[Montant] = abc: " +
                exception("Valeur incompatible avec le champ libre Montant."));
}

TEST_F(Helpers, InfoLibreAutoEssaieTexteNombrePuisDate) {
  ASSERT_TRUE(CallMethodVoid(essai_, "Write"));
  // The value shown is the one the caller gave, not the last conversion tried.
  auto refus = [](std::string_view champ, std::string_view valeur) {
    return fmt::format(
        "InfoLibre[{}] = {}: {}", champ, valeur,
        exception(fmt::format("Valeur incompatible avec le champ libre {}.", champ)));
  };
  struct Cas {
    std::string champ;
    json::Libre valeur;
    std::string echec; // empty: accepted
    std::string lu;    // the stored value, as GetPropString shows it
  };
  // The text goes in as it is if the field takes it: Note keeps " 3,14 " with its blanks and
  // comma. Montant refuses that text, so it is trimmed, the comma read as a decimal point, and
  // 3.14 stored. Hexadecimal works too: 0x1p-2 is 1 × 2^-2, or 0.25. "-INF" is accepted as a
  // number, but 1e999 overflows and is refused rather than stored as infinity. A boolean is not
  // turned into a number. Dates must exist: 2024 is a leap year, so February 29 passes, but not in
  // 2023.
  const Cas cas[] = {
      {"Montant", texteLibre(" 3,14 "), "", "3.14"},
      {"Montant", texteLibre("12,50"), "", "12.5"},
      // Blanks are Unicode white space: a no-break space often follows a French amount.
      {"Montant", texteLibre("\u00a012,50\u202f"), "", "12.5"},
      {"Montant", texteLibre("0x1p-2"), "", "0.25"},
      {"Montant", texteLibre("-INF"), "", "-Inf"},
      {"Montant", texteLibre("1e999"), refus("Montant", "1e999"), ""},
      {"Montant", texteLibre("abc"), refus("Montant", "abc"), ""},
      {"Montant", {json::Valeur::Sorte::booleen, true}, refus("Montant", "true"), ""},
      {"Note", texteLibre(" 3,14 "), "", " 3,14 "},
      {"Echeance", texteLibre("2024-03-31"), "", "2024-03-31 00:00:00 +0000 UTC"},
      {"Echeance", texteLibre("2024-02-29"), "", "2024-02-29 00:00:00 +0000 UTC"},
      {"Echeance", texteLibre("2024-02-30"), refus("Echeance", "2024-02-30"), ""},
      {"Echeance", texteLibre("2023-02-29"), refus("Echeance", "2023-02-29"), ""},
  };
  // The cases share one essai_, so a field still holds the value of the case before; the values
  // read back are compared only after an accepted write.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.champ + " " + c.valeur.texte);
    Statut s = SetInfoLibreAuto(essai_, c.champ, c.valeur);
    if (!c.echec.empty()) {
      ASSERT_FALSE(s);
      EXPECT_EQ(s.faute().texte(), c.echec);
      continue;
    }
    ASSERT_TRUE(s) << s.faute().texte();
    Resultat<Objet> libres = GetPropDispatchStrict(essai_, "InfoLibre");
    ASSERT_TRUE(libres);
    // Item takes the field name as its argument, which GetPropString passes along with the read.
    Resultat<std::string> lu = GetPropString(*libres, "Item", {c.champ});
    ASSERT_TRUE(lu);
    EXPECT_EQ(*lu, c.lu);
  }
}

TEST_F(Helpers, CreateInfoLibre) {
  const std::string chemin = ecrireSociete();
  Objet fabrique = controle_.creerObjet("FactoryCompteG", chemin);
  ASSERT_TRUE(CreateInfoLibre(fabrique, "Note", 2, 35));
  // The helper doesn't hide a duplicate. The message carries two prefixes: the helper's, with the
  // field name, then that of the call that failed.
  Statut double_ = CreateInfoLibre(fabrique, "Note", 2, 35);
  ASSERT_FALSE(double_);
  EXPECT_EQ(double_.faute().texte(), "CreateInfoLibre(Note): CreateInfoLibre(): " +
                                         exception("Le champ libre Note existe déjà."));
  fabrique.reinitialiser();
  Json declares = controle_.etatSociete(chemin)["champsLibres"]["CompteG"];
  // A single entry: the refused duplicate added nothing. The arguments 2 and 35 are stored as type
  // and size, in that order.
  EXPECT_EQ(declares, Json::parse(R"([{"nom":"Note","taille":35,"type":2}])"));
}

TEST(Conversions, ValeursSansObjet) {
  // An unsupported kind gives an empty text, like an empty value. The largest 64-bit unsigned
  // number prints in full, without passing through a signed type. The 500 milliseconds of the date
  // print as ".5", without trailing zeros.
  const std::pair<Valeur, std::string_view> textes[] = {
      {Valeur(), ""},
      {Valeur::autre(), ""},
      {Valeur::entier(-5, TypeValeur::Entier16), "-5"},
      {Valeur::nonSigne(18446744073709551615u, TypeValeur::NonSigne64), "18446744073709551615"},
      {Valeur::flottant(123456.5), "123456.5"},
      {Valeur::booleen(false), "false"},
      {Valeur::date({2024, 3, 31, 8, 5, 9, 500}), "2024-03-31 08:05:09.5 +0000 UTC"},
  };
  for (const auto& [valeur, texte] : textes) {
    EXPECT_EQ(VariantToString(valeur), texte);
  }
  // Casting NaN or 1e300 straight to an integer is undefined in C++, so the helper must treat them
  // apart: NaN gives 0 and too large a number stops at INT64_MAX.
  EXPECT_EQ(VariantToInt64(Valeur::flottant(std::nan(""))), 0);
  EXPECT_EQ(VariantToInt64(Valeur::flottant(1e300)), INT64_MAX);
  EXPECT_EQ(VariantToInt64(Valeur::entier(9, TypeValeur::Entier8)), 9);
  EXPECT_EQ(VariantToInt64(Valeur::nonSigne(9, TypeValeur::NonSigne16)), 9);
  // 2^64 - 1 is held at INT64_MAX; a plain conversion would wrap to -1.
  EXPECT_EQ(VariantToInt64(Valeur::nonSigne(18446744073709551615u, TypeValeur::NonSigne64)),
            INT64_MAX);
  EXPECT_EQ(VariantToFloat64(Valeur::nonSigne(9)), 9);
  EXPECT_EQ(VariantToFloat64(Valeur::entier(9, TypeValeur::Entier16)), 9);
  EXPECT_EQ(VariantToFloat64(Valeur::flottant(0.5f, TypeValeur::Flottant32)), 0.5);
}

TEST(Conversions, MonnaieEtDecimalSontDesNombres) {
  const Valeur monnaie = Valeur::flottant(-12.3456, TypeValeur::Monnaie);
  const Valeur decimal = Valeur::flottant(2.5, TypeValeur::Decimal);
  EXPECT_EQ(VariantToFloat64(monnaie), -12.3456);
  EXPECT_EQ(VariantToFloat64(decimal), 2.5);
  // Cut toward zero, like the other floats: -12.3456 gives -12, not -13.
  EXPECT_EQ(VariantToInt64(monnaie), -12);
  EXPECT_EQ(VariantToString(decimal), "2.5");
}

TEST(Conversions, UnNombreLuOuLaSorteQuiNenEstPasUn) {
  // nombreLu accepts integers, signed or not, floats, currency and decimals, whatever their width.
  const std::pair<Valeur, double> nombres[] = {
      {Valeur::entier(3, TypeValeur::Entier16), 3},
      {Valeur::nonSigne(4, TypeValeur::NonSigne8), 4},
      {Valeur::flottant(0.5f, TypeValeur::Flottant32), 0.5},
      {Valeur::flottant(7.25, TypeValeur::Monnaie), 7.25},
      {Valeur::flottant(1.5, TypeValeur::Decimal), 1.5},
  };
  for (const auto& [valeur, attendu] : nombres) {
    Resultat<double> lu = nombreLu(valeur);
    ASSERT_TRUE(lu) << lu.faute().texte();
    EXPECT_EQ(*lu, attendu);
  }
  // Where GetPropFloat quietly gives 0 for a text or a boolean, nombreLu fails and names the kind.
  // Even the text "3" is refused: nothing is parsed.
  const std::pair<Valeur, std::string_view> refus[] = {
      {Valeur(), "valeur non numérique (vide)"},
      {Valeur::null(), "valeur non numérique (null)"},
      {Valeur::texte("3"), "valeur non numérique (texte)"},
      {Valeur::booleen(true), "valeur non numérique (booléen)"},
      {Valeur::date({2024, 3, 31, 0, 0, 0, 0}), "valeur non numérique (date)"},
      {Valeur::autre(), "valeur non numérique (autre)"},
  };
  for (const auto& [valeur, texte] : refus) {
    Resultat<double> lu = nombreLu(valeur);
    ASSERT_FALSE(lu);
    EXPECT_EQ(lu.faute().texte(), texte);
  }
}

TEST(Conversions, ValeurSimpleRecopiee) {
  // Empty, null and unsupported values have no simple form, so the result is an empty optional,
  // not a null Arg.
  EXPECT_FALSE(valeurSimple(Valeur()));
  EXPECT_FALSE(valeurSimple(Valeur::null()));
  EXPECT_FALSE(valeurSimple(Valeur::autre()));
  // A date is copied as text down to the second, so its 500 milliseconds are lost. The other
  // values keep their type: a 16-bit -5 is not widened to 32 bits.
  const std::pair<Valeur, Valeur> recopiees[] = {
      {Valeur::date({2024, 3, 31, 8, 5, 9, 500}), Valeur::texte("2024-03-31 08:05:09")},
      {Valeur::entier(-5, TypeValeur::Entier16), Valeur::entier(-5, TypeValeur::Entier16)},
      {Valeur::flottant(2.5), Valeur::flottant(2.5)},
      {Valeur::texte("Bleu"), Valeur::texte("Bleu")},
      {Valeur::booleen(true), Valeur::booleen(true)},
  };
  for (const auto& [lue, attendue] : recopiees) {
    std::optional<Arg> simple = valeurSimple(lue);
    ASSERT_TRUE(simple);
    // The type is compared as well, because -5 prints the same in 16 and in 32 bits.
    EXPECT_EQ(simple->valeur().type(), attendue.type());
    EXPECT_EQ(VariantToString(simple->valeur()), VariantToString(attendue));
  }
}

} // namespace
} // namespace vandrake::sageom
