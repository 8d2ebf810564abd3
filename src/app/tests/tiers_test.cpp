// Customers, suppliers and the records under them, run end to end by the program: one request
// of each method, its log lines, and checks that stop the write.
#include <gtest/gtest.h>

#include "app/tests/arbre.h"

namespace vandrake::essais {
namespace {

using nlohmann::json;

// Each request is a separate launch of the program, so what one test step creates reaches the next
// through the company file alone.
class Tiers : public EssaiProgramme {
protected:
  // These two general accounts are the only ones the company starts with, so a third party tied to
  // another number, such as 999999, is refused.
  void SetUp() override {
    arbre.creerSociete({.nom = "A",
                        .donnees = {{"compta",
                                     {{"comptesG",
                                       {{{"CG_Num", "401000"}, {"CG_Intitule", "Fournisseurs"}},
                                        {{"CG_Num", "411000"}, {"CG_Intitule", "Clients"}}}}}}}});
  }

  // Runs one request of company A; its response and the check and write lines of its log.
  json executer(std::string_view base, std::string_view methode, const json& data) {
    // The file path is passed as the argument, so the answer is a single response and not a list.
    // The exit status tells where the log went: 0 means logs, anything else logs_erreurs.
    json demande = {{"methode", methode}, {"data", data}};
    Execution e = arbre.lancer({arbre.demande("A", std::string(base) + ".json", demande.dump())});
    lignes_ =
        arbre.journal(e.statut == 0 ? "dossiers/A/om/logs" : "dossiers/A/om/logs_erreurs", base);
    return e.reponse();
  }

  json compta() const { return arbre.societe("dossiers/A/om/A.mae")["compta"]; }

  // The log of the last request run, replaced at each call of executer.
  std::vector<std::string> lignes_;
};

// The client and the supplier come first because the bank details, contact and address that follow
// refer to CDURAND or FMARTIN.
TEST_F(Tiers, UneDemandeDeChaqueMethode) {
  struct Cas {
    std::string methode;
    json data;
    std::string controles;
    std::string ecriture;
    std::string identifiant;
    std::string message;
  };
  // The check line prints both parties even when one is not given, hence "fournisseur=" with
  // nothing after it. The identifier depends on the method: the code, the IBAN, the name followed
  // by the first name, or the title.
  const Cas cas[] = {
      {"compta.client.create",
       {{"code", "CDURAND"},
        {"compteGeneral", "411000"},
        {"intitule", "Durand"},
        {"ville", "Paris"}},
       "Contrôles pré-écriture (client, code=CDURAND)",
       "Création du client dans SAGE",
       "CDURAND",
       "Client créé."},
      {"compta.fournisseur.create",
       {{"code", "FMARTIN"}, {"compteGeneral", "401000"}, {"intitule", "Martin"}},
       "Contrôles pré-écriture (fournisseur, code=FMARTIN)",
       "Création du fournisseur dans SAGE",
       "FMARTIN",
       "Fournisseur créé."},
      {"compta.rib.create",
       {{"client", "CDURAND"}, {"iban", "FR7630006000011234567890189"}},
       "Contrôles pré-écriture (RIB, client=CDURAND, fournisseur=)",
       "Création du RIB dans SAGE",
       "FR7630006000011234567890189",
       "RIB créé."},
      {"compta.contact.create",
       {{"fournisseur", "FMARTIN"}, {"nom", "Martin"}, {"prenom", "Luc"}},
       "Contrôles pré-écriture (contact, client=, fournisseur=FMARTIN)",
       "Création du contact dans SAGE",
       "Martin Luc",
       "Contact créé."},
      {"compta.adresseLivraison.create",
       {{"client", "CDURAND"}, {"intitule", "Entrepôt"}, {"ville", "Lille"}},
       "Contrôles pré-écriture (adresse de livraison, client=CDURAND, intitule=Entrepôt)",
       "Création de l'adresse de livraison dans SAGE",
       "Entrepôt",
       "Adresse de livraison créée."},
  };
  // Gives the requests distinct base names, demande0 to demande4, so that their logs stay apart.
  int i = 0;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.methode);
    json r = executer("demande" + std::to_string(i++), c.methode, c.data);
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(r["identifiant"], c.identifiant);
    EXPECT_EQ(r["message"], c.message);
    // Four pipeline lines, the checks, the write and the result. The assertion must stop the test
    // here, since indexes 4 and 5 are read next.
    ASSERT_EQ(lignes_.size(), 7u);
    EXPECT_EQ(lignes_[4], c.controles);
    EXPECT_EQ(lignes_[5], c.ecriture);
  }
  json stockes = compta();
  EXPECT_EQ(stockes["clients"].size(), 1u);
  EXPECT_EQ(stockes["fournisseurs"].size(), 1u);
  EXPECT_EQ(stockes["banques"].size(), 1u);
  EXPECT_EQ(stockes["contacts"].size(), 1u);
  EXPECT_EQ(stockes["livraisons"].size(), 1u);
}

TEST_F(Tiers, DesControlesEnEchecNEcriventRien) {
  json r = executer("inconnu", "compta.client.create",
                    {{"code", "C1"}, {"compteGeneral", "999999"}, {"intitule", "X"}});
  EXPECT_EQ(r["ok"], false);
  EXPECT_EQ(r["erreurs"],
            json::parse(R"([{"code":"COMPTE_INCONNU",)"
                        R"("message":"Le compte général \"999999\" n'existe pas dans SAGE."}])"));
  // One line fewer than the seven of a successful request: the write line is the one missing.
  EXPECT_EQ(lignes_.size(), 6u) << "pas de ligne d'écriture";
  // The default covers a company file without a "clients" key, as no client was ever added to it.
  EXPECT_TRUE(compta().value("clients", json::array()).empty());
}

} // namespace
} // namespace vandrake::essais
