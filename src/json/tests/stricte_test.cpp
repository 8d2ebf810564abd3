#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "json/arbre.h"
#include "json/stricte.h"
#include "json/survol.h"

namespace vandrake::json::detail {
namespace {

using nlohmann::json;

// The events of a parse, as one text.
struct Journal {
  std::string evenements;

  bool null() { return ajouter("N"); }
  bool boolean(bool b) { return ajouter(b ? "T" : "F"); }
  bool number_integer(json::number_integer_t) { return ajouter("#"); }
  bool number_unsigned(json::number_unsigned_t) { return ajouter("#"); }
  bool number_float(json::number_float_t, const json::string_t&) { return ajouter("#"); }
  bool string(json::string_t& s) { return ajouterTexte('s', s); }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return ajouter("{"); }
  bool key(json::string_t& s) { return ajouterTexte('k', s); }
  bool end_object() { return ajouter("}"); }
  bool start_array(std::size_t) { return ajouter("["); }
  bool end_array() { return ajouter("]"); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    faute = e.id;
    return false;
  }
  int faute = 0;
  bool ajouterTexte(char sorte, const std::string& s) {
    evenements += sorte;
    evenements += std::to_string(s.size());
    evenements += ':';
    return ajouter(s);
  }
  bool ajouter(const std::string& e) {
    evenements += e;
    evenements += ' ';
    return true;
  }
};

// What the strict reader reads, the library reads too, with the same events; the documents
// of every day are read by the strict reader itself.
TEST(LectureStricte, CeQuElleLitLaBibliothequeLeLitDeMeme) {
  const std::vector<std::string> valides = {
      R"({"methode":"compta.collaborateur.create","data":{"matricule":"M1","nom":"Nom"}})",
      R"({"fichier":"/tmp/dossiers/S/om/r000001.json"})",
      " \t\r\n[1, -0, 0.5, -12.25e+3, 1E-2, 9223372036854775808, true, false, null] \n",
      R"({"a":{},"b":[],"c":[[{}],{"d":[]}],"":"","e":"\"\\\/\b\f\n\r\t"})",
      R"(["\u0041\u00e9\u20ac\ud83d\ude00\u0000", "é€😀", "\uFFFF\uD7FF\uE000"])",
      "\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"",
      "0",
      "\"\"",
  };
  const std::vector<std::string> pieges = {
      "",
      " ",
      "01",
      "-",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "[1,]",
      "{\"a\":1,}",
      "{,}",
      "[,1]",
      "{\"a\" 1}",
      "{1:2}",
      "[1 2]",
      "tru",
      "nul",
      "True",
      "[\"a\nb\"]",
      "\"\x01\"",
      "\"\\x\"",
      "\"\\u12\"",
      "\"\\uD800\"",
      "\"\\uDC00\"",
      "\"\\uD800\\u0041\"",
      "\"\xC0\x80\"",
      "\"\xED\xA0\x80\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\x80\"",
      "\"abc",
      "{\"a\":1}}",
      "[1]x",
      "\xC3\xA9",
      "[\"\xE0\x80\x80\"]",
      "\"\xE2\x82\"",
      "{\"a\":[}",
  };
  std::vector<std::string> cas = pieges;
  for (const std::string& v : valides) {
    Journal strict;
    EXPECT_EQ(LectureStricte(v, strict).lire(), IssueStricte::lue) << v;
    cas.push_back(v);
    // Every prefix, and every byte replaced by one that changes the grammar.
    for (std::size_t i = 0; i < v.size(); ++i) {
      cas.push_back(v.substr(0, i));
      for (char c : std::string("\"\\{}[],:0-.e\x01\x80 u")) {
        std::string variante = v;
        variante[i] = c;
        cas.push_back(variante);
      }
    }
  }
  int lues = 0;
  for (const std::string& texte : cas) {
    Journal strict;
    if (LectureStricte(texte, strict).lire() != IssueStricte::lue) {
      continue;
    }
    ++lues;
    Journal bibliotheque;
    if (!json::sax_parse(texte, &bibliotheque)) {
      // A number beyond every double, which the text is rid of before it is read.
      EXPECT_EQ(bibliotheque.faute, 406) << texte;
      continue;
    }
    EXPECT_EQ(strict.evenements, bibliotheque.evenements) << texte;
  }
  EXPECT_GT(lues, static_cast<int>(valides.size()));
}

// A refused event stops the reading.
TEST(LectureStricte, UnEvenementRefuseArreteLaLecture) {
  struct Refus : Journal {
    bool start_array(std::size_t) { return false; }
  } refus;
  EXPECT_EQ(LectureStricte(std::string_view(R"({"a":[1]})"), refus).lire(), IssueStricte::arretee);
  EXPECT_EQ(refus.evenements, "{ k1:a ");
}

// A value with the kind of each of its parts (a signed, unsigned or floating number alike
// compare equal in the library).
std::string forme(const json& v) {
  std::string texte = std::to_string(static_cast<int>(v.type())) + ":";
  if (v.is_object()) {
    for (const auto& [cle, membre] : v.items()) {
      texte += cle + "=" + forme(membre) + ";";
    }
  } else if (v.is_array()) {
    for (const json& element : v) {
      texte += forme(element) + ";";
    }
  } else {
    texte += v.dump();
  }
  return texte;
}

// The tree read through the strict reader is the library's, for every text: numbers at the
// edges of their kinds, repeated keys, a nesting past the reader's bound, texts that are not
// JSON, and the prefixes and variants of each.
TEST(LireArbre, LaValeurEstCelleDeLaBibliotheque) {
  const std::vector<std::string> textes = {
      R"({"nom":"S","compta":{"collaborateurs":[{"Matricule":"E1","Vendeur":false}]}})",
      "[-9223372036854775808, -9223372036854775809, 18446744073709551615, 18446744073709551616]",
      "[0, -0, -0.0, 0.1, 1E2, 1e-2, 2.5e+3, 1e-400, 1e400, 123456789012345678901234567890]",
      R"({"a":1,"a":[true,null],"b":{"c":"\u00e9\ud83d\ude00"}})",
      "\xEF\xBB\xBF{}",
  };
  std::vector<std::string> cas = {
      "",
      "{",
      "[1,]",
      "\"\x80\"",
      "nul",
      "01",
      "[1e]",
      std::string(600, '[') + std::string(600, ']'),
      std::string(512, '[') + std::string(512, ']'),
  };
  for (const std::string& t : textes) {
    cas.push_back(t);
    for (std::size_t i = 0; i < t.size(); ++i) {
      cas.push_back(t.substr(0, i));
      for (char c : std::string("\"{}[],:0-.e\x80")) {
        std::string variante = t;
        variante[i] = c;
        cas.push_back(variante);
      }
    }
  }
  for (const std::string& texte : cas) {
    EXPECT_EQ(forme(lireArbre(texte)), forme(json::parse(texte, nullptr, false))) << texte;
  }
}

// A member found in an object's text and a literal decoded are what the library reads: the last
// of repeated keys, keys and texts with escapes of every kind, nested members of the same name,
// white space anywhere.
TEST(Survol, LesMembresEtLesTextesSontCeuxDeLaBibliotheque) {
  const std::vector<std::string> objets = {
      R"({"a":1,"b":"x","a":[true,{"a":2}],"c":{"b":"dedans"}})",
      " {\n \"cl\\u00e9\" : \"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u001f\\u00e9\\u20ac\\ud83d\\ude00\" "
      ",\n\t\"n\":-1.5e3 } ",
      R"({"clé":"é","":"vide","x":null,"y":"}","z":"{[\"]"})",
      "{}",
  };
  for (const std::string& texte : objets) {
    const json attendu = json::parse(texte);
    for (const std::string cle : {"a", "b", "c", "clé", "n", "", "x", "y", "z", "absent"}) {
      const auto brut = membreBrut(texte, cle);
      ASSERT_EQ(brut.has_value(), attendu.contains(cle)) << texte << " " << cle;
      if (brut) {
        EXPECT_EQ(json::parse(*brut), attendu[cle]) << texte << " " << cle;
        if (attendu[cle].is_string()) {
          EXPECT_EQ(texteDuLitteral(*brut), attendu[cle].get<std::string>()) << *brut;
        } else {
          EXPECT_EQ(texteDuLitteral(*brut), std::nullopt) << *brut;
        }
      }
    }
  }
  EXPECT_EQ(membreBrut("[1]", "a"), std::nullopt);
}

} // namespace
} // namespace vandrake::json::detail
