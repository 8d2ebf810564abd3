// The step runner: order, the first failure, conditional steps, sub-sequences and contexts.
#include <gtest/gtest.h>

#include "sageom/sequence.h"

namespace vandrake::sageom {
namespace {

using Paires = std::vector<std::pair<std::string, std::string>>;

// Flattens the error list to code and message pairs, in their order, so one EXPECT_EQ checks the
// number of errors, their order and their texts.
Paires erreurs(const model::Reponse& r) {
  Paires p;
  for (const model::Erreur& e : r.erreurs) {
    p.emplace_back(e.code, e.message);
  }
  return p;
}

// Returns a Statut rather than a bare Faute, so a failing step has the same return type as one
// that returns Statut().
Statut echoue(std::string texte) {
  return Faute(std::move(texte));
}

// A process's own error list, as a sub-sequence answers it.
std::optional<model::Reponse> listeDuProcessus() {
  model::Reponse r;
  r.erreurs = {{"-5", "Montant nul"}, {"12", "Compte inconnu"}};
  return r;
}

// Steps run in the order they are chained. A runs, B is skipped by its false condition without
// counting as a failure, and C fails. D is then not called and the true echouerSi adds no error,
// which leaves "a" and "c" in faites and C's refusal alone in the answer.
TEST(Sequence, LaPremiereEtapeEnEchecArreteLaSuite) {
  std::vector<std::string> faites;
  // The step captures its name and status by copy because it outlives this call's parameters; only
  // faites is shared by reference. Without a second argument the status is a success.
  auto noter = [&](std::string nom, Statut s = {}) {
    return [&faites, nom, s] {
      faites.push_back(nom);
      return s;
    };
  };
  Sequence s;
  s.etape("A", noter("a"))
      .etapeSi(false, "B", noter("b"))
      .etape("C", noter("c", echoue("refusé")))
      .etape("D", noter("d"))
      .echouerSi(true, "E", "jamais");
  ASSERT_FALSE(s);
  EXPECT_EQ(faites, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(erreurs(s.reponse()), (Paires{{"C", "refusé"}}));
}

// Each row runs under the context "ligne 2 (ART01)". A failed step or rule gets that prefix, while
// the errors of a sub-sequence's list come out unchanged, since they were worded elsewhere.
TEST(Sequence, LeContexteNePrefixeQueSesPropresEchecs) {
  struct Cas {
    std::string nom;
    std::function<void(Sequence&)> ligne;
    Paires attendues;
  };
  const Cas cas[] = {
      {"étape",
       [](Sequence& l) { l.etape("SAGE_ARTICLE", [] { return echoue("lecture X: absent"); }); },
       {{"SAGE_ARTICLE", "ligne 2 (ART01): lecture X: absent"}}},
      {"règle",
       [](Sequence& l) { l.echouerSi(true, "SAGE_MONTANT", "trop"); },
       {{"SAGE_MONTANT", "ligne 2 (ART01): trop"}}},
      {"liste du processus gardée telle quelle",
       [](Sequence& l) { l.sousSequence(listeDuProcessus); },
       {{"-5", "Montant nul"}, {"12", "Compte inconnu"}}},
      {"contexte imbriqué",
       [](Sequence& l) {
         // Contexts add up from the outside in: "x" becomes "composant 1 (VIS): x", then "ligne 2
         // (ART01): composant 1 (VIS): x".
         l.dansContexte("composant 1 (VIS)",
                        [](Sequence& c) { c.etape("SAGE_COMPOSANT", [] { return echoue("x"); }); });
       },
       {{"SAGE_COMPOSANT", "ligne 2 (ART01): composant 1 (VIS): x"}}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Sequence s;
    // The successful step before the context is needed for the row to run at all: after a failure
    // the context's function would be skipped.
    s.etape("AVANT", [] { return Statut(); }).dansContexte("ligne 2 (ART01)", c.ligne);
    ASSERT_FALSE(s);
    EXPECT_EQ(erreurs(s.reponse()), c.attendues);
  }
}

// The function given to dansContexte is itself skipped after a failure, not just the steps in it,
// so code placed there may rely on the earlier steps having succeeded.
TEST(Sequence, UnContexteApresUnEchecNEstPasParcouru) {
  bool parcouru = false;
  Sequence s;
  s.etape("A", [] { return echoue("non"); }).dansContexte("ligne 1", [&](Sequence&) {
    parcouru = true;
  });
  EXPECT_FALSE(parcouru);
  EXPECT_EQ(erreurs(s.reponse()), (Paires{{"A", "non"}}));

  // The opposite case: a context whose steps succeed leaves the sequence true, and its issue()
  // holds no answer.
  Sequence reussie;
  reussie.dansContexte("ligne 1", [](Sequence& l) { l.etape("B", [] { return Statut(); }); });
  EXPECT_TRUE(reussie);
  EXPECT_FALSE(std::move(reussie).issue());
}

TEST(Sequence, UneSequenceAvecContexteLeDonneASesEchecs) {
  Sequence ligne("ligne 3");
  ligne.etape("SAGE_LIGNE", [] { return echoue("WriteDefault(): refusé"); });
  Sequence s;
  // issue() is taken from an rvalue, so ligne is spent afterwards. Its errors already carry "ligne
  // 3: " and the outer sequence, which has no context, adds nothing.
  s.sousSequence([&] { return std::move(ligne).issue(); });
  EXPECT_EQ(erreurs(s.reponse()), (Paires{{"SAGE_LIGNE", "ligne 3: WriteDefault(): refusé"}}));
}

// The mention applies from the enregistre call onward. A failure before it keeps its text, and a
// later one gets the mention at the very end, after the context prefix and the message. In a list
// from a sub-sequence only the last error carries it: "Montant nul" stays bare and "Compte
// inconnu" is extended.
TEST(Sequence, ApresLEnregistrementChaqueEchecLeDit) {
  const std::string mention = " (écriture enregistrée dans SAGE)";
  Sequence avant;
  avant.etape("SAGE_PROCESS", [] { return echoue("refusé"); }).enregistre(mention);
  EXPECT_EQ(erreurs(avant.reponse()), (Paires{{"SAGE_PROCESS", "refusé"}}));

  Sequence etape;
  etape.enregistre(mention).dansContexte(
      "ligne 1", [](Sequence& l) { l.etape("SAGE_INFOLIBRE", [] { return echoue("x"); }); });
  EXPECT_EQ(erreurs(etape.reponse()), (Paires{{"SAGE_INFOLIBRE", "ligne 1: x" + mention}}));

  Sequence liste;
  liste.enregistre(mention).sousSequence(listeDuProcessus);
  EXPECT_EQ(erreurs(liste.reponse()),
            (Paires{{"-5", "Montant nul"}, {"12", "Compte inconnu" + mention}}));
}

} // namespace
} // namespace vandrake::sageom
