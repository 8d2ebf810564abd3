// The company file read with its tables' records kept as text: the same content as the library's
// parser gives, the same key texts as read from the trees, before and after records change.
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "simulateur/comportements.h"
#include "simulateur/table.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;

// Each record's key text of each field it has, and of one it has not, from the table as it stands.
void verifierCles(const Table& table, const Json& attendus, const std::string& texte) {
  ASSERT_EQ(table.size(), attendus.size()) << texte;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (attendus[i].is_object()) {
      for (const auto& [champ, valeur] : attendus[i].items()) {
        EXPECT_EQ(table.cle(i, champ), texteDeCle(valeur)) << texte << " " << i << " " << champ;
      }
    }
    EXPECT_EQ(table.cle(i, "Absent"), std::nullopt) << texte << " " << i;
  }
}

const std::vector<std::string> societes = {
    R"({"nom":"S","compta":{"collaborateurs":[{"Nom":"A","CO_No":3},{"Nom":"B"}]}})",
    // Indented, with texts to decode in keys and values, numbers of every kind, nesting.
    "{\n  \"compta\": {\n    \"clients\": [\n      {\n        \"CT_Num\": \"C\\u001f1\",\n"
    "        \"CT_Intitul\\u00e9\": \"\\\"Caf\\u00e9\\\" \xE2\x82\xAC\",\n"
    "        \"N\": -12, \"F\": 1.5e3, \"U\": 18446744073709551615,\n"
    "        \"infoLibres\": {\"CT_Num\": \"dedans\", \"l\": [1, {\"a\": []}]}\n      }\n    ]\n  "
    "}\n}",
    // A member given twice keeps its last value, in a record, a half and the root.
    R"({"compta":{"t":[{"K":"1","K":"2"}],"t":[{"K":"3"}]},"gescom":{"u":[{"K":"x"}]},)"
    R"("compta":{"v":[{"K":"4"}]}})",
    R"({"compta":{"t":[{"K":"1"}],"t":{"pas":"une table"}}})",
    // Records that are no objects, an empty table, halves that hold no tables.
    R"({"compta":{"t":[1,"deux",null,[3],{}],"vide":[]},"gescom":[{"K":"1"}],"autre":{"t":[{"K":1}]}})",
    // Nested beyond what the strict reader takes: the library reads it all.
    R"({"compta":{"t":[{"K":"1","p":)" + std::string(600, '[') + std::string(600, ']') + "}]}}",
};

TEST(LireSociete, LeContenuEtLesClesSontCeuxDeLaBibliotheque) {
  for (const std::string& texte : societes) {
    const Json attendu = Json::parse(texte, nullptr, false);
    ASSERT_FALSE(attendu.is_discarded()) << texte;
    auto contenu = lireSociete(std::make_shared<const std::string>(texte));
    ASSERT_TRUE(contenu) << texte;
    EXPECT_EQ(contenuEntier(contenu->donnees, contenu->tables), attendu) << texte;
    for (const auto& [nom, table] : contenu->tables) {
      const auto point = nom.find('.');
      verifierCles(table, attendu[nom.substr(0, point)][nom.substr(point + 1)], texte);
    }
  }
}

// Written one record at a time, the content has the bytes of dump(2) of it whole: tables among
// their half's own members, in a half the file did not have, in one that was no object, empty.
TEST(EcrireSociete, LesOctetsSontCeuxDeDumpDuContenuEntier) {
  std::vector<std::string> textes = societes;
  textes.push_back(R"({"nom":"S","options":{"synchroniser":false},"utilisateurs":[]})");
  for (const std::string& texte : textes) {
    auto contenu = lireSociete(std::make_shared<const std::string>(texte));
    ASSERT_TRUE(contenu) << texte;
    contenu->tables["compta.ajoutee"].ajouter({{"K", "\xC3\xA9\x01"}, {"V", {1.5, nullptr}}});
    contenu->tables["gescom.vide"];
    std::ostringstream flux;
    ecrireSociete(flux, contenu->donnees, contenu->tables);
    EXPECT_EQ(flux.str(), contenuEntier(contenu->donnees, contenu->tables).dump(2)) << texte;
  }
}

TEST(LireSociete, UnTexteQuiNEstPasUnObjetNEstPasUneSociete) {
  for (const std::string texte :
       {"", "[]", R"({"compta":{"t":[{"K":1}]})", R"({"compta":{"t":[{"K":tru}]}})",
        "{\"compta\":{\"t\":[{\"K\":\"\xFF\"}]}}"}) {
    EXPECT_FALSE(lireSociete(std::make_shared<const std::string>(texte))) << texte;
  }
}

// Records read, changed, added and removed: the keys and the list follow, whether a record holds
// its tree, its text from the file or the text it was given back once its tree was dropped.
TEST(Table, LesClesSuiventLesEnregistrementsQuIlsSoientArbresOuTextes) {
  const std::string texte = R"({"compta":{"t":[{"K":"a","V":1},{"K":"b\u001f","V":2},{"K":"c"}]}})";
  auto contenu = lireSociete(std::make_shared<const std::string>(texte));
  ASSERT_TRUE(contenu);
  Table& table = contenu->tables.at("compta.t");
  Json attendus = Json::parse(texte)["compta"]["t"];

  EXPECT_EQ(table[1], attendus[1]); // a tree built from the text
  table.remplacer(0, {{"K", "z"}, {"Nouveau", true}});
  attendus[0] = {{"K", "z"}, {"Nouveau", true}};
  table.ajouter({{"K", "d\"e"}});
  attendus.push_back({{"K", "d\"e"}});
  table.retirer(2);
  attendus.erase(2);
  verifierCles(table, attendus, "avant l'oubli");
  EXPECT_EQ(table.liste(), attendus);

  table.oublier();
  verifierCles(table, attendus, "après l'oubli");
  EXPECT_EQ(table.liste(), attendus);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i], attendus[i]) << i;
  }
}

} // namespace
} // namespace vandrake::simulateur
