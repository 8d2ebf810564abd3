/*
 * Builds a throwaway program folder for end-to-end tests, runs copies of the real binary in it and
 * hands back exit status, outputs and logs. A tree is made first, then filled with companies and
 * requests, then launched one run at a time or several at once. Passwords planted and outputs
 * captured on the way pile up in the tree, so the final secret check covers only what came before
 * it. Launching changes the current folder and environment of the whole test process and puts them
 * back afterwards.
 */
#include "app/tests/arbre.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <random>
#include <thread>

#include "plateforme/chemins.h"
#include "plateforme/fichiers.h"
#include "plateforme/systeme.h"
#include "simulateur/societe.h"

namespace vandrake::essais {
namespace {

namespace fs = std::filesystem;

// The detour through char8_t makes the path read the bytes as UTF-8; from plain char, Windows
// would use its code page.
fs::path cheminFs(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string versUtf8(const fs::path& chemin) {
  const std::u8string s = chemin.u8string();
  return std::string(s.begin(), s.end());
}

// Only makes the name; the folder is created later. The counter separates trees of one process,
// the random number and the clock those of test processes running side by side.
std::string dossierTemporaire() {
  static std::atomic<int> compteur = 0;
  std::random_device alea;
  const auto instant = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string nom = "vandrake-essai-" + std::to_string(alea()) + "-" +
                          std::to_string(instant % 1000000) + "-" + std::to_string(compteur++);
  return versUtf8(fs::temp_directory_path() / cheminFs(nom));
}

std::string lireOuVide(const std::string& chemin) {
  Resultat<std::string> contenu = plateforme::lireFichier(chemin);
  return contenu ? *contenu : std::string();
}

// Appends to the caller's list, so the recursion gathers the whole tree in one vector; folders
// themselves are not listed.
void tousLesFichiers(const std::string& dossier, std::vector<std::string>& fichiers) {
  Resultat<std::vector<plateforme::Entree>> entrees = plateforme::listerDossier(dossier);
  if (!entrees) {
    return;
  }
  for (const plateforme::Entree& e : *entrees) {
    const std::string chemin = plateforme::joindre(dossier, e.nom);
    if (e.estDossier) {
      tousLesFichiers(chemin, fichiers);
    } else {
      fichiers.push_back(chemin);
    }
  }
}

// The standard output of a run kept for the schema test (scripts/valider-schemas.py) in the
// folder the build names: one file per run of the test, its arguments as a JSON array on the
// first line, then the output as written.
void garderSortie(const std::vector<std::string>& arguments, const std::string& sortie) {
#ifdef VANDRAKE_REPONSES_ESSAIS
  const std::optional<std::string> dossier = VANDRAKE_REPONSES_ESSAIS;
#else
  const std::optional<std::string> dossier;
#endif
  const ::testing::TestInfo* essai = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!dossier || essai == nullptr) {
    return;
  }
  // Counts over the whole process, so a test that launches the program several times gets a new
  // file for each run.
  static int numero = 0;
  std::string nom = std::string(essai->test_suite_name()) + "." + essai->name() + "-" +
                    std::to_string(++numero) + ".sortie";
  // Parameterised tests have slashes in their names, which would be taken for folders:
  // "A/Cas.Nom/0-3.sortie" becomes "A_Cas.Nom_0-3.sortie".
  std::replace(nom.begin(), nom.end(), '/', '_');
  EXPECT_TRUE(plateforme::creerDossiers(*dossier));
  EXPECT_TRUE(plateforme::ecrireFichier(plateforme::joindre(*dossier, nom),
                                        nlohmann::json(arguments).dump() + "\n" + sortie));
}

// "[HH:MM:SS.mmm] texte" gives "texte"; other lines stay whole.
std::string texteEtape(const std::string& ligne) {
  // The size is tested first so that the indexes below exist. In "[12:34:56.789] ok" the bracket
  // closes at 13 and the text starts at 15, which gives "ok".
  const bool horodatee = ligne.size() > 15 && ligne[0] == '[' && ligne[13] == ']' &&
                         ligne[3] == ':' && ligne[6] == ':' && ligne[9] == '.';
  return horodatee ? ligne.substr(15) : ligne;
}

// Points the temporary folder of the programs run at `dossier` while it lives.
class TemporaireDesProgrammes {
public:
  // Child processes inherit these variables, so the change must be in place before they start.
  // Each old value is saved before it is overwritten, for the destructor to put back.
  explicit TemporaireDesProgrammes(const std::string& dossier) {
    for (std::size_t i = 0; i < std::size(noms_); ++i) {
      anciennes_[i] = plateforme::variableEnvironnement(noms_[i]);
      plateforme::definirVariableEnvironnement(noms_[i], dossier);
    }
  }
  ~TemporaireDesProgrammes() {
    for (std::size_t i = 0; i < std::size(noms_); ++i) {
      plateforme::definirVariableEnvironnement(noms_[i], anciennes_[i]);
    }
  }
  // A copy would restore the variables a second time, perhaps while another run still needs them
  // changed.
  TemporaireDesProgrammes(const TemporaireDesProgrammes&) = delete;
  TemporaireDesProgrammes& operator=(const TemporaireDesProgrammes&) = delete;

private:
  // TMPDIR is the POSIX name, TMP and TEMP are the Windows ones; setting all three serves both.
  static constexpr const char* noms_[] = {"TMPDIR", "TMP", "TEMP"};
  std::optional<std::string> anciennes_[std::size(noms_)];
};

} // namespace

nlohmann::json Execution::reponse() const {
  // With exceptions off, output that is not JSON gives a discarded value instead of throwing, so
  // the test can still look at the status and the error stream.
  return nlohmann::json::parse(sortie, nullptr, false);
}

// The other two paths are built from base_, so base_ must stay declared before them in the class:
// members are initialised in declaration order.
Arbre::Arbre()
    : base_(dossierTemporaire()), racine_(plateforme::joindre(base_, "programme")),
      temporaire_(plateforme::joindre(base_, "temporaire")) {
  const std::string source = versUtf8(fs::absolute(cheminFs(VANDRAKE_BINAIRE)));
  // Made absolute because the current folder changes during launches.
  outilSecrets_ = versUtf8(fs::absolute(cheminFs(VANDRAKE_OUTIL_SECRETS)));
  binaire_ = plateforme::joindre(racine_, plateforme::nomDe(source));
  EXPECT_TRUE(plateforme::creerDossiers(racine_));
  EXPECT_TRUE(plateforme::creerDossiers(temporaire_));
  // The program runs from a copy so that its own folder is the test's tree and not the build
  // folder.
  fs::copy_file(cheminFs(source), cheminFs(binaire_), fs::copy_options::overwrite_existing);
  secrets_.push_back(std::string(motDePasse));
}

Arbre::~Arbre() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignoree;
  fs::remove_all(cheminFs(base_), ignoree);
}

std::string Arbre::chemin(std::string_view relatif) const {
  return plateforme::joindre(racine_, relatif);
}

// A failed ASSERT leaves only this function; the caller carries on, with the test marked as
// failed.
void Arbre::ecrire(std::string_view relatif, std::string_view contenu) const {
  const std::string cible = chemin(relatif);
  ASSERT_TRUE(plateforme::creerDossiers(plateforme::dossierDe(cible)));
  ASSERT_TRUE(plateforme::ecrireFichier(cible, contenu));
}

std::string Arbre::lire(std::string_view relatif) const {
  Resultat<std::string> contenu = plateforme::lireFichier(chemin(relatif));
  // EXPECT and not ASSERT, which cannot be used in a function that returns a value; a failure is
  // recorded and the caller gets an empty string.
  EXPECT_TRUE(contenu) << (contenu ? "" : contenu.faute().texte());
  return contenu ? *contenu : std::string();
}

nlohmann::json Arbre::societe(std::string_view relatif) const {
  auto societe = simulateur::Societe::ouvrir(chemin(relatif));
  auto* ouverte = std::get_if<std::shared_ptr<simulateur::Societe>>(&societe);
  EXPECT_TRUE(ouverte != nullptr) << "société " << relatif;
  // The empty object lets the caller's lookups go on after the failure is recorded.
  return ouverte ? (*ouverte)->contenu() : nlohmann::json::object();
}

bool Arbre::existe(std::string_view relatif) const {
  return fs::exists(cheminFs(chemin(relatif)));
}

// A folder that cannot be listed gives an empty list without failing the test, so callers can ask
// about folders that may not exist yet.
std::vector<std::string> Arbre::noms(std::string_view dossier) const {
  std::vector<std::string> noms;
  Resultat<std::vector<plateforme::Entree>> entrees = plateforme::listerDossier(chemin(dossier));
  if (entrees) {
    for (const plateforme::Entree& e : *entrees) {
      noms.push_back(e.nom);
    }
  }
  return noms;
}

std::vector<std::string> Arbre::marques(std::string_view om) const {
  std::vector<std::string> liste = noms(std::string(om) + "/.en-cours");
  std::erase(liste, ".reclamations");
  return liste;
}

void Arbre::creerSociete(const Societe& societe) {
  nlohmann::json donnees = {{"utilisateurs", {{{"nom", utilisateur}, {"motDePasse", motDePasse}}}}};
  // Replaces whole top-level keys: a company that brings its own "utilisateurs" loses the default
  // user.
  donnees.update(societe.donnees);
  const std::string dossier = "dossiers/" + societe.nom;
  ecrire(dossier + "/om/" + societe.nom + ".mae", donnees.dump());
  if (!societe.identifiants) {
    return;
  }
  // The default password is registered by the constructor; only a different one has to be added to
  // the secrets searched for.
  if (societe.motDePasseStocke != motDePasse) {
    secrets_.push_back(societe.motDePasseStocke);
  }
  const nlohmann::json identifiants = {{"login", utilisateur},
                                       {"motDePasse", societe.motDePasseStocke}};
  const std::string entree = plateforme::joindre(base_, "identifiants.json");
  ASSERT_TRUE(plateforme::ecrireFichier(entree, identifiants.dump()));
  // The tool's standard output and error share this one file.
  const std::string sortie = plateforme::joindre(base_, "outil.txt");
  Resultat<int> statut = plateforme::executer(
      {outilSecrets_, chemin(dossier + "/chat/secrets.dat")}, {entree, sortie, sortie});
  // Removed before the status is checked, so it goes even when the tool fails; left in place, the
  // clear password would be found by verifierSecrets.
  fs::remove(cheminFs(entree));
  sorties_.push_back(lireOuVide(sortie));
  ASSERT_TRUE(statut && *statut == 0) << sorties_.back();
}

std::string Arbre::demande(std::string_view societe, std::string_view fichier,
                           std::string_view contenu) const {
  const std::string relatif = "dossiers/" + std::string(societe) + "/om/" + std::string(fichier);
  ecrire(relatif, contenu);
  return chemin(relatif);
}

// With `sortie` given, standard output goes to that file and the returned execution has an empty
// output; nothing is kept for the schema test either.
Execution Arbre::lancer(const std::vector<std::string>& arguments, std::string_view entree,
                        const std::string& sortie) {
  const plateforme::Redirections flux{plateforme::joindre(base_, "entree.txt"),
                                      sortie.empty() ? plateforme::joindre(base_, "sortie.txt")
                                                     : sortie,
                                      plateforme::joindre(base_, "erreur.txt")};
  EXPECT_TRUE(plateforme::ecrireFichier(flux.entree, entree));
  std::vector<std::string> commande = prefixe_;
  commande.push_back(binaire_);
  commande.insert(commande.end(), arguments.begin(), arguments.end());
  // Relative request paths are taken from the program's folder.
  const fs::path ici = fs::current_path();
  fs::current_path(cheminFs(courant_.empty() ? racine_ : courant_));
  // The lambda bounds the life of the guard: the temporary folder variables are restored as soon
  // as the program ends.
  Resultat<int> statut = [&] {
    const TemporaireDesProgrammes temporaire(temporaire_);
    return plateforme::executer(commande, flux);
  }();
  fs::current_path(ici);
  EXPECT_TRUE(statut) << (statut ? "" : statut.faute().texte());
  // A status of -1 stands for a program that could not be run.
  Execution execution{statut ? *statut : -1, sortie.empty() ? lireOuVide(flux.sortie) : "",
                      lireOuVide(flux.erreur)};
  sorties_.push_back(execution.sortie);
  sorties_.push_back(execution.erreur);
  if (sortie.empty()) {
    garderSortie(arguments, execution.sortie);
  }
  return execution;
}

// Each run gets its own numbered stream files, while folder and environment are set once for all
// of them, since both belong to the whole process and could not differ between threads.
std::vector<Execution> Arbre::lancerEnsemble(const std::vector<std::vector<std::string>>& runs) {
  std::vector<std::vector<std::string>> commandes;
  std::vector<plateforme::Redirections> flux;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    commandes.push_back(prefixe_);
    commandes.back().push_back(binaire_);
    commandes.back().insert(commandes.back().end(), runs[i].begin(), runs[i].end());
    const std::string n = std::to_string(i);
    flux.push_back({plateforme::joindre(base_, "entree-" + n + ".txt"),
                    plateforme::joindre(base_, "sortie-" + n + ".txt"),
                    plateforme::joindre(base_, "erreur-" + n + ".txt")});
    EXPECT_TRUE(plateforme::ecrireFichier(flux.back().entree, ""));
  }
  // Sized in advance: each thread writes only its own element and the vector never moves, so no
  // lock is needed.
  std::vector<Resultat<int>> statuts(runs.size(), Resultat<int>(-1));
  const fs::path ici = fs::current_path();
  fs::current_path(cheminFs(courant_.empty() ? racine_ : courant_));
  {
    const TemporaireDesProgrammes temporaire(temporaire_);
    std::vector<std::thread> fils;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // The index is captured by value because the loop changes it; the rest is by reference and
      // outlives the threads, which are joined below.
      fils.emplace_back([&, i] { statuts[i] = plateforme::executer(commandes[i], flux[i]); });
    }
    // All must have ended before the guard and the current folder are restored, or a late program
    // would start with the wrong ones.
    for (std::thread& f : fils) {
      f.join();
    }
  }
  fs::current_path(ici);
  std::vector<Execution> executions;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_TRUE(statuts[i]) << (statuts[i] ? "" : statuts[i].faute().texte());
    executions.push_back(
        {statuts[i] ? *statuts[i] : -1, lireOuVide(flux[i].sortie), lireOuVide(flux[i].erreur)});
    sorties_.push_back(executions.back().sortie);
    sorties_.push_back(executions.back().erreur);
  }
  return executions;
}

std::vector<std::string> Arbre::journal(std::string_view dossier, std::string_view base) const {
  // The underscore keeps "a" from matching "ab_1.log", though "a_b_1.log" would still match.
  const std::string prefixe = std::string(base) + "_";
  std::vector<std::string> trouves;
  for (const std::string& nom : noms(dossier)) {
    if (nom.starts_with(prefixe) && nom.ends_with(".log")) {
      trouves.push_back(nom);
    }
  }
  EXPECT_EQ(trouves.size(), 1u) << "journal " << prefixe << "* dans " << dossier;
  // With none or several, there is no telling which log is meant, so no lines are returned.
  if (trouves.size() != 1) {
    return {};
  }
  std::vector<std::string> lignes;
  const std::string contenu = lire(std::string(dossier) + "/" + trouves.front());
  EXPECT_TRUE(contenu.ends_with("\n"));
  EXPECT_EQ(contenu.find('\r'), std::string::npos);
  std::size_t debut = 0;
  // The final line feed adds no empty line: "a\nb\n" gives "a" and "b", then the start reaches 4,
  // the size, and the loop stops.
  while (debut < contenu.size()) {
    std::size_t fin = contenu.find('\n', debut);
    if (fin == std::string::npos) {
      fin = contenu.size();
    }
    lignes.push_back(texteEtape(contenu.substr(debut, fin - debut)));
    debut = fin + 1;
  }
  return lignes;
}

// To be called after the last run, while the tree still exists: it searches the outputs recorded
// so far and the files then on disk.
void Arbre::verifierSecrets() const {
  std::vector<std::string> fichiers;
  tousLesFichiers(base_, fichiers);
  for (const std::string& secret : secrets_) {
    for (const std::string& sortie : sorties_) {
      EXPECT_EQ(sortie.find(secret), std::string::npos) << sortie;
    }
    for (const std::string& fichier : fichiers) {
      const std::string nom = plateforme::nomDe(fichier);
      // Company files hold the user's password in clear, as creerSociete writes it, so they are
      // left out along with the credentials file and the program itself.
      if (nom.ends_with(".mae") || nom == "secrets.dat" || fichier == binaire_) {
        continue;
      }
      EXPECT_EQ(lireOuVide(fichier).find(secret), std::string::npos) << fichier;
    }
  }
}

nlohmann::json EssaiSociete::executer(std::string_view base, std::string_view methode,
                                      const nlohmann::json& data) {
  const nlohmann::json demande = {{"methode", methode}, {"data", data}};
  derniere_ = arbre.lancer({arbre.demande(societe_, std::string(base) + ".json", demande.dump())});
  const std::string om = "dossiers/" + societe_ + "/om/";
  // The exit status picks the folder: a run that ends with 0 must have left its log in "logs", any
  // other in "logs_erreurs".
  std::vector<std::string> lignes =
      arbre.journal(om + (derniere_.statut == 0 ? "logs" : "logs_erreurs"), base);
  // Drops the first four lines and the last: of seven, the fifth and sixth stay; of five, none. A
  // shorter log is kept whole.
  etapes_ = lignes.size() < 5 ? lignes : std::vector(lignes.begin() + 4, lignes.end() - 1);
  return derniere_.reponse();
}

// Opens the company file again at each call, so it shows what the last run left there; an absent
// table reads as an empty array.
nlohmann::json EssaiSociete::gescom(std::string_view table) const {
  const std::string fichier = "dossiers/" + societe_ + "/om/" + societe_ + ".mae";
  return arbre.societe(fichier)["gescom"].value(std::string(table), nlohmann::json::array());
}

} // namespace vandrake::essais
