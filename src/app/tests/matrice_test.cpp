// The fault matrix: each request of the demonstration and of the variants below that succeeds is
// run once with the stand-in counting its calls, then once per call with that one call failing.
// Every run answers coded SAGE_ errors, says when Sage kept part of the work, and leaves no
// reference behind; the codes reached, together with the business stops that company data
// reach, cover every SAGE_ code that the operation files hold.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/methodes.h"
#include "app/reference.h"
#include "sageom/conn.h"
#include "simulateur/test_support/simulateur_essai.h"

namespace vandrake::app {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
namespace essai = simulateur::essai;

constexpr std::string_view texteFaute = "Refus de la matrice.";

// Methods whose operations share source files, checked together against those files' codes.
struct Groupe {
  std::string nom;
  std::vector<std::string> methodes;
  std::vector<std::string> sources; // under src/sageom

  friend void PrintTo(const Groupe& g, std::ostream* os) { *os << g.nom; }
};

const std::vector<Groupe>& groupes() {
  static const std::vector<Groupe> liste = {
      {"Ecriture", {"compta.ecriture.create"}, {"compta/ecriture.cpp"}},
      {"Articles",
       {"gescom.article.create", "gescom.article.champPersonnalise.declare"},
       {"gescom/article.cpp"}},
      {"Tiers",
       {"compta.client.create", "compta.fournisseur.create"},
       {"compta/client.cpp", "compta/fournisseur.cpp", "compta/tiers.cpp"}},
      // The analytic postings of an entry are made by the section's operations.
      {"Affaire", {"compta.affaire.create", "compta.ecriture.create"}, {"compta/affaire.cpp"}},
      {"Collaborateur", {"compta.collaborateur.create"}, {"compta/collaborateur.cpp"}},
      {"Rib", {"compta.rib.create"}, {"compta/tiersbanque.cpp"}},
      {"Contact", {"compta.contact.create"}, {"compta/tierscontact.cpp"}},
      {"AdresseLivraison", {"compta.adresseLivraison.create"}, {"compta/clientlivraison.cpp"}},
      {"Acompte", {"gescom.acompte.create"}, {"gescom/acompte.cpp"}},
      {"Reglement", {"gescom.reglement.create"}, {"gescom/reglement.cpp"}},
      {"Fabrication",
       {"gescom.preparationFabrication.create", "gescom.ordreFabrication.create",
        "gescom.bonFabrication.create"},
       {"gescom/fabrication.cpp"}},
      {"FabricationTransformation",
       {"gescom.fabrication.transformer"},
       {"gescom/fabrication_transformation.cpp"}},
      {"Document", {"gescom.document.create"}, {"gescom/document.cpp"}},
      {"Transformation", {"gescom.document.transform"}, {"gescom/transform.cpp"}},
      {"DocumentInterne", {"gescom.documentInterne.create"}, {"gescom/documentinterne.cpp"}},
      {"MouvementStock", {"gescom.mouvementStock.create"}, {"gescom/stock.cpp"}},
      {"Transfert", {"gescom.transfertDepot.create"}, {"gescom/transfert.cpp"}},
      {"Emplacement", {"gescom.emplacementDepot.create"}, {"gescom/emplacement.cpp"}},
      {"Nomenclature", {"gescom.nomenclature.create"}, {"gescom/nomenclature.cpp"}},
      {"Tarifs",
       {"gescom.tarifClient.create", "gescom.tarifFournisseur.create"},
       {"gescom/tarif.cpp"}},
  };
  return liste;
}

std::string lireTexte(const fs::path& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream contenu;
  contenu << f.rdbuf();
  return contenu.str();
}

fs::path sources() {
  return fs::path(VANDRAKE_DOSSIER_SOURCES);
}

fs::path dossierDemo() {
  return sources() / "demo" / "dossiers" / fs::path(u8"Démo") / "om";
}

// The SAGE_ codes written as literals in a source file.
std::set<std::string> codesDuSource(const std::string& relatif) {
  const std::string texte = lireTexte(sources() / "src" / "sageom" / relatif);
  static const std::regex code("\"(SAGE_[A-Z0-9_]+)\"");
  std::set<std::string> codes;
  for (auto it = std::sregex_iterator(texte.begin(), texte.end(), code);
       it != std::sregex_iterator(); ++it) {
    codes.insert((*it)[1]);
  }
  return codes;
}

struct Demande {
  std::string fichier;
  std::string methode;
  Json data;
  std::string arret = {};         // the business stop a variant ends on, from company data
  Json documents = Json::array(); // commercial documents added to the company before it
};

// The demonstration's requests, in the order of their names (the order a scan runs them).
std::vector<Demande> demandesDemo() {
  std::vector<Demande> demandes;
  for (const fs::directory_entry& e : fs::directory_iterator(dossierDemo())) {
    if (e.path().extension() == ".json") {
      Json j = Json::parse(lireTexte(e.path()));
      demandes.push_back({e.path().filename().string(), j["methode"], j["data"]});
    }
  }
  std::sort(demandes.begin(), demandes.end(),
            [](const Demande& a, const Demande& b) { return a.fichier < b.fichier; });
  return demandes;
}

// Requests beyond the demonstration's, run after them on the company they leave: the fields
// they leave empty, the update path of an existing third party.
std::vector<Demande> variantes() {
  return {
      {"v-client-existant",
       "compta.client.create",
       {{"code", "CDURAND"}, {"compteGeneral", "411000"}, {"intitule", "Durand et fils SA"}}},
      {"v-fournisseur-existant",
       "compta.fournisseur.create",
       {{"code", "FMARTIN"}, {"compteGeneral", "401000"}, {"intitule", "Martin"}}},
      {"v-collaborateur-acheteur",
       "compta.collaborateur.create",
       {{"matricule", "C050"}, {"nom", "Petit"}, {"prenom", "Jean"}, {"acheteur", true}}},
      {"v-rib-complet",
       "compta.rib.create",
       {{"fournisseur", "FMARTIN"},
        {"iban", "FR1420041010050500013M02606"},
        {"bic", "PSSTFRPPPAR"},
        {"intitule", "Compte second"},
        {"banque", "20041"},
        {"guichet", "01005"},
        {"compte", "0500013M026"},
        {"cle", "06"},
        {"commentaire", "Variante"}}},
      {"v-contact-telephones",
       "compta.contact.create",
       {{"client", "CDURAND"},
        {"nom", "Durand"},
        {"prenom", "Luc"},
        {"telephone", "0102030406"},
        {"fax", "0102030407"}}},
      {"v-livraison-telecom",
       "compta.adresseLivraison.create",
       {{"client", "CDURAND"},
        {"intitule", "Entrepôt Sud"},
        {"email", "sud@durand.fr"},
        {"telephone", "0491000000"}}},
      {"v-ecriture-lignes",
       "compta.ecriture.create",
       {{"journal", "VTE"},
        {"date", "2026-03-31"},
        {"intitule", "Facture Durand"},
        {"lignes",
         {{{"compteGeneral", "411000"},
           {"tiers", "CDURAND"},
           {"sens", "D"},
           {"montant", 100},
           {"intitule", "Ligne client"},
           {"refPiece", "REF-1"}},
          {{"compteGeneral", "706000"}, {"sens", "C"}, {"montant", 100}}}}}},
      {"v-ecriture-piece",
       "compta.ecriture.create",
       {{"journal", "ODM"},
        {"piece", "OD-0001"},
        {"date", "2026-03-31"},
        {"lignes",
         {{{"compteGeneral", "411000"}, {"tiers", "CDURAND"}, {"sens", "D"}, {"montant", 50}},
          {{"compteGeneral", "706000"}, {"sens", "C"}, {"montant", 50}}}}}},
      {"v-affaire-existante",
       "compta.affaire.create",
       {{"numero", "AFF-DEMO"}, {"intitule", "Rénovation de la mairie"}}},
      // Back from the location the demonstration's transfer filled.
      {"v-transfert-emplacement",
       "gescom.transfertDepot.create",
       {{"depotOrigine", "Magasin"},
        {"depotDestination", "Entrepôt principal"},
        {"lignes",
         {{{"article", "TABLE01"},
           {"quantite", 1},
           {"emplacementOrigine", "B2"},
           {"emplacementDestination", "A1"}}}}}},
      {"v-transformation-sans-ligne",
       "gescom.document.transform",
       {{"typeDocumentSource", 10}, {"pieceSource", "BC00900"}, {"transformation", "livrer"}},
       "SAGE_AUCUN_RESULTAT",
       {{{"DO_Cle", "10:BC00900"},
         {"DO_Type", 10},
         {"DO_Piece", "BC00900"},
         {"DO_Date", "2026-10-01 00:00:00"},
         {"CT_Num", "CDURAND"},
         {"espece", "DocumentVente"}}}},
      {"v-reglement-sans-tiers",
       "gescom.reglement.create",
       {{"typeDocumentFacture", 60},
        {"pieceFacture", "FA00900"},
        {"modeReglement", "Chèque"},
        {"montant", 10}},
       "SAGE_TIERS_FACTURE",
       {{{"DO_Cle", "60:FA00900"},
         {"DO_Type", 60},
         {"DO_Piece", "FA00900"},
         {"DO_Date", "2026-10-01 00:00:00"},
         {"DO_NetAPayer", 10.0},
         {"espece", "DocumentVente"}}}},
  };
}

Json societeDemo() {
  Json societe = Json::parse(lireTexte(dossierDemo() / "demo.mae"));
  societe["utilisateurs"] = {{{"nom", essai::utilisateur}, {"motDePasse", essai::motDePasse}}};
  // A journal numbered by hand, for the piece of an entry.
  societe["compta"]["journaux"].push_back(
      {{"JO_Num", "ODM"}, {"JO_Intitule", "Opérations diverses"}, {"JO_NumPiece", 0}});
  return societe;
}

// A failure message that says Sage kept part of the work (" (écriture enregistrée dans SAGE)",
// " (règlement 1 enregistré dans SAGE, non imputé)"): one rule for every partial write.
bool ditEnregistre(const std::string& message) {
  static const std::regex mention(" \\([^()]* enregistr[ée]+s? dans SAGE(, [^()]*)?\\)$");
  return std::regex_search(message, mention);
}

// Commercial methods whose failure after a write names the record as their success does
// (`piece` or `identifiant`), so that the feeding program finds it without sending again.
const std::set<std::string> nommentCeQuIlsEcrivent = {
    "gescom.document.create",
    "gescom.document.transform",
    "gescom.reglement.create",
    "gescom.documentInterne.create",
    "gescom.preparationFabrication.create",
    "gescom.ordreFabrication.create",
    "gescom.bonFabrication.create",
    "gescom.fabrication.transformer",
    "gescom.mouvementStock.create",
    "gescom.transfertDepot.create",
};

// The calls that read that name: when they fail, there is nothing to name.
bool litLeNom(const std::string& methode, const std::string& membre) {
  if (membre == "DO_Piece" || membre == "ListDocumentsResult") {
    return true;
  }
  return methode == "gescom.document.transform" && (membre == "Count" || membre == "Item");
}

// The company without the empty tables that a lookup leaves in the stand-in's state.
Json sansTablesVides(Json societe) {
  for (const char* moitie : {"compta", "gescom"}) {
    if (!societe.contains(moitie)) {
      continue;
    }
    Json& tables = societe[moitie];
    for (auto it = tables.begin(); it != tables.end();) {
      it = it->is_array() && it->empty() ? tables.erase(it) : std::next(it);
    }
  }
  return societe;
}

std::string enTexte(const model::Reponse& r) {
  std::string texte = r.ok ? "ok" : "échec";
  for (const model::Erreur& e : r.erreurs) {
    texte += " | " + e.code + ": " + e.message;
  }
  return texte;
}

// Calls whose failure, mid-write, a lookup turns into a business answer that does not carry
// Sage's text: the failure stays coded and nothing leaks, but its cause is lost.
const std::set<std::string> causesPerdues = {
    "Ecriture.EC_No",              // SAGE_ANALYTIQUE_EC_NO: the entry number read back as ""
    "Collection.Item",             // SAGE_FAMILLE: the family list skips an unreadable item
    "Famille.FA_CodeFamille",      // SAGE_FAMILLE: likewise
    "DocumentVente.DO_NetAPayer",  // SAGE_MONTANT: an unreadable amount reads as 0
    "DocumentEcheance.DR_Montant", // SAGE_MONTANT: likewise for an instalment
    "DocumentVente.DO_Piece",      // SAGE_FACTURE: an unreadable piece reads as empty
    "DocumentEcheance.DR_No",      // SAGE_ECHEANCE_INCONNUE: an unreadable instalment is skipped
    "DocumentLigne.InfoLibre",     // SAGE_LIGNE: the free field retried with another type
    "InfoLibre.Item",              // likewise
};

// The answered code is one its method declares, and, when Sage kept part of the work, one it
// declares as coming after a write: the reference's list of those codes cannot drift from what
// the operations do.
void verifierDeclare(const std::string& methode, const model::Erreur& e, bool ecrit) {
  const auto& table = methodes();
  auto entree =
      std::find_if(table.begin(), table.end(), [&](const Entree& t) { return t.nom == methode; });
  ASSERT_NE(entree, table.end()) << methode;
  bool declare = false;
  bool declareEcrit = false;
  for (const CasErreur& cas : entree->doc.codes) {
    if (couvre(cas, e.code)) {
      declare = true;
      declareEcrit = declareEcrit || cas.ecrit;
    }
  }
  EXPECT_TRUE(declare) << methode << " ne déclare pas " << e.code;
  if (ecrit) {
    EXPECT_TRUE(declareEcrit) << methode << " ne déclare pas " << e.code
                              << " après une écriture: " << e.message;
  }
}

struct Issue {
  model::Reponse reponse;
  Json avant; // the company as the request found it
  Json apres; // the company once the request is handled
};

class Matrice : public essai::AvecSimulateur, public ::testing::WithParamInterface<Groupe> {
protected:
  // The connection parameters of the stand-in company file at `chemin`.
  static model::Connexion connexionA(const std::string& chemin) {
    return {.mode = "mae",
            .mae = chemin,
            .login = std::string(essai::utilisateur),
            .motDePasse = std::string(essai::motDePasse)};
  }

  // Runs one request on a fresh copy of `societe`, with `regle` in force from its first write
  // (its checks' lookups answer codes of their own); checks that the references come back to
  // what the open connection holds.
  Issue executer(const Json& societe, const Demande& d, const Json& regle = nullptr,
                 bool compter = false) {
    const std::string chemin = ecrireSociete(societe);
    const model::Connexion connexion = connexionA(chemin);
    Resultat<sageom::Conn> conn = sageom::Open(connexion);
    if (!conn) {
      ADD_FAILURE() << conn.faute().texte();
      return {};
    }
    const std::map<std::string, int> ouvertes = controle_.references();
    Json avantRequete = sansTablesVides(controle_.etatSociete(chemin));
    const AvantEcriture avant = [&]() -> std::optional<model::Reponse> {
      if (!regle.is_null()) {
        controle_.ajouterFaute(regle);
      }
      if (compter) {
        controle_.compterAppels();
      }
      return std::nullopt;
    };
    const model::Requete requete{connexion, d.methode, json::Brut(d.data.dump())};
    Issue issue{aiguiller(*conn, requete, nullptr, avant), std::move(avantRequete), {}};
    if (compter) {
      appels_ = controle_.appelsComptes();
    }
    controle_.effacerFautes();
    EXPECT_TRUE(essai::seulesReferences(controle_, ouvertes)) << d.fichier << " " << regle;
    issue.apres = sansTablesVides(controle_.etatSociete(chemin));
    return issue;
  }

  // The request checked only, on a fresh copy of `societe`.
  model::Reponse verifier(const Json& societe, const std::string& methode, const Json& data) {
    const model::Connexion connexion = connexionA(ecrireSociete(societe));
    Resultat<sageom::Conn> conn = sageom::Open(connexion);
    if (!conn) {
      ADD_FAILURE() << conn.faute().texte();
      return {};
    }
    return aiguillerVerification(*conn, {connexion, methode, json::Brut(data.dump())}, nullptr);
  }

  // A request the checks accept, without one key its method's schema requires (at the top, or
  // in the first record of a list), or with a text outside one of its enumerations, is refused
  // by the checks: the schema requires nothing that the checks do not.
  void chaqueCleRequiseRetiree(const Json& societe, const Demande& d) {
    Resultat<std::string> texte = schemaMethode(d.methode);
    ASSERT_TRUE(texte);
    const Json schema = Json::parse(*texte);
    auto retirer = [&](const Json& requises, auto&& sans) {
      for (const Json& cle : requises) {
        Json data = d.data;
        if (!sans(data, cle.get<std::string>())) {
          continue;
        }
        const model::Reponse r = verifier(societe, d.methode, data);
        ++retirees_;
        EXPECT_FALSE(r.ok) << d.fichier << " sans " << cle << " passe les contrôles";
      }
    };
    retirer(schema.value("required", Json::array()),
            [](Json& data, const std::string& cle) { return data.erase(cle) > 0; });
    for (const auto& [cle, propriete] : schema["properties"].items()) {
      if (propriete.contains("enum") && d.data.contains(cle)) {
        Json data = d.data;
        data[cle] = data[cle].get<std::string>() + "x";
        ++retirees_;
        EXPECT_FALSE(verifier(societe, d.methode, data).ok)
            << d.fichier << " avec " << cle << "=" << data[cle] << " passe les contrôles";
      }
    }
    for (const auto& [liste, propriete] : schema["properties"].items()) {
      if (!propriete.contains("items") || !propriete["items"].contains("required")) {
        continue;
      }
      retirer(propriete["items"]["required"],
              [&, &liste = liste](Json& data, const std::string& cle) {
                return data.contains(liste) && data[liste].is_array() && !data[liste].empty() &&
                       data[liste][0].erase(cle) > 0;
              });
    }
  }

  // The request with each of the calls it makes failing in turn.
  void chaqueAppelEnEchec(const Json& societe, const Demande& d) {
    const std::string refus = essai::texteAutomation(essai::codes::exception, texteFaute);
    for (const auto& [espece, membres] : std::map(appels_)) {
      for (const auto& [membre, n] : membres) {
        for (int i = 0; i < n; ++i) {
          const Json regle = {{"espece", espece},
                              {"membre", membre},
                              {"apres", i},
                              {"pendant", 1},
                              {"echec", texteFaute}};
          SCOPED_TRACE(d.fichier + " " + regle.dump());
          Issue issue = executer(societe, d, regle);
          const model::Reponse& r = issue.reponse;
          if (r.ok) {
            toleres_.insert(espece + "." + membre);
            continue;
          }
          ASSERT_FALSE(r.erreurs.empty());
          bool cite = false;
          for (const model::Erreur& e : r.erreurs) {
            EXPECT_TRUE(e.code.starts_with("SAGE_")) << enTexte(r);
            cite = cite || e.message.find(refus) != std::string::npos;
            atteints_.insert(e.code);
          }
          EXPECT_TRUE(cite || causesPerdues.contains(espece + "." + membre)) << enTexte(r);
          const bool ecrit = issue.apres != issue.avant;
          for (const model::Erreur& e : r.erreurs) {
            verifierDeclare(d.methode, e, ecrit);
          }
          // An idempotency key is given back only when nothing was written.
          if (ecrit) {
            model::Requete requete;
            requete.methode = d.methode;
            EXPECT_TRUE(ecritureDansSagePossible(requete, r)) << enTexte(r);
          }
          EXPECT_EQ(ditEnregistre(r.erreurs.back().message), ecrit)
              << enTexte(r) << "\n"
              << Json::diff(issue.avant, issue.apres).dump().substr(0, 400);
          if (ecrit && nommentCeQuIlsEcrivent.contains(d.methode) && !litLeNom(d.methode, membre)) {
            EXPECT_FALSE(r.piece.empty() && r.identifiant.empty()) << enTexte(r);
          }
        }
      }
    }
  }

  std::map<std::string, std::map<std::string, int>> appels_;
  std::set<std::string> atteints_;
  std::set<std::string> toleres_;
  int retirees_ = 0;
};

TEST_P(Matrice, ChaqueAppelEnEchecDonneUnCodeSageEtNeLaisseRien) {
  const Groupe& g = GetParam();
  Json societe = societeDemo();
  int executees = 0;
  std::vector<Demande> demandes = demandesDemo();
  const std::size_t demo = demandes.size();
  for (Demande& v : variantes()) {
    demandes.push_back(std::move(v));
  }
  for (std::size_t i = 0; i < demandes.size(); ++i) {
    const Demande& d = demandes[i];
    for (const Json& document : d.documents) {
      societe["gescom"]["documents"].push_back(document);
    }
    const bool duGroupe =
        std::find(g.methodes.begin(), g.methodes.end(), d.methode) != g.methodes.end();
    Issue reussie = executer(societe, d, nullptr, duGroupe);
    const model::Reponse& r = reussie.reponse;
    if (i >= demo) {
      EXPECT_EQ(r.ok ? "" : r.erreurs.front().code, d.arret) << d.fichier << " " << enTexte(r);
    }
    if (duGroupe && r.ok) {
      ++executees;
      chaqueCleRequiseRetiree(societe, d);
      chaqueAppelEnEchec(societe, d);
    }
    // A business stop from company data: its code is reached; it says whether Sage kept a part.
    if (duGroupe && !r.ok && !r.erreurs.empty()) {
      for (const model::Erreur& e : r.erreurs) {
        if (e.code.starts_with("SAGE_")) {
          atteints_.insert(e.code);
        }
        verifierDeclare(d.methode, e, reussie.apres != reussie.avant);
      }
      EXPECT_EQ(ditEnregistre(r.erreurs.back().message), reussie.apres != reussie.avant)
          << d.fichier << " " << enTexte(r);
    }
    societe = reussie.apres;
  }
  std::set<std::string> possibles;
  for (const std::string& s : g.sources) {
    possibles.merge(codesDuSource(s));
  }
  std::vector<std::string> manquants;
  std::set_difference(possibles.begin(), possibles.end(), atteints_.begin(), atteints_.end(),
                      std::back_inserter(manquants));
  int atteints = static_cast<int>(possibles.size() - manquants.size());
  std::cout << "[matrice] " << g.nom << " : " << executees << " demande(s), " << atteints << "/"
            << possibles.size() << " codes atteints, " << retirees_
            << " clé(s) requise(s) ou énumérée(s) essayée(s)";
  for (const std::string& m : manquants) {
    std::cout << " -" << m;
  }
  for (const std::string& t : toleres_) {
    std::cout << " ~" << t;
  }
  std::cout << "\n";
  EXPECT_GT(executees, 0);
  EXPECT_EQ(manquants, std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Methodes, Matrice, ::testing::ValuesIn(groupes()),
                         [](const ::testing::TestParamInfo<Groupe>& parametre) {
                           return parametre.param.nom;
                         });

} // namespace
} // namespace vandrake::app
