/*
 * Compares, byte for byte, the JSON text written from C++ records and from a parsed value. The
 * records are described by their Champs lists, which set member names, order and omission; ecrit
 * turns a record into text and reports an unexpected failure within the running test. Failures
 * that are wanted call ecrire directly, to look at the fault.
 */
#include <gtest/gtest.h>
#include <limits>

#include "json/json.h"

namespace vandrake::json {
namespace {

struct Mesure {
  double valeur = 0;
};

struct Tout {
  std::string texte;
  std::int32_t nombre = 0;
  bool drapeau = false;
  std::vector<Mesure> mesures;
  TextesLibres table;
  Brut brut;
  std::optional<double> facultatif;
};

} // namespace

template <> struct Champs<Mesure> {
  // No omisSiVide here: a zero is still written, which the 0 and -0 cases of Flottants need.
  static constexpr auto liste = std::tuple{champ("valeur", &Mesure::valeur)};
};

template <> struct Champs<Tout> {
  static constexpr auto liste = std::tuple{
      champ("texte", &Tout::texte, omisSiVide),
      champ("nombre", &Tout::nombre, omisSiVide),
      champ("drapeau", &Tout::drapeau, omisSiVide),
      champ("mesures", &Tout::mesures, omisSiVide),
      champ("table", &Tout::table, omisSiVide),
      champ("brut", &Tout::brut, omisSiVide),
      champ("facultatif", &Tout::facultatif, omisSiVide),
  };
};

namespace {

std::string ecrit(const auto& valeur) {
  Resultat<std::string> texte = ecrire(valeur);
  // EXPECT and not ASSERT, which only works in a function returning void.
  EXPECT_TRUE(texte.ok()) << texte.faute().texte();
  return texte.ok() ? *texte : "";
}

TEST(Ecriture, OmisSiVideEtOrdreDeDeclaration) {
  EXPECT_EQ(ecrit(Tout{}), "{}");
  Tout plein{.texte = "t",
             .nombre = -3,
             .drapeau = true,
             .mesures = {{1}},
             .table = {{"b", "2"}, {"a", "1"}, {"\xC3\xA9", "3"}, {"B", "4"}},
             .brut = Brut(R"({"x":1})"),
             .facultatif = 0.0};
  // Table keys come out in byte order, not in the order given: `B` (0x42), `a` (0x61), `b`, then
  // `é` (0xC3). An optional that holds 0.0 is not empty, so it is written.
  EXPECT_EQ(ecrit(plein),
            R"({"texte":"t","nombre":-3,"drapeau":true,"mesures":[{"valeur":1}],)"
            R"("table":{"B":"4","a":"1","b":"2","é":"3"},"brut":{"x":1},"facultatif":0})");
}

TEST(Ecriture, Textes) {
  const std::pair<std::string_view, std::string_view> cas[] = {
      {"<chemin>", R"("\u003cchemin\u003e")"},
      {"a&b", R"("a\u0026b")"},
      {"été \xE2\x82\xAC", "\"été \xE2\x82\xAC\""},
      {"\"\\/", R"("\"\\/")"},
      {"\n\r\t\b\f\x01\x1f\x7f", "\"\\n\\r\\t\\u0008\\u000c\\u0001\\u001f\x7f\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", R"("\u2028\u2029")"},
      {"a\xFF"
       "b\xC3",
       R"("a\ufffdb\ufffd")"},
  };
  for (const auto& [entree, attendu] : cas) {
    EXPECT_EQ(ecrit(std::string(entree)), attendu);
  }
}

TEST(Ecriture, Flottants) {
  // Covers both sides of each change of notation: 1e-6 and 1e20 in plain digits, 1e-7 and 1e21
  // with an exponent.
  const std::pair<double, std::string_view> cas[] = {
      {150.5, "150.5"},     {100, "100"},
      {0.1, "0.1"},         {12.5, "12.5"},
      {-0.0, "-0"},         {0, "0"},
      {1e-6, "0.000001"},   {1e-7, "1e-7"},
      {-2.5e-9, "-2.5e-9"}, {1e20, "100000000000000000000"},
      {1e21, "1e+21"},      {1.5e300, "1.5e+300"},
      {1e-300, "1e-300"},   {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& [valeur, attendu] : cas) {
    EXPECT_EQ(ecrit(Mesure{valeur}), fmt::format("{{\"valeur\":{}}}", attendu));
  }
}

TEST(Ecriture, ValeurNonFinieEchoue) {
  const std::pair<double, std::string_view> cas[] = {
      {std::numeric_limits<double>::quiet_NaN(), "json: valeur non finie NaN"},
      {std::numeric_limits<double>::infinity(), "json: valeur non finie +Inf"},
      {-std::numeric_limits<double>::infinity(), "json: valeur non finie -Inf"},
  };
  for (const auto& [valeur, attendu] : cas) {
    // The finite element comes first, so the failure arises once the list has begun.
    Resultat<std::string> texte = ecrire(std::vector<Mesure>{{1}, {valeur}});
    ASSERT_FALSE(texte.ok());
    EXPECT_EQ(texte.faute().texte(), attendu);
  }
}

TEST(Ecriture, AllerRetourDUneValeurLue) {
  // `b` before `a`, and the spelling `-1.25e-3`, show that member order and number text survive
  // the tree.
  const std::string_view texte = R"({"b":[true,null,-1.25e-3,"\u003c"],"a":{}})";
  Resultat<Valeur> valeur = analyser(texte);
  ASSERT_TRUE(valeur.ok());
  EXPECT_EQ(ecrireValeur(*valeur), texte);
}

} // namespace
} // namespace vandrake::json
