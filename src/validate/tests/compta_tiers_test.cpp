// Pre-write checks of accounts and of the records under them, against the stand-in's company.
#include <functional>

#include "sageom/compta/tests/societe_tiers.h"
#include "validate/compta_tiers.h"
#include "validate/tests/table_controles.h"

namespace vandrake::validate {
namespace {

using sageom::compta::essai::AvecSocieteTiers;
using sageom::essai::refus;
using Json = nlohmann::json;

// Runs the checks of customers, suppliers, bank details, contacts and delivery addresses as
// tables. Each case gives a name, a function that waits for the connection, the errors expected in
// order and, where a lookup must fail, the fault rules. Small lambdas wrap each request in such a
// function, so different request types can sit in one table.
class ControlesTiers : public TableDeControles<AvecSocieteTiers> {};

// One character over the 17 a supplier's code may have. The same text passes as a customer's code.
const std::string dixHuit(18, 'F');

// The fill constructor of std::string repeats a single byte, while "É" takes two in UTF-8, so
// whole motifs are appended instead: 17 turns give 17 characters in 34 bytes. A count of zero or
// less gives an empty text.
std::string repeter(std::string_view motif, int fois) {
  std::string texte;
  for (int i = 0; i < fois; ++i) {
    texte += motif;
  }
  return texte;
}

// Length is counted in characters, not bytes: four "é" take eight bytes and still pass a limit of
// 4. A text exactly at the limit passes, as does an empty one under a limit of 0; the fifth "é"
// brings the error.
TEST(ErreurLongueur, CompteLesCaracteres) {
  EXPECT_FALSE(erreurLongueur("", 0, "X", "Le champ"));
  EXPECT_FALSE(erreurLongueur("éééé", 4, "X", "Le champ"));
  auto e = erreurLongueur("ééééé", 4, "X_TROP_LONG", "Le champ");
  // The error is read through the arrow below, so the test must stop here if there is none.
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, "X_TROP_LONG");
  EXPECT_EQ(e->message, "Le champ dépasse 4 caractères.");
}

// Customers and suppliers go through the same three steps, code, title and account, and one
// failing step doesn't hide the next. They differ in the wording and in the limit of 17
// characters, which only the supplier's code has here.
TEST_F(ControlesTiers, ClientsEtFournisseurs) {
  using model::ClientRequeteDTO;
  using model::FournisseurRequeteDTO;
  // The request is captured by copy because d is gone once client returns, well before the table
  // calls the inner function.
  auto client = [](ClientRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return Client(conn, d); };
  };
  auto fournisseur = [](FournisseurRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return Fournisseur(conn, d); };
  };
  // The 18-character supplier code also lacks a title and names an unknown account, so all three
  // errors must come out in order. An account is quoted in the message with its inner quotes
  // escaped: 41"1 is shown as "41\"1".
  verifier({
      {"client vide",
       client({}),
       {{"CODE_MANQUANT", "Le code client est obligatoire."},
        {"INTITULE_MANQUANT", "L'intitulé client est obligatoire."},
        {"COMPTE_MANQUANT", "Le compte général collectif est obligatoire."}}},
      {"fournisseur vide",
       fournisseur({}),
       {{"CODE_MANQUANT", "Le code fournisseur est obligatoire."},
        {"INTITULE_MANQUANT", "L'intitulé fournisseur est obligatoire."},
        {"COMPTE_MANQUANT", "Le compte général collectif est obligatoire."}}},
      {"code fournisseur de 18 caractères",
       fournisseur({.code = dixHuit, .compteGeneral = "999999"}),
       {{"CODE_TROP_LONG", "Le code fournisseur dépasse 17 caractères."},
        {"INTITULE_MANQUANT", "L'intitulé fournisseur est obligatoire."},
        {"COMPTE_INCONNU", "Le compte général \"999999\" n'existe pas dans SAGE."}}},
      {"code fournisseur de 17 caractères accentués",
       fournisseur({.code = repeter("É", 17), .compteGeneral = "401000", .intitule = "X"}),
       {}},
      {"code client de 18 caractères",
       client({.code = dixHuit, .compteGeneral = "411000", .intitule = "X"}),
       {}},
      {"compte inconnu",
       client({.code = "C9", .compteGeneral = "41\"1", .intitule = "X"}),
       {{"COMPTE_INCONNU", "Le compte général \"41\\\"1\" n'existe pas dans SAGE."}}},
  });

  // Account 411000 is known, so a lookup that fails must be reported under SAGE_COMPTE with its
  // own text, and never turned into COMPTE_INCONNU.
  verifier(
      {{"recherche du compte en échec",
        client({.code = "C9", .compteGeneral = "411000", .intitule = "X"}),
        {{"SAGE_COMPTE", "ExistNumero(): " + refus("Hors ligne.")}},
        {{{"espece", "FactoryCompteG"}, {"membre", "ExistNumero"}, {"echec", "Hors ligne."}}}}});
}

// Bank details and contacts need exactly one of customer or supplier: none gives TIERS_MANQUANT,
// both give TIERS_AMBIGU, and the other fields are checked in either case.
TEST_F(ControlesTiers, RibsContactsEtAdressesDeLivraison) {
  using model::AdresseLivraisonRequeteDTO;
  using model::ContactRequeteDTO;
  using model::RibRequeteDTO;
  auto rib = [](RibRequeteDTO d) { return [d](const sageom::Conn& conn) { return Rib(conn, d); }; };
  auto contact = [](ContactRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return Contact(conn, d); };
  };
  auto livraison = [](AdresseLivraisonRequeteDTO d) {
    return [d](const sageom::Conn& conn) { return AdresseLivraison(conn, d); };
  };
  const std::string ambigu = "Un seul de client/fournisseur doit être renseigné, pas les deux.";
  // The too-long values mostly sit one character over their limit, such as 35 for an IBAN held to
  // 34 or 12 for a BIC held to 11, and the IBAN of exactly 34 passes. Partners are searched by
  // role: F001 exists as a supplier but is unknown as a customer, and C001 the other way round.
  verifier({
      {"RIB sans tiers ni IBAN",
       rib({}),
       {{"TIERS_MANQUANT", "Un client ou un fournisseur est obligatoire."},
        {"IBAN_MANQUANT", "L'IBAN est obligatoire."}}},
      {"RIB aux deux tiers, les autres contrôles faits",
       rib({.client = "C001",
            .fournisseur = "F001",
            .iban = std::string(35, 'F'),
            .bic = "AGRIFRPPXXXX"}),
       {{"TIERS_AMBIGU", ambigu},
        {"IBAN_TROP_LONG", "L'IBAN dépasse 34 caractères."},
        {"BIC_TROP_LONG", "Le BIC dépasse 11 caractères."}}},
      {"RIB aux champs trop longs",
       rib({.client = "C001",
            .iban = std::string(34, 'F'),
            .banque = "123456",
            .guichet = "123456",
            .compte = "123456789012",
            .cle = "123"}),
       {{"BANQUE_TROP_LONGUE", "Le code banque dépasse 5 caractères."},
        {"GUICHET_TROP_LONG", "Le code guichet dépasse 5 caractères."},
        {"COMPTE_TROP_LONG", "Le numéro de compte dépasse 11 caractères."},
        {"CLE_TROP_LONGUE", "La clé RIB dépasse 2 caractères."}}},
      {"RIB d'un client inconnu",
       rib({.client = "F001", .iban = "FR76"}),
       {{"CLIENT_INCONNU", "Le client \"F001\" n'existe pas dans SAGE."}}},
      {"RIB d'un fournisseur inconnu",
       rib({.fournisseur = "C001", .iban = "FR76"}),
       {{"FOURNISSEUR_INCONNU", "Le fournisseur \"C001\" n'existe pas dans SAGE."}}},
      {"contact sans nom",
       contact({.fournisseur = "F001"}),
       {{"NOM_MANQUANT", "Le nom est obligatoire."}}},
      {"contact aux champs trop longs",
       contact({.client = "C001",
                .nom = std::string(36, 'n'),
                .prenom = std::string(36, 'p'),
                .email = std::string(81, 'e')}),
       {{"NOM_TROP_LONG", "Le nom dépasse 35 caractères."},
        {"PRENOM_TROP_LONG", "Le prénom dépasse 35 caractères."},
        {"EMAIL_TROP_LONG", "L'email dépasse 80 caractères."}}},
      {"contact aux deux tiers",
       contact({.client = "C001", .fournisseur = "F001", .nom = "N"}),
       {{"TIERS_AMBIGU", ambigu}}},
      {"adresse de livraison vide",
       livraison({}),
       {{"TIERS_MANQUANT", "Le client est obligatoire."},
        {"INTITULE_MANQUANT", "L'intitulé de l'adresse de livraison est obligatoire."}}},
      {"adresse de livraison d'un fournisseur",
       livraison({.client = "F001", .intitule = std::string(36, 'i')}),
       {{"CLIENT_INCONNU", "Le client \"F001\" n'existe pas dans SAGE."},
        {"INTITULE_TROP_LONG", "L'intitulé dépasse 35 caractères."}}},
      {"adresse de livraison valable", livraison({.client = "C001", .intitule = "Dépôt"}), {}},
  });

  // Both lookups fail with the same text, so the code of the single error shows which one was
  // used: a request that names a customer must not search the suppliers, nor the reverse.
  const std::vector<Json> horsLigne = {
      {{"espece", "FactoryClient"}, {"membre", "ExistNumero"}, {"echec", "Hors ligne."}},
      {{"espece", "FactoryFournisseur"}, {"membre", "ExistNumero"}, {"echec", "Hors ligne."}}};
  const Attendue clientEnEchec{"SAGE_CLIENT", "ExistNumero(): " + refus("Hors ligne.")};
  verifier({
      {"recherche du client en échec",
       rib({.client = "C001", .iban = "FR76"}),
       {clientEnEchec},
       horsLigne},
      {"recherche du fournisseur en échec",
       contact({.fournisseur = "F001", .nom = "N"}),
       {{"SAGE_FOURNISSEUR", "ExistNumero(): " + refus("Hors ligne.")}},
       horsLigne},
      {"recherche du client de livraison en échec",
       livraison({.client = "C001", .intitule = "Dépôt"}),
       {clientEnEchec},
       horsLigne},
  });
}

} // namespace
} // namespace vandrake::validate
