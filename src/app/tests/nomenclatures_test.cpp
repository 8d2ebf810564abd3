// Bills of materials and tariffs written by the program end to end: one request per method,
// with its log lines and what the company file holds, and refused checks writing nothing.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// Sends bills of materials and customer and supplier prices through the program, against a small
// company seeded before each test. `executer` runs one request, returns its response and leaves in
// `etapes_` the log lines that belong to the method; `table` then reads the company file again to
// see what was really stored. Each run overwrites `etapes_`, so a test checks it before sending
// the next request.
class ArticlesComposes : public EssaiProgramme {
protected:
  void SetUp() override {
    // KIT alone carries AR_Nomencl, which is what lets it be the parent of a bill of materials.
    // VIS has no such mark and serves both as a component and as the refused parent.
    arbre.creerSociete({.nom = "A", .donnees = json::parse(R"({
      "compta": {
        "clients": [{"CT_Num": "C1", "CT_Intitule": "Durand", "CG_NumPrinc": "411000"}],
        "fournisseurs": [{"CT_Num": "F1", "CT_Intitule": "Bois", "CG_NumPrinc": "401000"}]
      },
      "gescom": {
        "familles": [{"FA_CodeFamille": "MOB", "FA_Intitule": "Mobilier"}],
        "articles": [
          {"AR_Ref": "KIT", "AR_Design": "Kit", "FA_CodeFamille": "MOB", "AR_Nomencl": 1},
          {"AR_Ref": "VIS", "AR_Design": "Vis", "FA_CodeFamille": "MOB"},
          {"AR_Ref": "A1", "AR_Design": "Planche", "FA_CodeFamille": "MOB"}
        ]
      }})")});
  }

  json executer(std::string_view base, std::string_view methode, const json& data) {
    json demande = {{"methode", methode}, {"data", data}};
    Execution e = arbre.lancer({arbre.demande("A", std::string(base) + ".json", demande.dump())});
    std::vector<std::string> lignes =
        arbre.journal(e.statut == 0 ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
    // Drops the four lines up to the connection and the final result. A successful write logs
    // seven lines and keeps two, the check and the write; a refused check logs six and keeps one.
    // Below five lines the range would be invalid, so the whole log is kept and shows in the
    // failure.
    etapes_ = lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
    return e.reponse();
  }

  // A table the company file does not hold reads as an empty array, so a size check fails cleanly
  // instead of throwing.
  json table(std::string_view nom) const {
    return arbre.societe("dossiers/A/om/A.mae")["gescom"].value(std::string(nom), json::array());
  }

  std::vector<std::string> etapes_;
};

TEST_F(ArticlesComposes, UneNomenclatureEtSesControles) {
  json r = executer("nomenclature", "gescom.nomenclature.create",
                    {{"articleParent", "KIT"},
                     {"composants",
                      {{{"article", "VIS"}, {"quantite", 12}, {"commentaire", "Inox"}},
                       {{"article", "A1"}, {"quantite", 3}}}}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["identifiant"], "KIT");
  EXPECT_EQ(r["message"], "2 composant(s) ajouté(s) à la nomenclature de KIT.");
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{
                "Contrôles pré-écriture (nomenclature, article parent=KIT, 2 composant(s))",
                "Ajout des composants dans SAGE"}));
  json lignes = table("nomenclatures");
  ASSERT_EQ(lignes.size(), 2u);
  EXPECT_EQ(lignes[0]["NO_RefDet"], "VIS");
  EXPECT_EQ(lignes[0]["NO_Commentaire"], "Inox");
  EXPECT_EQ(lignes[1]["NO_RefDet"], "A1");
  // The quantity was sent as the integer 3. The JSON library compares numbers by value, so this
  // holds whether the file stores 3 or 3.0.
  EXPECT_EQ(lignes[1]["NO_Qte"], 3.0);

  r = executer("non-marque", "gescom.nomenclature.create",
               {{"articleParent", "VIS"}, {"composants", {{{"article", "A1"}, {"quantite", 1}}}}});
  ASSERT_EQ(r["erreurs"].size(), 1u) << r.dump();
  EXPECT_EQ(r["erreurs"][0]["code"], "ARTICLE_NON_NOMENCLATURE");
  // The check line stands alone: the request stopped before the line that announces the write.
  EXPECT_EQ(etapes_,
            (std::vector<std::string>{
                "Contrôles pré-écriture (nomenclature, article parent=VIS, 1 composant(s))"}));
  // Still the two components of KIT from the first request; the refused one added nothing under
  // VIS.
  EXPECT_EQ(table("nomenclatures").size(), 2u);
}

TEST_F(ArticlesComposes, UnTarifClient) {
  json r = executer("tarif-client", "gescom.tarifClient.create",
                    {{"articleParent", "A1"}, {"client", "C1"}, {"prix", 24.5}, {"prixTTC", true}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["identifiant"], "A1");
  EXPECT_EQ(r["message"], "Tarif client créé pour A1 / C1.");
  EXPECT_EQ(etapes_, (std::vector<std::string>{
                         "Contrôles pré-écriture (tarif client, article=A1, client=C1)",
                         "Création du tarif client dans SAGE"}));
  json tarifs = table("tarifsClients");
  ASSERT_EQ(tarifs.size(), 1u);
  EXPECT_EQ(tarifs[0]["CT_Num"], "C1");
  // 24.5 has an exact binary form, so it can be compared without a tolerance.
  EXPECT_EQ(tarifs[0]["Prix"], 24.5);
  EXPECT_EQ(tarifs[0]["PrixTTC"], true);
}

TEST_F(ArticlesComposes, UnTarifFournisseur) {
  json r = executer("tarif-fournisseur", "gescom.tarifFournisseur.create",
                    {{"articleParent", "A1"},
                     {"fournisseur", "F1"},
                     {"prix", 9.75},
                     {"delaiApprovisionnement", -2},
                     {"quantiteMinimale", 40}});
  EXPECT_EQ(r["ok"], true) << r.dump();
  EXPECT_EQ(r["message"], "Tarif fournisseur créé pour A1 / F1.");
  EXPECT_EQ(etapes_, (std::vector<std::string>{
                         "Contrôles pré-écriture (tarif fournisseur, article=A1, fournisseur=F1)",
                         "Création du tarif fournisseur dans SAGE"}));
  json tarifs = table("tarifsFournisseurs");
  ASSERT_EQ(tarifs.size(), 1u);
  EXPECT_EQ(tarifs[0]["CT_Num"], "F1");
  // A negative lead time is not refused by the checks and reaches the company file with its sign.
  EXPECT_EQ(tarifs[0]["AF_DelaiAppro"], -2);
  EXPECT_EQ(tarifs[0]["AF_QteMini"], 40.0);
}

} // namespace
} // namespace vandrake::essais
