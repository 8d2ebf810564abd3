// Customers and suppliers against the stand-in: creation, update, siAbsent, the label cut, the
// stand-in's refusals, and every write step's failure with what it leaves stored.
#include <functional>

#include "sageom/compta/client.h"
#include "sageom/compta/fournisseur.h"
#include "sageom/compta/tests/societe_tiers.h"

namespace vandrake::sageom::compta::essai {
namespace {

using model::ClientRequeteDTO;
using model::FournisseurRequeteDTO;

// Checks how customer and supplier accounts are created and updated, first through single
// requests, then through tables that run the same steps on both kinds. Each call looks the account
// up by its code and then either updates it, creates it, or leaves it alone when `siAbsent` is
// set. The table tests arm one fault in the simulated server, call through a `Sorte`, and compare
// the error code with what is stored. Some of those cases leave an account stored, so the main
// table reopens the test company after each one.
class ComptesTiers : public AvecSocieteTiers {};

TEST_F(ComptesTiers, UnClientCreeAvecTousSesChamps) {
  model::Reponse r = CreerClient(conn(), {.code = "C002",
                                          .compteGeneral = "411000",
                                          .intitule = "Lefèvre et fils",
                                          .siret = "12345678901234",
                                          .email = "compta@lefevre.fr",
                                          .telephone = "0320000000",
                                          .adresse = "3 place du Marché",
                                          .codePostal = "59000",
                                          .ville = "Lille",
                                          .pays = "France"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "C002");
  EXPECT_EQ(r.message, "Client créé.");
  // Kept in a named variable because `c` below refers into it.
  Json stockes = enregistrements("clients", "CT_Num", "C002");
  ASSERT_EQ(stockes.size(), 1u);
  const Json& c = stockes[0];
  EXPECT_EQ(c["CT_Intitule"], "Lefèvre et fils");
  EXPECT_EQ(c["CG_NumPrinc"], "411000");
  EXPECT_EQ(c["CT_Siret"], "12345678901234");
  EXPECT_EQ(c["CT_EMail"], "compta@lefevre.fr");
  EXPECT_EQ(c["CT_Telephone"], "0320000000");
  EXPECT_EQ(c["CT_Adresse"], "3 place du Marché");
  EXPECT_EQ(c["CT_CodePostal"], "59000");
  EXPECT_EQ(c["CT_Ville"], "Lille");
  EXPECT_EQ(c["CT_Pays"], "France");
}

TEST_F(ComptesTiers, SiAbsentLaisseLeClientExistantIntact) {
  const Json avant = controle_.etatSociete(chemin_);
  // The label differs from the stored one, so an unwanted write would show in the comparison of
  // the whole state.
  model::Reponse r = CreerClient(
      conn(),
      {.code = "C001", .compteGeneral = "411000", .intitule = "Autre nom", .siAbsent = true});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, "C001");
  EXPECT_EQ(r.message, "Client déjà existant, inchangé.");
  EXPECT_EQ(controle_.etatSociete(chemin_), avant);

  // The same request without `siAbsent` now replaces the label, which shows that the flag alone
  // held it back.
  r = CreerClient(conn(), {.code = "C001", .compteGeneral = "411000", .intitule = "Autre nom"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "Client mis à jour.");
  EXPECT_EQ(enregistrements("clients", "CT_Num", "C001")[0]["CT_Intitule"], "Autre nom");
}

TEST_F(ComptesTiers, UneMiseAJourNeToucheQueCeQuiEstDonne) {
  // Code, general account and label are given, and the e-mail is the one value that differs from
  // what is stored.
  model::Reponse r = CreerClient(conn(), {.code = "C001",
                                          .compteGeneral = "411000",
                                          .intitule = "Durand SA",
                                          .email = "nouveau@durand.fr"});
  ASSERT_TRUE(r.ok) << r.erreurs[0].message;
  // A copy, not a reference: `enregistrements` returns a temporary array that is gone at the end
  // of the statement.
  Json c = enregistrements("clients", "CT_Num", "C001")[0];
  EXPECT_EQ(c["CT_EMail"], "nouveau@durand.fr");
  EXPECT_EQ(c["CT_Telephone"], "0102030405");
  EXPECT_EQ(c["CT_Adresse"], "1 rue de la Paix");
  EXPECT_EQ(c["CT_CodePostal"], "75002");
  EXPECT_EQ(c["CT_Ville"], "Paris");
  EXPECT_EQ(c["CT_Pays"], "France");
}

TEST_F(ComptesTiers, LIntituleFournisseurEstCoupeA35Octets) {
  struct Cas {
    std::string intitule;
    std::string ecrit;
  };
  const std::string lettres(34, 'a');
  // The limit is in bytes, and "é" takes two in UTF-8. 34 letters plus "é" make 36 bytes, so the
  // whole character goes and 34 remain; 34 letters plus "e" make exactly 35 and pass uncut.
  const Cas cas[] = {
      {std::string(40, 'b'), std::string(35, 'b')},
      {lettres + "é", lettres},
      {lettres + "e", lettres + "e"},
  };
  // F002 is created by the first case and updated by the next two, so the cut is checked on both
  // paths.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.intitule);
    model::Reponse r = CreerFournisseur(
        conn(), {.code = "F002", .compteGeneral = "401000", .intitule = c.intitule});
    ASSERT_TRUE(r.ok) << r.erreurs[0].message;
    EXPECT_EQ(enregistrements("fournisseurs", "CT_Num", "F002")[0]["CT_Intitule"], c.ecrit);
  }
  // The customer side sends the whole text.
  ASSERT_TRUE(
      CreerClient(conn(),
                  {.code = "C002", .compteGeneral = "411000", .intitule = std::string(40, 'b')})
          .ok);
  EXPECT_EQ(enregistrements("clients", "CT_Num", "C002")[0]["CT_Intitule"], std::string(40, 'b'));
}

TEST_F(ComptesTiers, LesRefusDeSageArriventALEcriture) {
  const Json avant = controle_.etatSociete(chemin_);
  // The code has 18 characters, one over the limit quoted in the message. The refusal comes from
  // Write, not from the step that sets the number.
  model::Reponse r = CreerClient(
      conn(), {.code = std::string(18, 'C'), .compteGeneral = "411000", .intitule = "Trop long"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_WRITE");
  EXPECT_EQ(r.erreurs[0].message,
            "Write(): " + refus("Le numéro de compte CCCCCCCCCCCCCCCCCC dépasse 17 caractères."));

  // Customers and suppliers share their numbers.
  r = CreerFournisseur(conn(), {.code = "C001", .compteGeneral = "401000", .intitule = "Doublon"});
  ASSERT_EQ(r.erreurs.size(), 1u);
  EXPECT_EQ(r.erreurs[0].code, "SAGE_WRITE");
  EXPECT_EQ(r.erreurs[0].message, "Write(): " + refus("Le compte tiers C001 existe déjà."));
  // Neither refusal may have stored anything, so one comparison covers both.
  EXPECT_EQ(controle_.etatSociete(chemin_), avant);
}

// The two kinds of account, for the tables that run on both.
struct Sorte {
  std::string espece; // "Client"
  std::string table;  // "clients"
  // The error codes expected when the existence check, the reading of an existing account and the
  // second request for the factory fail.
  std::string existe, lecture, fabrique;
  std::string existant; // a stored account
  // Sends a complete request for the given code. Whether it creates or updates depends on that
  // code being stored already.
  std::function<model::Reponse(const Conn&, const std::string& code)> creer;
};

// Every field given, so that every step runs.
template <typename DTO> DTO complet(std::string code, std::string compte) {
  // One template serves both request types because they have these field names in common.
  // Designated initialisers must follow the order in which the fields are declared.
  return {.code = std::move(code),
          .compteGeneral = std::move(compte),
          .intitule = "Nom",
          .siret = "12345678901234",
          .email = "a@b.fr",
          .telephone = "0100000000",
          .adresse = "rue",
          .codePostal = "75000",
          .ville = "Paris",
          .pays = "France"};
}

// The two kinds differ in their general account: 411000 for the customer, 401000 for the supplier,
// both stored in the test company.
const Sorte sortes[] = {
    {"Client", "clients", "SAGE_CLIENT", "SAGE_LIRE_CLIENT", "SAGE_FACTORY_CLIENT", "C001",
     [](const Conn& conn, const std::string& code) {
       return CreerClient(conn, complet<ClientRequeteDTO>(code, "411000"));
     }},
    {"Fournisseur", "fournisseurs", "SAGE_FOURNISSEUR", "SAGE_LIRE_FOURNISSEUR",
     "SAGE_FACTORY_FOURNISSEUR", "F001",
     [](const Conn& conn, const std::string& code) {
       return CreerFournisseur(conn, complet<FournisseurRequeteDTO>(code, "401000"));
     }},
};

TEST_F(ComptesTiers, ChaqueEtapeDEcritureDonneSonCode) {
  struct Cas {
    std::string code;
    std::string espece; // "" for the account's own kind
    std::string membre;
    // How many matching calls go through before the fault strikes. The factory is requested for
    // the existence check and again for the creation, so 0 breaks the first request and 1 the
    // second. Likewise CT_Num with 1 lets the number be set and fails when it is read back after
    // Write.
    int apres = 0;
    bool nouveau = true; // creation, or update of the stored account
    bool ecrit = false;  // the account is stored all the same
  };
  for (const Sorte& sorte : sortes) {
    // Built inside the loop because the codes and kinds depend on the current `sorte`.
    const Cas cas[] = {
        {sorte.existe, "Factory" + sorte.espece, "ExistNumero"},
        {sorte.existe, "ApplicationCompta", "Factory" + sorte.espece},
        {sorte.lecture, "Factory" + sorte.espece, "ReadNumero", 0, false},
        {sorte.fabrique, "ApplicationCompta", "Factory" + sorte.espece, 1},
        {"SAGE_CREATE", "Factory" + sorte.espece, "Create"},
        {"SAGE_CREATE", "", "@creation"},
        {"SAGE_CT_NUM", "", "CT_Num"},
        {"SAGE_CT_NUM", "", "CT_Num", 0, false},
        {"SAGE_COMPTEG", "FactoryCompteG", "ReadNumero"},
        {"SAGE_SET_COMPTEG", "", "CompteGPrinc"},
        {"SAGE_CT_INTITULE", "", "CT_Intitule"},
        {"SAGE_CT_SIRET", "", "CT_Siret"},
        {"SAGE_TELECOM", "", "Telecom"},
        {"SAGE_EMAIL", "Telecom", "EMail"},
        {"SAGE_TELEPHONE", "Telecom", "Telephone"},
        {"SAGE_ADRESSE", "", "Adresse"},
        {"SAGE_ADRESSE_RUE", "Adresse", "Adresse"},
        {"SAGE_CODE_POSTAL", "Adresse", "CodePostal"},
        {"SAGE_VILLE", "Adresse", "Ville"},
        {"SAGE_PAYS", "Adresse", "Pays"},
        {"SAGE_WRITE", "", "Write"},
        {"SAGE_WRITE", "", "Write", 0, false},
        {"SAGE_CT_NUM_RELECTURE", "", "CT_Num", 1, true, true},
        {"SAGE_CT_NUM_RELECTURE", "", "CT_Num", 1, false, true},
    };
    for (const Cas& c : cas) {
      const std::string espece = c.espece.empty() ? sorte.espece : c.espece;
      SCOPED_TRACE(sorte.espece + ": " + espece + "." + c.membre +
                   (c.nouveau ? " (création)" : ""));
      controle_.effacerFautes();
      const Json avant = table(sorte.table);
      controle_.ajouterFaute(
          {{"espece", espece}, {"membre", c.membre}, {"apres", c.apres}, {"echec", "Refusé."}});
      // N001 is not in the company, so it leads to a creation; the stored code leads to an update.
      model::Reponse r = sorte.creer(conn(), c.nouveau ? "N001" : sorte.existant);
      controle_.effacerFautes();

      EXPECT_FALSE(r.ok);
      ASSERT_EQ(r.erreurs.size(), 1u);
      EXPECT_EQ(r.erreurs[0].code, c.code);
      // When only the reading back fails, the account is already written, and the message has to
      // tell the caller so.
      const std::string mention =
          c.code == "SAGE_CT_NUM_RELECTURE" ? " (tiers enregistré dans SAGE)" : "";
      EXPECT_TRUE(r.erreurs[0].message.ends_with(refus("Refusé.") + mention))
          << r.erreurs[0].message;
      // No identifier is returned on failure, even in the cases where the account was stored.
      EXPECT_TRUE(r.identifiant.empty());
      EXPECT_TRUE(seulesApplications());
      if (c.ecrit) {
        // "Nom" is the label sent by `complet`. For an update it replaces the stored label, so
        // finding it proves that the write took place.
        EXPECT_EQ(enregistrements(sorte.table, "CT_Num", c.nouveau ? "N001" : sorte.existant)
                      .at(0)["CT_Intitule"],
                  "Nom");
      } else {
        EXPECT_EQ(table(sorte.table), avant);
      }
      // Back to the company of the test for the next case.
      conn_->Close();
      // The old connection is closed and released before SetUp, called here by hand, prepares a
      // new one. Without this, an N001 left by a read-back case would make later creation cases
      // run as updates.
      conn_.reset();
      SetUp();
    }
  }
}

TEST_F(ComptesTiers, UnSetDefaultRefuseNArretePasLaCreation) {
  for (const Sorte& sorte : sortes) {
    SCOPED_TRACE(sorte.espece);
    controle_.effacerFautes();
    controle_.ajouterFaute(
        {{"espece", sorte.espece}, {"membre", "SetDefault"}, {"echec", "Refusé."}});
    // Gives NClient and NFournisseur, which are not stored, so both calls are creations and reach
    // SetDefault.
    const std::string code = "N" + sorte.espece;
    model::Reponse r = sorte.creer(conn(), code);
    EXPECT_TRUE(r.ok) << (r.erreurs.empty() ? "" : r.erreurs[0].message);
    EXPECT_EQ(enregistrements(sorte.table, "CT_Num", code).size(), 1u);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(ComptesTiers, UneEtapeQuiNeRendAucunObjetEstUnEchec) {
  struct Cas {
    std::string code;
    std::string espece;
    std::string membre;
    int apres = 0;
  };
  // Here the call itself succeeds but answers with no object, and each of these steps needs one to
  // go on. The factory case skips one call, since the first request serves the existence check.
  const Cas cas[] = {
      {"SAGE_FACTORY_CLIENT", "ApplicationCompta", "FactoryClient", 1},
      {"SAGE_CREATE", "FactoryClient", "Create"},
      {"SAGE_COMPTEG", "FactoryCompteG", "ReadNumero"},
      {"SAGE_TELECOM", "Client", "Telecom"},
      {"SAGE_ADRESSE", "Client", "Adresse"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.espece + "." + c.membre);
    controle_.effacerFautes();
    controle_.ajouterFaute({{"espece", c.espece},
                            {"membre", c.membre},
                            {"apres", c.apres},
                            {"reponse", {{"type", "vide"}}}});
    // `sortes[0]` is the customer, which is why the kinds above are the customer's own.
    model::Reponse r = sortes[0].creer(conn(), "N001");
    ASSERT_EQ(r.erreurs.size(), 1u);
    EXPECT_EQ(r.erreurs[0].code, c.code);
    // Nothing was stored, so N001 remains free and the next case is again a creation without
    // reopening the company.
    EXPECT_TRUE(enregistrements("clients", "CT_Num", "N001").empty());
    EXPECT_TRUE(seulesApplications());
  }
}

} // namespace
} // namespace vandrake::sageom::compta::essai
