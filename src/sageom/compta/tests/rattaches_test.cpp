// Bank accounts, contacts and delivery addresses against the stand-in: the searches, the byte
// cuts, and every write step's failure with what it leaves stored.
#include <functional>

#include "sageom/compta/clientlivraison.h"
#include "sageom/compta/tests/societe_tiers.h"
#include "sageom/compta/tiersbanque.h"
#include "sageom/compta/tierscontact.h"

namespace vandrake::sageom::compta::essai {
namespace {

using model::AdresseLivraisonRequeteDTO;
using model::ContactRequeteDTO;
using model::RibRequeteDTO;

// Checks the three calls that create or update a record under a customer or supplier: bank
// account, contact and delivery address. The first tests fix how a request is matched with a
// stored record, which decides between update and creation, and how texts are trimmed and cut
// before they are stored. The later ones run on the table from `operations()`, arming one fault at
// a time in the simulated server and comparing the returned code and the stored state. A fault
// stays armed until it is cleared, so the loops clear it after each call.
class Rattaches : public AvecSocieteTiers {};

TEST_F(Rattaches, UnRibEgalAuCasEtAuxBlancsPresMetAJourLeStocke) {
  // Differs from the stored IBAN of C001 by its lower-case country letters and its outer blanks,
  // neither of which may prevent the match.
  const std::string iban = "  fr7630006000011234567890189 ";
  model::Reponse r = CreerRib(conn(), {.client = "C001", .iban = iban, .guichet = "00001"});
  EXPECT_TRUE(r.ok);
  // The reply echoes the IBAN exactly as it was requested, blanks included, while the stored value
  // is trimmed.
  EXPECT_EQ(r.identifiant, iban);
  EXPECT_EQ(r.message, "RIB mis à jour.");
  Json ribs = enregistrements("banques", "CT_Num", "C001");
  // Still one record: the match was updated, not doubled. ASSERT_ protects the indexing that
  // follows.
  ASSERT_EQ(ribs.size(), 1u);
  // Stored as it is searched, without its surrounding blanks.
  EXPECT_EQ(ribs[0]["BT_IBAN"], "fr7630006000011234567890189");
  EXPECT_EQ(ribs[0]["BT_Guichet"], "00001");
  // The request gives no BIC, so the stored one has to survive the update.
  EXPECT_EQ(ribs[0]["BT_Bic"], "AGRIFRPP");
}

TEST_F(Rattaches, UnNouveauRibEtSesTextesCoupes) {
  // Blanks inside the key count: this IBAN is not the stored one.
  const std::string iban = "FR76 3000 6000 0112 3456 7890 189";
  // Two texts exceed their limits. The label is 34 one-byte letters plus "é", which takes two
  // bytes in UTF-8, so 36 bytes in all; the comment is 70 bytes.
  model::Reponse r = CreerRib(conn(), {.fournisseur = "F001",
                                       .iban = iban,
                                       .bic = "AGRIFRPP",
                                       .banque = "30006",
                                       .guichet = "00001",
                                       .compte = "12345678901",
                                       .cle = "89",
                                       .intitule = std::string(34, 'i') + "é",
                                       .commentaire = std::string(70, 'c')});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.message, "RIB créé.");
  Json ribs = enregistrements("banques", "BT_IBAN", iban);
  ASSERT_EQ(ribs.size(), 1u);
  const Json& rib = ribs[0];
  EXPECT_EQ(rib["CT_Num"], "F001");
  EXPECT_EQ(rib["BT_Bic"], "AGRIFRPP");
  EXPECT_EQ(rib["BT_Banque"], "30006");
  EXPECT_EQ(rib["BT_Guichet"], "00001");
  EXPECT_EQ(rib["BT_Compte"], "12345678901");
  EXPECT_EQ(rib["BT_Cle"], "89");
  // A cut at 35 bytes would split the "é", so the whole character is dropped and 34 bytes remain.
  EXPECT_EQ(rib["BT_Intitule"], std::string(34, 'i'));
  EXPECT_EQ(rib["BT_Commentaire"], std::string(60, 'c'));
  // The IBAN F001 already had is kept beside the new one.
  EXPECT_EQ(enregistrements("banques", "CT_Num", "F001").size(), 2u);
}

TEST_F(Rattaches, UnRibNeSeCherchePasChezUnAutreTiers) {
  // This IBAN is already stored, but under C001. The search covers the accounts of the requested
  // owner, so F001 gets a record of its own and the IBAN then exists twice.
  model::Reponse r =
      CreerRib(conn(), {.fournisseur = "F001", .iban = "FR7630006000011234567890189"});
  EXPECT_EQ(r.message, "RIB créé.");
  EXPECT_EQ(enregistrements("banques", "BT_IBAN", "FR7630006000011234567890189").size(), 2u);
}

TEST_F(Rattaches, UnContactAvecEmailNeSeReconnaitQueParSonEmail) {
  // Same name and first name as the stored contact, another e-mail: a new contact.
  model::Reponse r = CreerContact(
      conn(), {.client = "C001", .nom = "Durand", .prenom = "Paul", .email = "p.durand@durand.fr"});
  EXPECT_EQ(r.message, "Contact créé.");
  EXPECT_EQ(r.identifiant, "p.durand@durand.fr");
  // Two contacts were stored under C001, and the new one makes three.
  EXPECT_EQ(enregistrements("contacts", "CT_Num", "C001").size(), 3u);

  // Another name, the stored e-mail up to case and blanks: that contact.
  r = CreerContact(conn(), {.client = "C001",
                            .nom = "Durand-Martin",
                            .email = " PAUL@durand.fr",
                            .fonction = std::string(40, 'f'),
                            .portable = "0622222222",
                            .fax = "0133333333"});
  EXPECT_EQ(r.message, "Contact mis à jour.");
  Json contacts = enregistrements("contacts", "CT_No", "1");
  ASSERT_EQ(contacts.size(), 1u);
  const Json& c = contacts[0];
  EXPECT_EQ(c["Nom"], "Durand-Martin");
  // First name and telephone are absent from this request, so contact 1 keeps Paul and 0611111111
  // while the given fields are replaced.
  EXPECT_EQ(c["Prenom"], "Paul");
  // 40 bytes requested, 35 stored.
  EXPECT_EQ(c["Fonction"], std::string(35, 'f'));
  // The e-mail is matched without regard to case, but it is stored with the case of the request,
  // trimmed.
  EXPECT_EQ(c["CT_EMail"], "PAUL@durand.fr");
  EXPECT_EQ(c["CT_Telephone"], "0611111111");
  EXPECT_EQ(c["CT_TelPortable"], "0622222222");
  EXPECT_EQ(c["CT_Telecopie"], "0133333333");
}

TEST_F(Rattaches, UnContactSansEmailNiPrenomNeReconnaitQuUnPrenomVide) {
  // Both stored contacts of C001 are named Durand. Without an e-mail the search falls back on name
  // and first name: contact 1 has the first name Paul and is passed over, while contact 2 has two
  // blanks, which count as an empty first name.
  model::Reponse r =
      CreerContact(conn(), {.client = "C001", .nom = " durand", .telephone = "0144444444"});
  EXPECT_EQ(r.message, "Contact mis à jour.");
  // With no e-mail in the request, the identifier is the name, here trimmed, unlike the IBAN
  // echoed by CreerRib.
  EXPECT_EQ(r.identifiant, "durand");
  EXPECT_EQ(enregistrements("contacts", "CT_Num", "C001").size(), 2u);
  EXPECT_EQ(enregistrements("contacts", "CT_No", "2")[0]["CT_Telephone"], "0144444444");
  EXPECT_EQ(enregistrements("contacts", "CT_No", "2")[0]["Nom"], "durand");
  // The telephone of the contact with the other first name must not change.
  EXPECT_EQ(enregistrements("contacts", "CT_No", "1")[0]["CT_Telephone"], "0611111111");

  // The name and first name, joined, for a contact of a supplier.
  r = CreerContact(conn(), {.fournisseur = "F001", .nom = "Martin", .prenom = "Luc"});
  EXPECT_EQ(r.message, "Contact créé.");
  EXPECT_EQ(r.identifiant, "Martin Luc");
  // F001 starts without contacts, so this one comes from the creation.
  EXPECT_EQ(enregistrements("contacts", "CT_Num", "F001").size(), 1u);
}

TEST_F(Rattaches, UneAdresseDeLivraisonAuCasPresPrendLeCasDeLaDemande) {
  // The label differs from the stored "Entrepôt Nord" by case and outer blanks. Since the accented
  // "Ô" must match "ô" as well, a comparison that folds ASCII letters alone would create a second
  // address here.
  model::Reponse r = CreerAdresseLivraison(conn(), {.client = "C001",
                                                    .intitule = " ENTREPÔT NORD ",
                                                    .contact = std::string(36, 'k'),
                                                    .codePostal = "59000",
                                                    .email = "nord@durand.fr"});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.identifiant, " ENTREPÔT NORD ");
  EXPECT_EQ(r.message, "Adresse de livraison mise à jour.");
  Json adresses = enregistrements("livraisons", "CT_Num", "C001");
  ASSERT_EQ(adresses.size(), 1u);
  const Json& a = adresses[0];
  // The update also rewrites the label, so the stored text takes the capitals of the request,
  // without its blanks.
  EXPECT_EQ(a["LI_Intitule"], "ENTREPÔT NORD");
  EXPECT_EQ(a["LI_Contact"], std::string(35, 'k'));
  EXPECT_EQ(a["LI_CodePostal"], "59000");
  // No town was given, so the stored one stays.
  EXPECT_EQ(a["LI_Ville"], "Lille");
  EXPECT_EQ(a["LI_EMail"], "nord@durand.fr");

  r = CreerAdresseLivraison(conn(),
                            {.client = "C001", .intitule = "Entrepôt Sud", .ville = "Lyon"});
  EXPECT_EQ(r.message, "Adresse de livraison créée.");
  EXPECT_EQ(enregistrements("livraisons", "CT_Num", "C001").size(), 2u);
}

// One operation with every field given, its kinds, and its stored records.
struct Operation {
  std::string nom;
  std::function<model::Reponse(const Conn&)> creer;
  std::string table;
  std::string proprietaire; // the owner's kind
  std::string espece;       // the record's kind
  std::string fabrique;     // the owner's factory for it
  // One step to break: the fault is armed on `membre` of an object of kind `espece`, and the reply
  // is expected to carry `code`.
  struct Cas {
    std::string code;
    std::string espece;
    std::string membre;
  };
  std::vector<Cas> cas;
};

// Each request gives all the fields the operation can write, because a step for an empty field
// might not run and its fault would never fire. Each one also matches no stored record, so the
// call takes the creation path, with its search, Create and Write steps. A new write step needs a
// line in its operation's list.
std::vector<Operation> operations() {
  return {
      {"RIB",
       [](const Conn& conn) {
         // C001 holds a single IBAN, a French one, so this Belgian one is not found and a record
         // is created.
         return CreerRib(conn, {.client = "C001",
                                .iban = "BE68539007547034",
                                .bic = "GEBABEBB",
                                .banque = "53900",
                                .guichet = "75470",
                                .compte = "12345678901",
                                .cle = "34",
                                .intitule = "Compte courant",
                                .commentaire = "Principal"});
       },
       "banques",
       "Client",
       "TiersBanque",
       "FactoryTiersBanque",
       {{"SAGE_TIERS", "FactoryClient", "ReadNumero"},
        {"SAGE_FACTORY_TIERS_BANQUE", "Client", "FactoryTiersBanque"},
        {"SAGE_RECHERCHE_RIB", "FactoryTiersBanque", "List"},
        {"SAGE_RECHERCHE_RIB", "Collection", "Count"},
        {"SAGE_CREATE", "FactoryTiersBanque", "Create"},
        {"SAGE_BT_IBAN", "TiersBanque", "BT_IBAN"},
        {"SAGE_BT_BIC", "TiersBanque", "BT_Bic"},
        {"SAGE_BT_BANQUE", "TiersBanque", "BT_Banque"},
        {"SAGE_BT_GUICHET", "TiersBanque", "BT_Guichet"},
        {"SAGE_BT_COMPTE", "TiersBanque", "BT_Compte"},
        {"SAGE_BT_CLE", "TiersBanque", "BT_Cle"},
        {"SAGE_BT_INTITULE", "TiersBanque", "BT_Intitule"},
        {"SAGE_BT_COMMENTAIRE", "TiersBanque", "BT_Commentaire"},
        {"SAGE_WRITE", "TiersBanque", "Write"}}},
      {"contact",
       [](const Conn& conn) {
         // The list of F001's contacts is empty at this point, so the search finds nothing and the
         // creation steps run. The e-mail member is spelled `Email` on this path and `EMail` for a
         // delivery address, and the fault names have to follow.
         return CreerContact(conn, {.fournisseur = "F001",
                                    .nom = "Martin",
                                    .prenom = "Luc",
                                    .email = "luc@martin.fr",
                                    .fonction = "Gérant",
                                    .telephone = "0100000000",
                                    .portable = "0600000000",
                                    .fax = "0100000001"});
       },
       "contacts",
       "Fournisseur",
       "TiersContact",
       "FactoryTiersContact",
       {{"SAGE_TIERS", "FactoryFournisseur", "ReadNumero"},
        {"SAGE_FACTORY_TIERS_CONTACT", "Fournisseur", "FactoryTiersContact"},
        {"SAGE_RECHERCHE_CONTACT", "FactoryTiersContact", "List"},
        {"SAGE_CREATE", "FactoryTiersContact", "Create"},
        {"SAGE_NOM", "TiersContact", "Nom"},
        {"SAGE_PRENOM", "TiersContact", "Prenom"},
        {"SAGE_FONCTION", "TiersContact", "Fonction"},
        {"SAGE_TELECOM", "TiersContact", "Telecom"},
        {"SAGE_EMAIL", "Telecom", "Email"},
        {"SAGE_TELEPHONE", "Telecom", "Telephone"},
        {"SAGE_PORTABLE", "Telecom", "Portable"},
        {"SAGE_FAX", "Telecom", "Telecopie"},
        {"SAGE_WRITE", "TiersContact", "Write"}}},
      {"adresse de livraison",
       [](const Conn& conn) {
         // C001 stores only "Entrepôt Nord", so this label leads to a creation. Here SAGE_CREATE
         // is provoked through "@creation" on the record's kind, not through the factory's Create
         // as in the two other operations.
         return CreerAdresseLivraison(conn, {.client = "C001",
                                             .intitule = "Dépôt Est",
                                             .contact = "M. Petit",
                                             .adresse = "2 rue Haute",
                                             .codePostal = "67000",
                                             .ville = "Strasbourg",
                                             .pays = "France",
                                             .email = "est@durand.fr",
                                             .telephone = "0388000000"});
       },
       "livraisons",
       "Client",
       "ClientLivraison",
       "FactoryClientLivraison",
       {{"SAGE_CLIENT", "FactoryClient", "ReadNumero"},
        {"SAGE_FACTORY_CLIENT_LIVRAISON", "Client", "FactoryClientLivraison"},
        {"SAGE_RECHERCHE_ADRESSE_LIVRAISON", "FactoryClientLivraison", "List"},
        {"SAGE_CREATE", "ClientLivraison", "@creation"},
        {"SAGE_LI_INTITULE", "ClientLivraison", "LI_Intitule"},
        {"SAGE_LI_CONTACT", "ClientLivraison", "LI_Contact"},
        {"SAGE_ADRESSE", "ClientLivraison", "Adresse"},
        {"SAGE_ADRESSE_RUE", "Adresse", "Adresse"},
        {"SAGE_CODE_POSTAL", "Adresse", "CodePostal"},
        {"SAGE_VILLE", "Adresse", "Ville"},
        {"SAGE_PAYS", "Adresse", "Pays"},
        {"SAGE_TELECOM", "ClientLivraison", "Telecom"},
        {"SAGE_EMAIL", "Telecom", "EMail"},
        {"SAGE_TELEPHONE", "Telecom", "Telephone"},
        {"SAGE_WRITE", "ClientLivraison", "Write"}}},
  };
}

TEST_F(Rattaches, ChaqueEtapeDEcritureDonneSonCode) {
  for (const Operation& op : operations()) {
    // Taken again for each operation, because the previous one ended with a successful call that
    // stored a record.
    const Json avant = controle_.etatSociete(chemin_);
    for (const Operation::Cas& c : op.cas) {
      SCOPED_TRACE(op.nom + ": " + c.espece + "." + c.membre);
      controle_.ajouterFaute({{"espece", c.espece}, {"membre", c.membre}, {"echec", "Refusé."}});
      model::Reponse r = op.creer(conn());
      // Cleared before the checks, so that a failed ASSERT_ cannot leave the fault armed and the
      // next case meets its own fault alone.
      controle_.effacerFautes();

      EXPECT_FALSE(r.ok);
      ASSERT_EQ(r.erreurs.size(), 1u);
      EXPECT_EQ(r.erreurs[0].code, c.code);
      // Only the end is compared, because the start of the message varies with the step that
      // failed.
      EXPECT_TRUE(r.erreurs[0].message.ends_with(refus("Refusé."))) << r.erreurs[0].message;
      EXPECT_TRUE(seulesApplications());
      // A failure at any listed step, Write included, must leave the company as it was. The loop
      // relies on this too: a record left behind would turn the next case into an update, and its
      // Create step would not run.
      EXPECT_EQ(controle_.etatSociete(chemin_), avant);
    }
    // The same request passes once no fault is armed, which shows that the failures above came
    // from the faults and not from the data.
    model::Reponse r = op.creer(conn());
    EXPECT_TRUE(r.ok) << op.nom;
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Rattaches, UnSetDefaultRefuseNArretePasLaCreation) {
  for (const Operation& op : operations()) {
    SCOPED_TRACE(op.nom);
    controle_.ajouterFaute({{"espece", op.espece}, {"membre", "SetDefault"}, {"echec", "Refusé."}});
    // Counted before the call, so the check below proves that exactly one record was added
    // although SetDefault was refused.
    const std::size_t avant = table(op.table).size();
    model::Reponse r = op.creer(conn());
    controle_.effacerFautes();
    EXPECT_TRUE(r.ok) << (r.erreurs.empty() ? "" : r.erreurs[0].message);
    EXPECT_EQ(table(op.table).size(), avant + 1);
    EXPECT_TRUE(seulesApplications());
  }
}

TEST_F(Rattaches, UnElementIlliblePasseSonTour) {
  // The first item of the list cannot be read; the match is the next one.
  controle_.ajouterFaute(
      {{"espece", "Collection"}, {"membre", "Item"}, {"pendant", 1}, {"echec", "Illisible."}});
  // Without a first name the request matches contact 2, the second Durand. Had the unreadable item
  // ended the search, the reply could not be an update and a third contact might appear.
  model::Reponse r = CreerContact(conn(), {.client = "C001", .nom = "Durand"});
  EXPECT_EQ(r.message, "Contact mis à jour.");
  EXPECT_EQ(enregistrements("contacts", "CT_Num", "C001").size(), 2u);
  EXPECT_TRUE(seulesApplications());
}

} // namespace
} // namespace vandrake::sageom::compta::essai
