/*
 * Checks how JSON text becomes records, free values and raw text, and the exact French message of
 * each refusal. Most cases go through lireDocument, which expects success, or echecDe, which
 * expects a fault and returns its text. Two larger tests run the same list of documents,
 * documentsVaries, through different reading paths and require equal records or equal faults:
 * straight from the text, from a parsed tree, in place, and through a binding chosen while an
 * envelope is being parsed. A change to one path thus has to keep the others in step.
 */
#include <gtest/gtest.h>

#include "json/json.h"

namespace vandrake::json {
namespace {

struct Ligne {
  std::string compte;
  double montant = 0;
};

// Gathers the kinds of destination that the tests read into. The initial values matter: a null or
// missing member is expected to leave them as they are.
struct Document {
  std::string methode;
  std::int32_t ligne = 0;
  std::int64_t duree = 0;
  bool actif = false;
  std::vector<Ligne> lignes;
  Brut data;
  ChampsLibres libres;
  TextesLibres textes;
  std::optional<double> prix;
};

} // namespace

template <> struct Champs<Ligne> {
  // These names are also the ones that messages quote, joined by a dot for a nested field, as in
  // `lignes.montant`.
  static constexpr auto liste =
      std::tuple{champ("compte", &Ligne::compte), champ("montant", &Ligne::montant)};
};

template <> struct Champs<Document> {
  static constexpr auto liste = std::tuple{
      champ("methode", &Document::methode), champ("ligne", &Document::ligne),
      champ("duree", &Document::duree),     champ("actif", &Document::actif),
      champ("lignes", &Document::lignes),   champ("data", &Document::data),
      champ("libres", &Document::libres),   champ("textes", &Document::textes),
      champ("prix", &Document::prix),
  };
};

namespace {

Document lireDocument(std::string_view texte) {
  Document d;
  // A failure is recorded with the text at fault, and the record is still returned, so the
  // caller's own comparison runs as well.
  Statut statut = lire(texte, d);
  EXPECT_TRUE(statut.ok()) << texte << " : " << statut.faute().texte();
  return d;
}

std::string echecDe(std::string_view texte) {
  Document d;
  Statut statut = lire(texte, d);
  EXPECT_FALSE(statut.ok()) << texte;
  // The fault is asked for only when there is one; an unexpected success has already been recorded
  // above.
  return statut.ok() ? "" : statut.faute().texte();
}

TEST(Lecture, ClesExactesPuisSansCasse) {
  EXPECT_EQ(lireDocument(R"({"methode":"a"})").methode, "a");
  EXPECT_EQ(lireDocument(R"({"METHODE":"a"})").methode, "a");
  EXPECT_EQ(lireDocument(R"({"Methode":"a","inconnue":[1,{}]})").methode, "a");
  // The last occurrence wins, whatever its spelling.
  EXPECT_EQ(lireDocument(R"({"methode":"a","METHODE":"b"})").methode, "b");
  // The exact spelling has no priority over another case: only the position counts, so the third
  // value is kept.
  EXPECT_EQ(lireDocument(R"({"methode":"a","METHODE":"b","methode":"c"})").methode, "c");
  EXPECT_EQ(lireDocument(" \r\n\t{\"methode\" : \"a\"} \n").methode, "a");
  // E9 alone is not valid UTF-8; it is replaced by EF BF BD, the bytes of U+FFFD, and the reading
  // succeeds.
  EXPECT_EQ(lireDocument("{\"methode\":\"caf\xE9\"}").methode, "caf\xEF\xBF\xBD");
}

TEST(Lecture, NullLaisseLesValeursParDefaut) {
  const Document d = lireDocument(
      R"({"methode":null,"ligne":null,"lignes":null,"libres":null,"prix":null,"actif":null})");
  EXPECT_EQ(d.methode, "");
  EXPECT_EQ(d.ligne, 0);
  EXPECT_TRUE(d.lignes.empty());
  EXPECT_FALSE(d.prix.has_value());
  // On a list filled earlier in the same text, null does act: it empties it.
  EXPECT_TRUE(lireDocument(R"({"lignes":[{"compte":"401"}],"lignes":null})").lignes.empty());
  // A null in place of the whole record is accepted and changes no field.
  EXPECT_EQ(lireDocument("null").methode, "");
}

TEST(Lecture, DonneesAbsentesOuNulles) {
  // A raw value tells a missing member from one that is null; the latter has the text `null`.
  EXPECT_TRUE(lireDocument(R"({"methode":"m"})").data.absent());
  const Document nul = lireDocument(R"({"data":null})");
  EXPECT_FALSE(nul.data.absent());
  EXPECT_EQ(nul.data.texte(), "null");
  // Raw text is rewritten, not copied: spaces go and `<` becomes an escape, while `2.50`, `1e2`
  // and the repeated key `a` are kept.
  EXPECT_EQ(lireDocument(R"({"data": {"a" : [1, 2.50, 1e2], "b":"<é>", "a":true}})").data.texte(),
            R"({"a":[1,2.50,1e2],"b":"\u003cé\u003e","a":true})");
}

TEST(Lecture, EnregistrementsImbriquesEtTables) {
  // The integers are the lowest of 32 bits and the highest of 64; TypesInattendus refuses the
  // values just beyond the upper bounds. The second line also shows that keys of nested records
  // ignore case.
  const Document d = lireDocument(
      R"({"lignes":[{"compte":"401","montant":12.5},{"COMPTE":"512","montant":-3}],)"
      R"("libres":{"a":"x","b":2,"c":[1]},"textes":{"z":"1","a":"2"},"prix":0,"ligne":-2147483648,)"
      R"("duree":9223372036854775807,"actif":true})");
  ASSERT_EQ(d.lignes.size(), 2u);
  EXPECT_EQ(d.lignes[1].compte, "512");
  EXPECT_EQ(d.lignes[0].montant, 12.5);
  EXPECT_EQ(d.libres.at("b").flottant(), 2.0);
  EXPECT_EQ(d.libres.at("c").sorte, Valeur::Sorte::liste);
  EXPECT_EQ(d.textes.at("a"), "2");
  // An empty optional would not equal 0.0, so this also proves that the member was seen.
  EXPECT_EQ(d.prix, 0.0);
  EXPECT_EQ(d.ligne, -2147483648);
  EXPECT_EQ(d.duree, 9223372036854775807);
  EXPECT_TRUE(d.actif);
}

TEST(Lecture, TypesInattendus) {
  // An integer field goes by the spelling: `1.0` and `1e2` are refused though their values are
  // whole. Null is refused inside a table of texts, unlike in a text field. The path names no list
  // index, and a fault at the root names no field.
  const std::pair<std::string_view, std::string_view> cas[] = {
      {R"({"methode":12})",
       R"(json: impossible de lire un nombre dans le champ "methode" de type texte)"},
      {R"({"ligne":1.0})",
       R"(json: impossible de lire le nombre 1.0 dans le champ "ligne" de type entier 32 bits)"},
      {R"({"ligne":1e2})",
       R"(json: impossible de lire le nombre 1e2 dans le champ "ligne" de type entier 32 bits)"},
      {R"({"ligne":2147483648})",
       R"(json: impossible de lire le nombre 2147483648 dans le champ "ligne" de type entier 32 bits)"},
      {R"({"duree":9223372036854775808})",
       R"(json: impossible de lire le nombre 9223372036854775808 dans le champ "duree" de type entier 64 bits)"},
      {R"({"actif":"oui"})",
       R"(json: impossible de lire un texte dans le champ "actif" de type booléen)"},
      {R"({"lignes":{}})",
       R"(json: impossible de lire un objet dans le champ "lignes" de type liste)"},
      {R"({"lignes":[{"montant":"1"}]})",
       R"(json: impossible de lire un texte dans le champ "lignes.montant" de type nombre)"},
      {R"({"textes":{"k":1}})",
       R"(json: impossible de lire un nombre dans le champ "textes.k" de type texte)"},
      {R"({"textes":{"k":null}})",
       R"(json: impossible de lire null dans le champ "textes.k" de type texte)"},
      {R"({"prix":"1"})",
       R"(json: impossible de lire un texte dans le champ "prix" de type nombre)"},
      {R"([{"methode":"a"}])", "json: impossible de lire une liste dans une valeur de type objet"},
  };
  for (const auto& [texte, attendu] : cas) {
    EXPECT_EQ(echecDe(texte), attendu);
  }
}

// A number beyond a double is refused in a field that reads it, naming the field, and ignored
// under an unknown key; one below the smallest double reads as 0.
TEST(Lecture, NombresHorsDePortee) {
  Document d;
  EXPECT_EQ(echecDe(R"({"prix":1e400})"),
            R"(json: impossible de lire le nombre 1e400 dans le champ "prix" de type nombre)");
  EXPECT_EQ(echecDe(R"({"prix":-1e400})"),
            R"(json: impossible de lire le nombre -1e400 dans le champ "prix" de type nombre)");
  EXPECT_EQ(
      echecDe(R"({"ligne":1e400})"),
      R"(json: impossible de lire le nombre 1e400 dans le champ "ligne" de type entier 32 bits)");
  // Four hundred nines exceed the largest double, about 1.8e308, without any exponent.
  const std::string grand(400, '9');
  EXPECT_TRUE(lire(R"({"extra":1e400,"autre":[-2E+999,)" + grand + R"(],"prix":1e-400})", d).ok());
  EXPECT_EQ(d.prix, 0.0);
  // Raw text keeps the number as spelled, so its range does not matter.
  EXPECT_EQ(lireDocument(R"({"data":{"extra":1e400}})").data.texte(), R"({"extra":1e400})");
  EXPECT_EQ(lireDocument(R"({"prix":12.5e-1,"lignes":[{"montant":-1e-999}]})").prix, 1.25);
  // A free value also keeps the spelling of a number, and keeps the number `1e400` apart from the
  // text `"1e400"`.
  Valeur v;
  ASSERT_TRUE(lire(R"([1e400,-0,"1e400"])", v).ok());
  EXPECT_EQ(ecrireValeur(v), R"([1e400,-0,"1e400"])");
}

// An escaped surrogate without its other half reads as U+FFFD; a pair reads as its character.
TEST(Lecture, SubstitutsIsoles) {
  const std::pair<std::string_view, std::string_view> cas[] = {
      {R"(["\ud800"])", "\xEF\xBF\xBD"},
      {R"(["a\udc00b"])", "a\xEF\xBF\xBD"
                          "b"},
      {R"(["\ud800\u0041"])", "\xEF\xBF\xBD"
                              "A"},
      {R"(["\ud83d\ude00"])", "\xF0\x9F\x98\x80"},
      {R"(["\\ud800"])", "\\ud800"},
  };
  for (const auto& [texte, attendu] : cas) {
    Valeur v;
    ASSERT_TRUE(lire(texte, v).ok()) << texte;
    EXPECT_EQ(v.elements.at(0).texte, attendu) << texte;
  }
}

TEST(Lecture, TextesQuiNeSontPasDuJson) {
  // The byte order mark has its own message, without a position.
  EXPECT_EQ(echecDe("\xEF\xBB\xBF{}"), "json: marque d'ordre des octets en tête du texte");
  using namespace std::string_view_literals;
  // The `sv` suffix keeps the length of each literal. Without it, `{}\0` would stop at its null
  // byte and be read as a valid `{}`.
  for (std::string_view texte :
       {""sv, "{\"methode\":\"a\""sv, "{\"methode\":\"a\"} x"sv, "{'a':1}"sv, "{\"a\":1,}"sv,
        "/* c */ {}"sv, "{}\0x"sv, "{}\0"sv, "{\"a\":\"b\0\"}"sv, "[1e400 2]"sv}) {
    EXPECT_TRUE(echecDe(texte).starts_with("json: syntaxe invalide à l'octet ")) << texte;
  }
  // The bound is inclusive: 1001 levels fail here and 1000 pass below.
  EXPECT_EQ(echecDe(std::string(1001, '[') + std::string(1001, ']')),
            "json: imbrication de plus de 1000 niveaux");
  Valeur profonde;
  EXPECT_TRUE(lire(std::string(1000, '[') + std::string(1000, ']'), profonde).ok());
  // The text has 14 bytes and positions count from 1, so a missing end is reported at 15.
  EXPECT_EQ(echecDe("{\"methode\":\"a\""),
            "json: syntaxe invalide à l'octet 15: syntax error while parsing object - unexpected "
            "end of input; expected '}'");
}

// A record is read as the text is parsed (its lists element by element, its raw values as text)
// exactly as from the whole tree: same fields, same first failure in document order, repeated
// keys, other cases and the nesting bound included.
// Documents read field by field, list by list, raw value by raw value, with their faults.
std::vector<std::string> documentsVaries() {
  // Exactly 1000 levels, the most accepted. Under `data` the object adds one and makes 1001.
  // Cutting one bracket from each end leaves 999, and an object and a list around them make 1001
  // again; cutting two leaves 998, which makes 1000 and is accepted.
  const std::string profond = std::string(1000, '[') + std::string(1000, ']');
  return {
      R"({"lignes":[{"compte":"411","montant":1.5},{"compte":"401"}],)"
      R"("data":{"a":[1,2.50,"é\n",true,null,-0e3],"b":{},"c":[[],[{}]]}})",
      R"({"Lignes":[{"compte":"1"}],"lignes":null})",
      R"({"lignes":null,"LIGNES":[{"compte":"2"}]})",
      R"({"lignes":[{"compte":"1"}],"lignes":[{"compte":"2"},null,{"compte":"3"}]})",
      R"({"ligne":"x","lignes":[{"compte":1}]})",
      R"({"lignes":[{"compte":"1"},{"compte":2},{"compte":3}],"ligne":"x"})",
      R"({"lignes":[1,[],{}]})",
      R"({"lignes":{"compte":"1"}})",
      R"({"lignes":[],"data":[]})",
      R"({"data":5})",
      R"({"data":null})",
      R"({"data":"t\u00e9\"","methode":"m"})",
      R"({"DATA":{"x":1},"data":[2,{"y":[3]}]})",
      R"({"libres":{"lignes":[1],"data":{"z":2}},"textes":{"data":"t"}})",
      R"({"data":{"a":1},"lignes":[{"compte":"1"}]} x)",
      R"({"lignes":[{"compte":"1"}, x]})",
      R"([{"lignes":[]}])",
      "null",
      R"({"data":)" + profond + "}",
      R"({"lignes":[)" + profond.substr(1, 1998) + "]}",
      R"({"data":[)" + profond.substr(2, 1996) + "]}",
      "{\"methode\":\"caf\xE9\",\"data\":[\"\xF0\x9F\x98\x80\xC0\"]}",
      "\xEF\xBB\xBF{}",
  };
}

TEST(Lecture, UnEnregistrementLuAuFilDuTexteCommeDepuisSonArbre) {
  for (const std::string& texte : documentsVaries()) {
    SCOPED_TRACE(texte.substr(0, 120));
    // The records start with a value that is not the default, so that a path which resets or skips
    // `methode` differently from the others shows up.
    Document auFil{.methode = "avant"};
    const Statut lu = lire(texte, auFil);
    Document depuisArbre{.methode = "avant"};
    Resultat<Valeur> arbre = analyser(texte);
    // Text that does not parse has no tree to read: the parser's fault is then the expected one.
    const Statut attendu = arbre ? lireValeur(std::move(*arbre), depuisArbre) : arbre.faute();
    ASSERT_EQ(lu.ok(), attendu.ok()) << (lu ? attendu.faute().texte() : lu.faute().texte());
    // After a failure the record is not used (a list read whole is left half filled).
    if (lu) {
      // Comparing the written forms covers the listed fields at once, with no need for an equality
      // operator on the records.
      EXPECT_EQ(*ecrire(auFil), *ecrire(depuisArbre));
    } else {
      EXPECT_EQ(lu.faute().texte(), attendu.faute().texte());
    }
    Document enPlace{.methode = "avant"};
    // Reads a copy of its own, as `texte` is const. The outcome is held to that of the first
    // reading, down to the message.
    const Statut luEnPlace = lireEnPlace(std::string(texte), enPlace);
    ASSERT_EQ(luEnPlace.ok(), lu.ok());
    EXPECT_EQ(luEnPlace ? *ecrire(enPlace) : luEnPlace.faute().texte(),
              lu ? *ecrire(auFil) : lu.faute().texte());
  }
}

// Puts a varied document under `data`, after a `methode` that says how to read it.
struct Enveloppe {
  std::string methode;
  Brut data;
};

} // namespace

template <> struct Champs<Enveloppe> {
  static constexpr auto liste =
      std::tuple{champ("methode", &Enveloppe::methode), champ("data", &Enveloppe::data)};
};

namespace {

// A raw value bound while its document is parsed gives the record, or the first fault, that
// reading its text gives; the binding is chosen from the members read before it.
TEST(Lecture, UnBrutLieAuFilDuTexteCommeDepuisSonTexte) {
  int choix = 0;
  // Called during the parse with the member's key and the root as read so far. Returning nullptr
  // asks for no binding. The emptiness test must come first, since front() needs an element.
  auto lierSiDocument = [&](std::string_view cle, const Valeur& racine) {
    ++choix;
    EXPECT_EQ(cle, "data");
    const bool document = !racine.membres.empty() && racine.membres.front().cle == "methode" &&
                          racine.membres.front().valeur.texte == "document";
    return document ? lierA<Document>() : nullptr;
  };
  for (const std::string& texte : documentsVaries()) {
    SCOPED_TRACE(texte.substr(0, 120));
    Enveloppe e;
    choix = 0;
    // Wrapping adds one level, so the document that sits exactly at the nesting bound is also
    // passed over here.
    if (!lire(R"({"methode":"document","data":)" + texte + "}", e, lierSiDocument)) {
      continue; // not one JSON value
    }
    // Some documents hold a `data` member of their own, yet the count stays at 1: the choice is
    // asked for the envelope's member only.
    EXPECT_EQ(choix, 1);
    Document lie{.methode = "avant"}; // replaced whole
    const Statut lu = e.data.lier(lie);
    Document depuisTexte;
    // The reference reads the same raw text into a fresh record, without the binding.
    const Statut attendu = lire(e.data.texte(), depuisTexte);
    ASSERT_EQ(lu.ok(), attendu.ok()) << (lu ? attendu.faute().texte() : lu.faute().texte());
    if (lu) {
      EXPECT_EQ(*ecrire(lie), *ecrire(depuisTexte));
    } else {
      EXPECT_EQ(lu.faute().texte(), attendu.faute().texte());
    }
  }

  // Taken once, or by a record of another type, or without a binding: read from the text.
  Enveloppe e;
  ASSERT_TRUE(lire(R"({"methode":"document","data":{"methode":"m","lignes":[{"compte":"1"}]}})", e,
                   lierSiDocument));
  Document premier;
  Document second;
  ASSERT_TRUE(e.data.lier(premier));
  // The bound record was handed over to `premier`; this second request has to give the same result
  // from the text.
  ASSERT_TRUE(e.data.lier(second));
  EXPECT_EQ(*ecrire(premier), *ecrire(second));
  // Two records left empty would also compare equal; this makes sure that something was read.
  EXPECT_EQ(premier.lignes.size(), 1u);
  Enveloppe autre;
  // The binding was made for a Document, so another type has to be filled from the text.
  ASSERT_TRUE(e.data.lier(autre));
  EXPECT_EQ(autre.methode, "m");
  Enveloppe apres;
  // Here `data` comes before `methode`: at the time of the choice the root does not show it yet,
  // no binding is made, and the value is still readable.
  ASSERT_TRUE(lire(R"({"data":{"ligne":2},"methode":"document"})", apres, lierSiDocument));
  Document d;
  ASSERT_TRUE(apres.data.lier(d));
  EXPECT_EQ(d.ligne, 2);
}

// The decoder's message names the place and the fault, never the bytes read: a file that is
// not JSON (a key, a binary) leaves nothing of itself in an answer or a log.
TEST(Lecture, UnTexteQuiNEstPasDuJsonNEstPasRepete) {
  // Each text holds the same mark, `Kx9`, at a place where a parser could quote it: a bad literal,
  // the tail of a good one, a string and a key. In `{"a":trueKx9}` the four letters of `true` are
  // bytes 6 to 9, so the fault is at 10.
  const struct {
    std::string_view texte;
    std::string_view attendu;
  } cas[] = {
      {"Kx9\x8f\x01", "json: syntaxe invalide à l'octet 1: syntax error while parsing value - "
                      "invalid literal"},
      {"{\"a\":trueKx9}", "json: syntaxe invalide à l'octet 10: syntax error while parsing object "
                          "- invalid literal; expected '}'"},
      {"[\"Kx9\x01\"]",
       "json: syntaxe invalide à l'octet 6: syntax error while parsing value - "
       "invalid string: control character U+0001 (SOH) must be escaped to \\u0001"},
      {"{\"Kx9\": 1 2}", "json: syntaxe invalide à l'octet 11: syntax error while parsing object "
                         "- unexpected number literal; expected '}'"},
  };
  for (const auto& c : cas) {
    const std::string echec = echecDe(c.texte);
    EXPECT_EQ(echec, c.attendu) << c.texte;
    // States the rule apart from the wording: if the expected messages are changed one day, the
    // mark must still be missing from them.
    EXPECT_EQ(echec.find("Kx9"), std::string::npos) << echec;
  }
}

} // namespace
} // namespace vandrake::json
