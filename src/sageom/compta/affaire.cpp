/*
 * Writes analytic allocations onto entry objects and creates or updates sections of an analytic
 * plan through the COM-style objects reached from conn. Each operation is a Sequence of coded
 * steps that fill local objects by reference, so a step can use only what earlier ones have read.
 * An entry number arrives as text, goes through numeroEcriture and serves to read the written
 * entry again. garantirAnalytiques counts the allocations of that entry, and calls
 * ajouterAnalytique for the requested ones only when the count is zero.
 */
#include "sageom/compta/affaire.h"

#include <charconv>
#include <fmt/format.h>
#include <string>
#include <system_error>

#include "sageom/compta/lookup.h"
#include "sageom/sequence.h"
#include "texte/format.h"

namespace vandrake::sageom::compta {
namespace {

// FactoryEcritureA, its List and the list's Count; each released once counted.
Resultat<std::int64_t> compterVentilations(const Objet& ecriture) {
  // Each object is tested before the next property is asked of it, so the fault returned is that
  // of the first call to fail. An entry without allocations is not a fault: it gives a Count of 0.
  Resultat<Objet> fabrique = GetPropDispatchStrict(ecriture, "FactoryEcritureA");
  if (!fabrique) {
    return fabrique.faute();
  }
  Resultat<Objet> liste = GetPropDispatchStrict(*fabrique, "List");
  if (!liste) {
    return liste.faute();
  }
  return GetPropInt(*liste, "Count");
}

} // namespace

// Accepts an optional sign followed by ASCII digits and nothing else. "+42" gives 42 and "-7"
// gives -7, while an empty text, a lone "-", "+-5" and " 42" are refused as invalid syntax.
Resultat<std::int32_t> numeroEcriture(std::string_view texte) {
  const bool signe = texte.starts_with('+') || texte.starts_with('-');
  const std::string_view chiffres = texte.substr(signe ? 1 : 0);
  if (chiffres.empty() || chiffres.find_first_not_of("0123456789") != std::string_view::npos) {
    return faute("EC_No {} non numérique: syntaxe invalide", texte::guillemets(texte));
  }
  // from_chars takes a minus sign but no plus sign.
  const std::string_view lu = texte.starts_with('+') ? chiffres : texte;
  std::int32_t numero = 0;
  // The digits are already checked, so the error left to catch is the range of 32 bits:
  // "2147483648" is refused here, "2147483647" passes.
  if (std::from_chars(lu.data(), lu.data() + lu.size(), numero).ec != std::errc()) {
    return faute("EC_No {} non numérique: nombre hors limites", texte::guillemets(texte));
  }
  return numero;
}

// The first failing step gives the answer, its code carrying the allocation's number: with numero
// 2, a section that cannot be read answers SAGE_ANALYTIQUE_2_COMPTEA.
std::optional<model::Reponse> ajouterAnalytique(const Conn& conn, const Objet& ecriture, int numero,
                                                const model::EcritureAnalytiqueDTO& v) {
  // Each code written whole, the allocation's number in its place.
  auto code = [numero](std::string_view motif) { return fmt::format(fmt::runtime(motif), numero); };
  Objet plan, section, fabrique, ventilation;
  Sequence s;
  // The order matters: the section is looked up within the plan, so the plan is read first, and
  // the properties are set before WriteDefault. A quantity of 0 is not sent at all.
  s.etape(code("SAGE_ANALYTIQUE_{}_PLAN"),
          [&] { return dans(plan, LireAnalytique(conn, planOuDefaut(v.plan))); })
      .etape(code("SAGE_ANALYTIQUE_{}_COMPTEA"),
             [&] { return dans(section, LireCompteA(conn, plan, v.section)); })
      .etape(code("SAGE_ANALYTIQUE_{}_FACTORY"),
             [&] { return dans(fabrique, GetPropDispatchStrict(ecriture, "FactoryEcritureA")); })
      .etape(code("SAGE_ANALYTIQUE_{}_CREATE"),
             [&] { return dans(ventilation, creerEtLiberer(fabrique)); })
      .etape(code("SAGE_ANALYTIQUE_{}_SET_COMPTEA"),
             [&] { return PutProp(ventilation, "CompteA", section); })
      .etape(code("SAGE_ANALYTIQUE_{}_MONTANT"),
             [&] { return PutProp(ventilation, "EA_Montant", v.montant); })
      .etapeSi(v.quantite != 0, code("SAGE_ANALYTIQUE_{}_QUANTITE"),
               [&] { return PutProp(ventilation, "EA_Quantite", v.quantite); })
      .etape(code("SAGE_ANALYTIQUE_{}_WRITE"),
             [&] { return CallMethodVoid(ventilation, "WriteDefault"); });
  return std::move(s).issue();
}

// Counts, adds if needed, then counts again. The list must not be empty: with nothing to add, an
// entry without allocations would end in ANALYTIQUE_ABSENTE.
std::optional<model::Reponse>
garantirAnalytiques(const Conn& conn, std::string_view numero,
                    const std::vector<model::EcritureAnalytiqueDTO>& ventilations) {
  std::int32_t no = 0;
  Objet ecriture;
  std::int64_t nombre = 0;
  Sequence s;
  s.etape("SAGE_ANALYTIQUE_EC_NO", [&] { return dans(no, numeroEcriture(numero)); })
      .etape("SAGE_ANALYTIQUE_RELECTURE", [&] { return dans(ecriture, LireEcriture(conn, no)); })
      .etape("SAGE_ANALYTIQUE_COMPTE", [&] { return dans(nombre, compterVentilations(ecriture)); });
  // One existing allocation is enough to stop here. The amounts and sections present are not
  // compared with the requested ones, and adding to them would count the same amount twice.
  if (!s || nombre != 0) {
    return std::move(s).issue();
  }
  // The process dropped them: add them to the written entry itself, each with its own write.
  for (std::size_t i = 0; i < ventilations.size(); ++i) {
    // Positions start at 1 in the error codes, so ventilations[0] reports as SAGE_ANALYTIQUE_1_….
    s.sousSequence([&] {
      return ajouterAnalytique(conn, ecriture, static_cast<int>(i + 1), ventilations[i]);
    });
  }
  // The factory and its list are fetched anew, so the count does not come from a list read before
  // the additions.
  s.etape("SAGE_ANALYTIQUE_COMPTE", [&] { return dans(nombre, compterVentilations(ecriture)); });
  // Only a count of zero fails here; a count lower than the number requested is accepted.
  s.echouerSi(nombre == 0, "ANALYTIQUE_ABSENTE",
              fmt::format("écriture {} créée mais sans ventilation analytique malgré la demande "
                          "(compte/journal analytique ? plan et section ?)",
                          no));
  return std::move(s).issue();
}

// Looks the number up in the plan, takes the existing section or a new object, then sends both
// through the same property steps and the same Write.
model::Reponse CreerAffaire(const Conn& conn, const model::AffaireRequeteDTO& d) {
  Objet plan, fabrique, section;
  bool existante = false;
  std::string numero;
  Sequence s;
  // The plan comes first because the existence test takes it as an argument beside the number.
  s.etape("SAGE_PLAN_ANALYTIQUE", [&] {
     return dans(plan, LireAnalytique(conn, planOuDefaut(d.plan)));
   }).etape("SAGE_COMPTEA", [&] { return dans(existante, ExisteCompteA(conn, plan, d.numero)); });
  if (existante) {
    s.etape("SAGE_LIRE_COMPTEA", [&] { return dans(section, LireCompteA(conn, plan, d.numero)); });
  } else {
    s.etape("SAGE_FACTORY_COMPTEA", [&] {
       return dans(fabrique, GetPropDispatchStrict(conn.Cpta(), "FactoryCompteA"));
     }).etape("SAGE_CREATE", [&] { return dans(section, creerEtLiberer(fabrique)); });
  }
  // The plan and number are set on an existing section too. Empty dates are skipped, so an update
  // leaves the dates already stored as they are.
  s.etape("SAGE_SET_ANALYTIQUE", [&] { return PutProp(section, "Analytique", plan); })
      .etape("SAGE_CA_NUM", [&] { return PutProp(section, "CA_Num", d.numero); })
      .etape("SAGE_CA_INTITULE", [&] { return PutProp(section, "CA_Intitule", d.intitule); })
      .etapeSi(!d.dateDebut.empty(), "SAGE_CA_DATEDEBUT",
               [&] { return PutProp(section, "CA_DateDebutAffaire", d.dateDebut); })
      .etapeSi(!d.dateFin.empty(), "SAGE_CA_DATEFIN",
               [&] { return PutProp(section, "CA_DateFinAffaire", d.dateFin); })
      .puis([&] {
        // Fills the defaults of a new section, after its properties; its answer does not matter.
        if (!existante) {
          (void)CallMethodVoid(section, "SetDefault");
        }
      })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(section, "Write"); })
      .enregistre(" (affaire enregistrée dans SAGE)")
      .etape("SAGE_CA_NUM_RELECTURE",
             [&] { return dans(numero, GetPropString(section, "CA_Num")); });
  if (!s) {
    return std::move(s).reponse();
  }
  model::Reponse reponse;
  reponse.ok = true;
  // The number answered is the one read back after Write, not the one requested.
  reponse.identifiant = std::move(numero);
  reponse.message = existante ? "Affaire mise à jour." : "Affaire créée.";
  return reponse;
}

} // namespace vandrake::sageom::compta
