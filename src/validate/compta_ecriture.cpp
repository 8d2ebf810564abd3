/*
 * Checks a journal entry against SAGE and against its own arithmetic before it is written.
 * Ecriture creates one Controles and passes it by reference through the journal check, then each
 * line, then each line's allocations, so errors come out in that order. The lines also feed a
 * shared Totaux, which must be complete before the final balance test. Line and allocation numbers
 * in the messages start at 1.
 */
#include "validate/compta_ecriture.h"

#include <cmath>
#include <fmt/format.h>
#include <string>

#include "sageom/compta/affaire.h"
#include "sageom/compta/lookup.h"
#include "texte/format.h"
#include "validate/controles.h"

namespace vandrake::validate {
namespace {

namespace compta = sageom::compta;
using model::EcritureAnalytiqueDTO;
using model::EcritureLigneDTO;
using texte::guillemets;

// Debit and credit totals, summed in request order as they come.
struct Totaux {
  double debit = 0;
  double credit = 0;
};

void controlerJournal(const sageom::Conn& conn, Controles& c, const std::string& journal) {
  if (journal.empty()) {
    // An empty code is reported here and not looked up, so it does not also come out as unknown.
    c.ajouter("JOURNAL_MANQUANT", "Le code journal est obligatoire.");
    return;
  }
  c.existe(compta::ExisteJournal(conn, journal), "SAGE_JOURNAL", "JOURNAL_INCONNU",
           fmt::format("Le journal {} n'existe pas dans SAGE.", guillemets(journal)));
}

// An allocation in an unknown plan, or without section, gets that error alone.
void controlerAnalytique(const sageom::Conn& conn, Controles& c, const EcritureAnalytiqueDTO& a,
                         const std::string& libelle) {
  const std::string_view plan = compta::planOuDefaut(a.plan);
  // The section is looked up inside its plan, so without a known plan the remaining checks have
  // nothing to work on.
  if (!c.existe(compta::ExisteAnalytique(conn, plan), "SAGE_PLAN_ANALYTIQUE",
                "PLAN_ANALYTIQUE_INCONNU",
                fmt::format("{} : le plan analytique {} n'existe pas dans SAGE.", libelle,
                            guillemets(plan)))) {
    return;
  }
  if (a.section.empty()) {
    c.ajouter("SECTION_MANQUANTE",
              fmt::format("{} : la section analytique (CA_Num) est obligatoire.", libelle));
    return;
  }
  // Knowing that the plan exists is not enough: ExisteCompteA needs the plan object itself, and
  // this second read can fail on its own.
  Resultat<sageom::Objet> objetPlan = compta::LireAnalytique(conn, plan);
  if (!objetPlan) {
    c.ajouter("SAGE_PLAN_ANALYTIQUE", objetPlan.faute().texte());
    return;
  }
  Resultat<bool> section = compta::ExisteCompteA(conn, *objetPlan, a.section);
  // The plan object serves for that one lookup and is reset at once; the messages below use only
  // the plan's name, not the object.
  objetPlan->reinitialiser();
  c.existe(section, "SAGE_COMPTEA", "SECTION_INCONNUE",
           fmt::format("{} : {} n'existe pas dans le plan {}.", libelle, guillemets(a.section),
                       guillemets(plan)));
  // Reached even when the section is unknown, so both errors can be reported for one allocation.
  c.si(a.montant <= 0, "MONTANT_INVALIDE",
       fmt::format("{} : le montant doit être strictement positif.", libelle));
}

void controlerLigne(const sageom::Conn& conn, Controles& c, const EcritureLigneDTO& ligne,
                    std::size_t numero, Totaux& totaux) {
  const std::string libelle = fmt::format("Ligne {}", numero);
  if (ligne.compteGeneral.empty()) {
    c.ajouter("COMPTE_MANQUANT", fmt::format("{} : le compte général est obligatoire.", libelle));
  } else {
    c.existe(compta::ExisteCompteG(conn, ligne.compteGeneral), "SAGE_COMPTE", "COMPTE_INCONNU",
             fmt::format("{} : le compte général {} n'existe pas dans SAGE.", libelle,
                         guillemets(ligne.compteGeneral)));
  }
  // The third party is optional: an empty one is accepted without a lookup.
  if (!ligne.tiers.empty()) {
    c.existe(
        compta::ExisteTiers(conn, ligne.tiers), "SAGE_TIERS", "TIERS_INCONNU",
        fmt::format("{} : le tiers {} n'existe pas dans SAGE.", libelle, guillemets(ligne.tiers)));
  }
  // The comparison is exact, so a lowercase "d" is refused. A line with another direction joins
  // neither total, so the balance error may follow: a line of 100 marked "X" facing a credit of
  // 100 leaves 0 against 100.
  if (ligne.sens == "C") {
    totaux.credit += ligne.montant;
  } else if (ligne.sens == "D") {
    totaux.debit += ligne.montant;
  } else {
    c.ajouter("SENS_INVALIDE", fmt::format("{} : le sens doit être \"D\" ou \"C\" (reçu {}).",
                                           libelle, guillemets(ligne.sens)));
  }
  c.si(ligne.montant <= 0, "MONTANT_INVALIDE",
       fmt::format("{} : le montant doit être strictement positif.", libelle));
  // Allocations are checked even if their line already has errors; their label extends the line's,
  // as in "Ligne 2, analytique 1".
  for (std::size_t i = 0; i < ligne.analytiques.size(); ++i) {
    controlerAnalytique(conn, c, ligne.analytiques[i],
                        fmt::format("{}, analytique {}", libelle, i + 1));
  }
}

} // namespace

std::vector<model::Erreur> Ecriture(const sageom::Conn& conn, const model::EcritureRequeteDTO& d) {
  Controles c;
  controlerJournal(conn, c, d.journal);
  c.si(d.lignes.empty(), "LIGNES_VIDES", "L'écriture doit contenir au moins une ligne.");
  Totaux totaux;
  for (std::size_t i = 0; i < d.lignes.size(); ++i) {
    controlerLigne(conn, c, d.lignes[i], i + 1, totaux);
  }
  // Totals are compared in whole cents, since sums of doubles drift: debits of 0.1 and 0.2 add up
  // to 0.30000000000000004, yet match a credit of 0.3 at 30 cents. The message shows the same
  // two-decimal reading.
  c.si(!d.lignes.empty() && texte::centimes(totaux.debit) != texte::centimes(totaux.credit),
       "ECRITURE_DESEQUILIBREE",
       fmt::format("L'écriture n'est pas équilibrée : débit={}, crédit={}.",
                   texte::deuxDecimales(totaux.debit), texte::deuxDecimales(totaux.credit)));
  return c.erreurs();
}

} // namespace vandrake::validate
