// Several processes writing one company at once, through the stand-in's automation calls: entries
// encoded by the entry process, stock documents numbered at Write and their lines moving the
// stock. Every record is kept once, and the numbers each process read back are those stored.
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "simulateur/tests/appels.h"
#include "simulateur/tests/enfants.h"

namespace vandrake::simulateur::essai {
namespace {

using automation::Objet;
using automation::Valeur;
using Json = nlohmann::json;

// The test forks children that share one company file, while each opens its own pair of
// applications. In every round a child encodes an entry and writes a stock document with its line,
// keeping the numbers it reads back. It leaves them in a file of its own beside the company. Once
// the children have ended, the parent compares these files with the stored state and checks the
// totals, so a lost record, a number given twice or a missed stock movement shows.
constexpr int processus = 3;
// Rounds per child. With 3 children this makes 36 entries of two lines each, and 36 stock
// documents of one line each.
constexpr int tours = 12;

// Holds what the children look up: the two accounts and the journal for encoder(), the item and
// the depot for entrerEnStock(). All of them move the same stock record, which starts at 10.
Json societeAPlusieurs() {
  Json societe = societeMinimale();
  societe["compta"]["comptesG"] = {{{"CG_Num", "411000"}}, {{"CG_Num", "706000"}}};
  societe["compta"]["journaux"] = {{{"JO_Num", "VTE"}, {"JO_NumPiece", 1}}};
  societe["gescom"] = {
      {"familles", {{{"FA_CodeFamille", "MAT"}}}},
      {"articles", {{{"AR_Ref", "VIS"}, {"FA_CodeFamille", "MAT"}}}},
      {"depots", {{{"DE_No", 1}, {"DE_Intitule", "Principal"}}}},
      {"stocks", {{{"AR_Ref", "VIS"}, {"DE_No", 1}, {"AS_QteSto", 10.0}}}},
  };
  return societe;
}

// In a child process: a failed call ends it with its text.
Valeur exiger(Resultat<Valeur> r, const char* quoi) {
  // A test assertion in a child would mark only the child's copy of the results, so failure is
  // passed on as exit status 1, which attendreEnfants() checks. _exit also skips the exit handlers
  // inherited from the parent.
  if (!r) {
    std::fprintf(stderr, "%s: %s\n", quoi, r.faute().texte().c_str());
    ::_exit(1);
  }
  return std::move(*r);
}

// Also ends the child when the call succeeds but returns something other than an object.
Objet objetExige(Resultat<Valeur> r, const char* quoi) {
  Valeur v = exiger(std::move(r), quoi);
  if (!v.estObjet()) {
    std::fprintf(stderr, "%s: pas d'objet\n", quoi);
    ::_exit(1);
  }
  return v.objet();
}

Objet ouvrirApplication(std::string_view progId, const std::string& chemin, const Objet& compta) {
  Objet application = *automation::creer(progId);
  (void)application.ecrire("Name", {}, texte(chemin));
  if (compta) {
    (void)application.ecrire("CptaApplication", {}, Valeur::objet(compta));
  }
  Objet loggable = objetExige(application.lire("Loggable"), "Loggable");
  (void)loggable.ecrire("UserName", {}, texte(std::string(utilisateur)));
  (void)loggable.ecrire("UserPwd", {}, texte(std::string(motDePasse)));
  exiger(application.appeler("Open"), "Open");
  return application;
}

// One balanced two-line entry of journal VTE; the numbers and piece read back from it.
Json encoder(const Objet& cpta, int p, int i) {
  Objet process = objetExige(cpta.appeler("CreateProcess_Encoder"), "CreateProcess_Encoder");
  Objet journal = objetExige(objetExige(cpta.lire("FactoryJournal"), "FactoryJournal")
                                 .appeler("ReadNumero", std::vector{texte("VTE")}),
                             "ReadNumero");
  (void)process.ecrire("Journal", {}, Valeur::objet(journal));
  (void)process.ecrire("EC_Reference", {}, texte(std::to_string(p) + "-" + std::to_string(i)));
  Objet comptes = objetExige(cpta.lire("FactoryCompteG"), "FactoryCompteG");
  Objet lignes = objetExige(process.lire("FactoryEcritureIn"), "FactoryEcritureIn");
  // 10 on each account with opposite directions, so the entry balances. Both lines carry the
  // reference of the process, such as 2-11 for the last round of the last child.
  for (const auto& [compte, sens] : {std::pair{"411000", 0}, std::pair{"706000", 1}}) {
    Objet ligne = objetExige(lignes.appeler("Create"), "Create");
    (void)ligne.ecrire("CompteG", {},
                       Valeur::objet(objetExige(
                           comptes.appeler("ReadNumero", std::vector{texte(compte)}), "compte")));
    (void)ligne.ecrire("EC_Sens", {}, Valeur::entier(sens));
    (void)ligne.ecrire("EC_Montant", {}, Valeur::flottant(10));
    exiger(ligne.appeler("WriteDefault"), "WriteDefault");
  }
  // The lines are only gathered until this call; the numbers are read afterwards from the list of
  // written entries.
  exiger(process.appeler("Process"), "Process");
  Json lues = Json::array();
  Objet sortie = objetExige(process.lire("ListEcrituresOut"), "ListEcrituresOut");
  Resultat<std::vector<Valeur>> ecrites = sortie.enumerer();
  for (const Valeur& e : *ecrites) {
    lues.push_back({{"EC_No", exiger(e.objet().lire("EC_No"), "EC_No").entier()},
                    {"EC_Piece", exiger(e.objet().lire("EC_Piece"), "EC_Piece").texte()}});
  }
  return lues;
}

// A stock entry (180) of `p + 1` screws numbered at Write, and its line; the piece read back.
std::string entrerEnStock(const Objet& cial, int p) {
  Objet document = objetExige(objetExige(cial.lire("FactoryDocumentStock"), "FactoryDocumentStock")
                                  .appeler("CreateType", std::vector{Valeur::entier(180)}),
                              "CreateType");
  Objet depot = objetExige(objetExige(cial.lire("FactoryDepot"), "FactoryDepot")
                               .appeler("ReadIntitule", std::vector{texte("Principal")}),
                           "ReadIntitule");
  (void)document.ecrire("DepotStockage", {}, Valeur::objet(depot));
  // Must come before the line, which needs a stored document, and it is also where the piece is
  // numbered.
  exiger(document.appeler("Write"), "Write du document");
  Objet ligne = objetExige(
      objetExige(document.lire("FactoryDocumentLigne"), "FactoryDocumentLigne").appeler("Create"),
      "Create");
  Objet article = objetExige(objetExige(cial.lire("FactoryArticle"), "FactoryArticle")
                                 .appeler("ReadReference", std::vector{texte("VIS")}),
                             "ReadReference");
  // The quantity depends on the child, so a lost movement changes the total by an amount that
  // differs from child to child.
  const Valeur args[] = {Valeur::objet(article), Valeur::flottant(p + 1)};
  exiger(ligne.appeler("SetDefaultArticle", args), "SetDefaultArticle");
  exiger(ligne.appeler("Write"), "Write de la ligne");
  return exiger(document.lire("DO_Piece"), "DO_Piece").texte();
}

class Concurrence : public AvecSimulateur {};

TEST_F(Concurrence, ProcessusQuiEcriventEnsembleGardentChaqueEnregistrementEtDesNumerosDistincts) {
  const std::string chemin = ecrireSociete(societeAPlusieurs());
  std::vector<pid_t> enfants;
  for (int p = 0; p < processus; ++p) {
    // The applications are opened after the fork, so no child inherits one from the parent.
    const pid_t enfant = ::fork();
    if (enfant == 0) {
      Json lu = {{"ecritures", Json::array()}, {"pieces", Json::array()}};
      {
        // The inner block destroys both applications before the child ends; _exit would not run
        // the destructors of local objects.
        Objet cpta = ouvrirApplication("Objets100c.Cpta.Stream.1", chemin, Objet());
        Objet cial = ouvrirApplication("Objets100c.Cial.Stream.1", chemin, cpta);
        for (int i = 0; i < tours; ++i) {
          for (const Json& e : encoder(cpta, p, i)) {
            lu["ecritures"].push_back(e);
          }
          lu["pieces"].push_back(entrerEnStock(cial, p));
        }
      }
      // The temporary stream is flushed and closed at the end of this statement. That must happen
      // before _exit, which does not flush it.
      std::ofstream(chemin + ".lu-" + std::to_string(p)) << lu.dump();
      ::_exit(0);
    }
    enfants.push_back(enfant);
  }
  // The stored state and the children's files are complete only once every child has ended.
  attendreEnfants(enfants);

  const Json societe = controle_.etatSociete(chemin);
  // A multiset, because the two lines of an entry share one reference and both must be counted.
  std::multiset<std::string> references;
  std::map<std::int64_t, std::string> stockees; // EC_No: piece
  for (const Json& e : societe["compta"]["ecritures"]) {
    references.insert(e.value("EC_Reference", ""));
    // emplace refuses a key already present, so an EC_No given to two lines is caught here.
    EXPECT_TRUE(stockees.emplace(e.value("EC_No", 0), e.value("EC_Piece", "")).second)
        << "EC_No " << e["EC_No"] << " stocké deux fois";
  }
  std::map<std::string, int> documents;
  for (const Json& d : societe["gescom"]["documents"]) {
    ++documents[d.value("DO_Piece", "")];
  }
  EXPECT_EQ(societe["gescom"]["lignes"].size(), std::size_t{processus * tours});
  double attendu = 10;
  for (int p = 0; p < processus; ++p) {
    // Ends at 10 + (1 + 2 + 3) * 12 = 82.
    attendu += (p + 1) * tours;
    for (int i = 0; i < tours; ++i) {
      EXPECT_EQ(references.count(std::to_string(p) + "-" + std::to_string(i)), 2u) << p << "-" << i;
    }
    std::ifstream fichier(chemin + ".lu-" + std::to_string(p));
    // With exceptions off, an absent or truncated file gives a discarded value, which the next
    // check rejects.
    const Json lu = Json::parse(fichier, nullptr, false);
    ASSERT_TRUE(lu.is_object()) << p;
    for (const Json& e : lu["ecritures"]) {
      auto it = stockees.find(e["EC_No"].get<std::int64_t>());
      ASSERT_NE(it, stockees.end()) << e;
      EXPECT_EQ(it->second, e["EC_Piece"]) << e;
    }
    for (const Json& piece : lu["pieces"]) {
      // A piece that was read back but not stored would be inserted here with a count of 0 and
      // fail the comparison; a number stored twice would give 2.
      EXPECT_EQ(documents[piece.get<std::string>()], 1) << piece;
    }
  }
  EXPECT_EQ(stockees.size(), std::size_t{processus * tours * 2});
  EXPECT_EQ(documents.size(), std::size_t{processus * tours});
  // Entry pieces: one per entry, all distinct.
  std::set<std::string> piecesEcritures;
  for (const auto& [numero, piece] : stockees) {
    piecesEcritures.insert(piece);
  }
  // 72 lines but 36 pieces: the two lines of an entry share theirs, and no two entries do.
  EXPECT_EQ(piecesEcritures.size(), std::size_t{processus * tours});
  // Concurrent writers must update the seeded record, not add others beside it.
  ASSERT_EQ(societe["gescom"]["stocks"].size(), 1u);
  EXPECT_EQ(societe["gescom"]["stocks"][0]["AS_QteSto"].get<double>(), attendu);
}

} // namespace
} // namespace vandrake::simulateur::essai
