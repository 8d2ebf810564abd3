// A temporary installation of the program for black-box tests: a copy of the built binary in a
// fresh folder, with the "dossiers" tree beside it, and the means to run it there.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace vandrake::essais {

inline constexpr std::string_view utilisateur = "Administrateur";
inline constexpr std::string_view motDePasse = "Mdp-Secret-7391";

struct Execution {
  int statut = -1;
  std::string sortie;
  std::string erreur;

  // Standard output read as one JSON value.
  nlohmann::json reponse() const;
};

// A company of the stand-in in mode "mae": its company file and, unless left out, its stored
// credentials.
struct Societe {
  std::string nom;
  nlohmann::json donnees = nlohmann::json::object(); // merged into the company file
  bool identifiants = true;
  std::string motDePasseStocke = std::string(motDePasse);
};

class Arbre {
public:
  Arbre();
  ~Arbre();
  Arbre(const Arbre&) = delete;
  Arbre& operator=(const Arbre&) = delete;

  // The folder of the program; every relative path below is taken from it.
  const std::string& racine() const { return racine_; }
  std::string chemin(std::string_view relatif) const;

  void ecrire(std::string_view relatif, std::string_view contenu) const;
  std::string lire(std::string_view relatif) const;
  // A company as the stand-in reads it: its file and the journal of what was committed since.
  nlohmann::json societe(std::string_view relatif) const;
  bool existe(std::string_view relatif) const;
  // The names of the files and folders in a folder, in byte order; empty when it is absent.
  std::vector<std::string> noms(std::string_view dossier) const;
  // The markers left in the "om" folder `om`: the names in its ".en-cours" but the company's
  // shared file of claims, which stays once a claim was taken there.
  std::vector<std::string> marques(std::string_view om) const;

  // dossiers/<nom>/om/<nom>.mae and dossiers/<nom>/chat/secrets.dat.
  void creerSociete(const Societe& societe);
  // Writes dossiers/<societe>/om/<fichier> and answers its full path.
  std::string demande(std::string_view societe, std::string_view fichier,
                      std::string_view contenu) const;

  // Standard output goes to `sortie` when it is given (a device such as /dev/full), and is then
  // not read back.
  Execution lancer(const std::vector<std::string>& arguments, std::string_view entree = {},
                   const std::string& sortie = {});

  // Runs the program once per argument list, all at the same time, with an empty input.
  std::vector<Execution> lancerEnsemble(const std::vector<std::vector<std::string>>& runs);

  // The next runs go through this command, the program's command line appended to it (a Linux
  // command such as unshare or setpriv); empty, the program is run directly.
  void lancerPar(std::vector<std::string> prefixe) { prefixe_ = std::move(prefixe); }

  // The working folder of the next runs, relative to the program's folder (the latter by
  // default).
  void travaillerDans(std::string_view relatif) { courant_ = chemin(relatif); }

  // The step texts of the one log whose name starts with `base` + "_" in a folder, the time
  // stamps dropped; the result line is kept whole. Fails the test when there is not exactly one.
  std::vector<std::string> journal(std::string_view dossier, std::string_view base) const;

  // The temporary folder of the runs (TMPDIR, TMP and TEMP point at it while they run).
  const std::string& temporaire() const { return temporaire_; }

  // No password in any output of the runs nor in any file of the test's folder, the tree and
  // the runs' temporary folder included (the company files, which hold the stand-in's users,
  // and the protected credentials left out).
  void verifierSecrets() const;

private:
  std::string base_;       // the temporary folder
  std::string racine_;     // base_/programme
  std::string temporaire_; // base_/temporaire
  std::string binaire_;
  std::string courant_;
  std::vector<std::string> prefixe_;
  std::string outilSecrets_;
  std::vector<std::string> sorties_;
  std::vector<std::string> secrets_;
};

inline bool contient(const std::vector<std::string>& lignes, std::string_view ligne) {
  for (const std::string& l : lignes) {
    if (l == ligne) {
      return true;
    }
  }
  return false;
}

inline bool contientTexte(std::string_view texte, std::string_view partie) {
  return texte.find(partie) != std::string_view::npos;
}

// Every black-box test: a fresh installation, checked for leaked passwords at the end.
class EssaiProgramme : public ::testing::Test {
protected:
  void TearDown() override { arbre.verifierSecrets(); }

  Arbre arbre;
};

// Requests run one at a time on one company of the tree, and what they leave behind.
class EssaiSociete : public EssaiProgramme {
protected:
  // Runs the request <base>.json of the company; its response. Keeps the result and the lines
  // of its log between the connection and the result line.
  nlohmann::json executer(std::string_view base, std::string_view methode,
                          const nlohmann::json& data);
  // A table of the commercial half of the company file, as it is stored now.
  nlohmann::json gescom(std::string_view table) const;

  std::string societe_ = "A";
  Execution derniere_;
  std::vector<std::string> etapes_;
};

} // namespace vandrake::essais
