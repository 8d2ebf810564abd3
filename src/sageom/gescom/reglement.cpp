/*
 * Records a customer payment in Sage and allocates it to the instalments of one sales document.
 * CreerReglement loads the invoice, its third party, the payment mode and the instalments, then
 * checks the amount against the invoice and against the instalments that choisirEcheances picks;
 * nothing is written until these checks pass. ecrireReglement then stores the payment and imputer
 * runs Sage's allocation process on it. A failure of imputer goes through nonImpute, because the
 * payment exists by then.
 */
#include "sageom/gescom/reglement.h"

#include <fmt/format.h>
#include <optional>

#include "sageom/compta/lookup.h"
#include "sageom/gescom/lookup.h"
#include "sageom/sequence.h"
#include "texte/format.h"
#include "texte/utf8.h"

namespace vandrake::sageom::gescom {
namespace {

using model::Reponse;
using texte::deuxDecimales;

// What an amount may exceed, or fall short of, the amount due by and still settle it.
constexpr double tolerance = 0.005;

// Puts the place in front of the cause, as in "FactoryDocumentEcheance.List : ...", so that a
// failure of lireEcheances tells which of its three reads broke.
Faute entoure(std::string_view contexte, const Faute& cause) {
  return Faute(fmt::format("{} : {}", contexte, cause.texte()));
}

// The keys as a list prints: "[k1 k2]".
std::string listeCles(const std::vector<std::string>& cles) {
  return fmt::format("[{}]", fmt::join(cles, " "));
}

// An amount that cannot be read counts as 0 and does not end the caller: an instalment whose
// DR_MontantRegle is unreadable owes its whole DR_Montant.
double lireMontant(const Objet& document, std::string_view propriete) {
  Resultat<double> montant = GetPropFloat(document, propriete);
  return montant ? *montant : 0;
}

// A document read with an empty piece was not really loaded.
Statut pieceChargee(const Objet& facture, const std::string& piece) {
  Resultat<std::string> lue = GetPropString(facture, "DO_Piece");
  if (!lue || lue->empty()) {
    return faute("pièce {} lue mais vide (DO_Piece absent) — document non chargé", piece);
  }
  return {};
}

// The paying third party, else the document's own.
Resultat<Objet> tiersDeLaFacture(const Objet& facture, const std::string& piece) {
  // Both results are kept until the end, so that the final failure can quote the cause of each
  // read.
  Resultat<Objet> payeur = GetPropDispatchStrict(facture, "TiersPayeur");
  if (payeur) {
    return payeur;
  }
  Resultat<Objet> tiers = GetPropDispatchStrict(facture, "Tiers");
  if (tiers) {
    return tiers;
  }
  return faute("aucun tiers lisible sur la pièce {} — TiersPayeur : {} · Tiers : {}", piece,
               payeur.faute().texte(), tiers.faute().texte());
}

// What an instalment still owes: nothing once settled, else its amount less what was paid.
double resteDu(const Objet& echeance) {
  // The flag wins over the amounts when it reads as true. If it is false or unreadable the
  // difference decides: 100.00 with 40.00 paid still owes 60.00.
  if (Resultat<bool> reglee = GetPropBool(echeance, "DR_Regle"); reglee && *reglee) {
    return 0;
  }
  return lireMontant(echeance, "DR_Montant") - lireMontant(echeance, "DR_MontantRegle");
}

// The instalments a payment goes to, and what they still owe together.
struct Choix {
  // echeances and cles run in parallel and du is the sum of their remainders; the three change
  // together, through `choisir` in choisirEcheances.
  std::vector<Objet> echeances;
  std::vector<std::string> cles;
  double du = 0;
};

// Returns a failure whatever its input. It lists the keys of the whole document, not only of the
// chosen instalments, so that the caller can pick an echeanceId.
Statut echeanceRequise(const model::ReglementRequeteDTO& d, const std::vector<std::string>& cles) {
  return faute("la pièce {} porte {} échéances : précisez echeanceId pour un règlement partiel "
               "(identifiants : {})",
               d.pieceFacture, cles.size(), listeCles(cles));
}

// choisirEcheances builds this text before knowing whether it is needed, so it must accept an
// empty choice: that takes the plural form with "[]", and front() is reached only with exactly one
// key.
std::string montantTropEleve(const model::ReglementRequeteDTO& d, const Choix& choix) {
  if (choix.cles.size() == 1) {
    return fmt::format("règlement de {} demandé sur l'échéance {} qui ne doit que {}",
                       deuxDecimales(d.montant), choix.cles.front(), deuxDecimales(choix.du));
  }
  return fmt::format("règlement de {} demandé sur les échéances {} qui ne doivent que {}",
                     deuxDecimales(d.montant), listeCles(choix.cles), deuxDecimales(choix.du));
}

// The instalments the payment goes to, or the failure that ends it before anything is written:
// the one named; for a full payment of the invoice, those that still owe something, in list
// order; else the only one. They must owe at least the amount paid.
std::optional<Reponse> choisirEcheances(const model::ReglementRequeteDTO& d,
                                        const Echeances& echeances, bool soldeFacture,
                                        Choix& choix) {
  const std::vector<std::string>& cles = echeances.cles;
  // Adds one instalment with its key and remainder, which keeps the fields of Choix in step.
  // `reste` is passed in because the full settlement has already computed it for its own test.
  auto choisir = [&](std::size_t i, double reste) {
    choix.echeances.push_back(echeances.objets[i]);
    choix.cles.push_back(cles[i]);
    choix.du += reste;
  };
  Sequence s;
  if (!d.echeanceId.empty()) {
    // The loop goes on after a match: instalments that share the requested key are all chosen and
    // their remainders added.
    for (std::size_t i = 0; i < cles.size(); ++i) {
      if (cles[i] == d.echeanceId) {
        choisir(i, resteDu(echeances.objets[i]));
      }
    }
    s.echouerSi(choix.echeances.empty(), "SAGE_ECHEANCE_INCONNUE",
                fmt::format("échéance {} absente de la pièce {} ({} échéance(s) : {})",
                            texte::guillemets(d.echeanceId), d.pieceFacture, cles.size(),
                            listeCles(cles)));
  } else if (soldeFacture) {
    // Instalments that owe no more than the tolerance are left out. With remainders of 0, 50.00
    // and 30.00, the last two are chosen and du becomes 80.00.
    for (std::size_t i = 0; i < cles.size(); ++i) {
      if (const double reste = resteDu(echeances.objets[i]); reste > tolerance) {
        choisir(i, reste);
      }
    }
  } else if (cles.size() == 1) {
    // The only instalment is taken even if it owes nothing; the amount check below then refuses a
    // payment above the tolerance.
    choisir(0, resteDu(echeances.objets[0]));
  } else {
    // A partial payment on several instalments without a key gives no way to tell where it should
    // go.
    s.etape("SAGE_ECHEANCE_REQUISE", [&] { return echeanceRequise(d, cles); });
  }
  // With 80.00 owed the limit is 80.005: a payment of 80.00 passes and one of 80.01 is refused.
  s.echouerSi(d.montant > choix.du + tolerance, "SAGE_MONTANT", montantTropEleve(d, choix));
  // A part of what several instalments owe cannot be spread without being told where.
  const bool partiel = d.montant < choix.du - tolerance;
  // This can still happen after a full settlement of the invoice, when its own balance differs
  // from the sum of its instalments: 75.00 settles an invoice that owes 75.00, but is partial if
  // its two instalments owe 50.00 and 30.00.
  s.etapeSi(partiel && choix.echeances.size() > 1, "SAGE_ECHEANCE_REQUISE",
            [&] { return echeanceRequise(d, cles); });
  return std::move(s).issue();
}

// The payment object, filled and written.
std::optional<Reponse> ecrireReglement(const Conn& conn, const model::ReglementRequeteDTO& d,
                                       const Objet& tiers, Objet& mode, Objet& reglement) {
  Objet fabrique;
  Sequence s;
  // WriteDefault must stay last: it stores the payment with the properties set before it. `mode`
  // is given up once set, while `reglement` is the caller's object, since imputer and nonImpute
  // still need it.
  s.etape("SAGE_FACTORY_REGLEMENT",
          [&] {
            return dans(fabrique, GetPropDispatchStrict(conn.Cial(), "FactoryDocumentReglement"));
          })
      .etape("SAGE_CREATE", [&] { return dans(reglement, creerEtLiberer(fabrique)); })
      .etape("SAGE_SET_TIERS", [&] { return PutProp(reglement, "TiersPayeur", tiers); })
      .etape("SAGE_SET_REGLEMENT", [&] { return poserEtLiberer(reglement, "Reglement", mode); })
      .puis([&] {
        // The third party's collective account, when it has one; Sage may do without.
        Resultat<Objet> compte = GetPropDispatch(tiers, "CompteGPrinc");
        // The account is optional throughout: an unreadable or empty one is skipped, and the
        // discarded status means that a refused CompteG does not stop the payment.
        if (compte && *compte) {
          (void)poserEtLiberer(reglement, "CompteG", *compte);
        }
      })
      .etape("SAGE_RG_MONTANT", [&] { return PutProp(reglement, "RG_Montant", d.montant); })
      .etape("SAGE_RG_PIECE",
             [&] {
               return PutProp(reglement, "RG_Piece",
                              texte::couperOctets(d.pieceFacture, longueurMaxRGPiece));
             })
      .etapeSi(!d.date.empty(), "SAGE_RG_DATE",
               [&] { return PutProp(reglement, "RG_Date", d.date); })
      .etapeSi(!d.libelle.empty(), "SAGE_RG_LIBELLE",
               [&] {
                 // The limit counts bytes, and an "é" takes two in UTF-8, so a label of 30
                 // accented letters is already too long.
                 return PutProp(reglement, "RG_Libelle",
                                texte::couperOctets(d.libelle, longueurMaxRGLibelle));
               })
      .etape("SAGE_WRITE", [&] { return CallMethodVoid(reglement, "WriteDefault"); });
  return std::move(s).issue();
}

// The allocation of the written payment to the chosen instalments; counts those added.
std::optional<Reponse> imputer(const Conn& conn, const model::ReglementRequeteDTO& d,
                               const Objet& reglement, const std::vector<Objet>& choisies,
                               bool solde, Objet& process, int& vise) {
  Sequence s;
  s.etape("SAGE_PROCESS_REGLER", [&] {
     return dans(process, CallMethodDispatchStrict(conn.Cial(), "CreateProcess_ReglerEcheances"));
   }).etape("SAGE_PROCESS_REGLER", [&] { return PutProp(process, "Reglement", reglement); });
  for (const Objet& echeance : choisies) {
    s.etape("SAGE_ADD_ECHEANCE", [&] {
       // A full settlement passes no amount. A partial one passes the whole of d.montant, which is
       // right only for a single instalment; choisirEcheances ensures this by refusing a partial
       // payment over several, with the same threshold as `solde`.
       return solde ? CallMethodVoid(process, "AddDocumentEcheance", {echeance})
                    : CallMethodVoid(process, "AddDocumentEcheanceMontant", {echeance, d.montant});
     }).puis([&] { ++vise; });
  }
  // refusDuTraitement looks at the process once the instalments are in and before Process runs, so
  // a refusal it reports ends the sequence ahead of that call.
  s.sousSequence([&] { return refusDuTraitement(process); }).etape("SAGE_PROCESS", [&] {
    return CallMethodVoid(process, "Process");
  });
  return std::move(s).issue();
}

// A failure after the payment was written says so and names the invoice as the success does,
// so that the payment is not written twice.
Reponse nonImpute(Reponse echec, const Objet& reglement, const std::string& piece) {
  // The number only improves the message: without a readable RG_No the text says "règlement"
  // alone.
  Resultat<std::string> numero = GetPropString(reglement, "RG_No");
  const std::string nom = numero && !numero->empty() ? "règlement " + *numero : "règlement";
  // back() requires at least one error in `echec`; the mention is appended to the last one.
  model::Erreur& derniere = echec.erreurs.back();
  derniere.message += fmt::format(" ({} enregistré dans SAGE, non imputé)", nom);
  echec.piece = piece;
  echec.identifiant = piece;
  return echec;
}

} // namespace

Resultat<Echeances> lireEcheances(const Objet& document) {
  Resultat<Objet> fabrique = GetPropDispatchStrict(document, "FactoryDocumentEcheance");
  if (!fabrique) {
    return entoure("FactoryDocumentEcheance", fabrique.faute());
  }
  Resultat<Objet> liste = GetPropDispatchStrict(*fabrique, "List");
  if (!liste) {
    return entoure("FactoryDocumentEcheance.List", liste.faute());
  }
  Resultat<std::vector<Objet>> objets = objetsEnumeres(*liste);
  if (!objets) {
    return entoure("parcours des échéances", objets.faute());
  }
  Echeances echeances{.objets = std::move(*objets)};
  // One key is pushed per object, even an empty one, so that both vectors keep the same length and
  // the same index names the same instalment.
  for (const Objet& echeance : echeances.objets) {
    echeances.cles.push_back(cleEcheance(echeance));
  }
  return echeances;
}

std::string cleEcheance(const Objet& echeance) {
  // The first usable text wins: a DR_No of "0" followed by a No of "7" gives "7". The text "<nil>"
  // is passed over like an empty one.
  for (std::string_view propriete : {"DR_No", "No", "DR_Numero", "Numero"}) {
    Resultat<std::string> cle = GetPropString(echeance, propriete);
    if (cle && !cle->empty() && *cle != "0" && *cle != "<nil>") {
      return *std::move(cle);
    }
  }
  return {};
}

std::vector<model::EcheanceReglee> lireResultatEcheances(const Objet& process) {
  std::vector<model::EcheanceReglee> reglees;
  // CreerReglement calls this once the allocation has succeeded, so read failures only thin out
  // the result and do not turn a recorded payment into an error.
  Resultat<Objet> liste = GetPropDispatch(process, "ListLignesResult");
  if (!liste || !*liste) {
    return reglees;
  }
  Resultat<std::vector<Objet>> lignes = objetsEnumeres(*liste);
  if (!lignes) {
    return reglees;
  }
  for (const Objet& ligne : *lignes) {
    model::EcheanceReglee reglee;
    // A line whose instalment or date cannot be read is still listed, with its amount.
    if (Resultat<Objet> echeance = GetPropDispatch(ligne, "Echeance"); echeance && *echeance) {
      Resultat<std::string> date = GetPropString(*echeance, "DR_Date");
      reglee.date = date ? *std::move(date) : std::string();
    }
    reglee.montant = lireMontant(ligne, "RC_Montant");
    reglees.push_back(std::move(reglee));
  }
  return reglees;
}

Reponse CreerReglement(const Conn& conn, const model::ReglementRequeteDTO& d) {
  Objet facture, tiers, mode;
  Echeances echeances;
  Sequence s;
  s.etape("SAGE_FACTURE",
          [&] {
            return dans(facture, LireDocumentVente(conn, d.typeDocumentFacture, d.pieceFacture));
          })
      .etape("SAGE_FACTURE", [&] { return pieceChargee(facture, d.pieceFacture); })
      .etape("SAGE_TIERS_FACTURE",
             [&] { return dans(tiers, tiersDeLaFacture(facture, d.pieceFacture)); })
      .etape("SAGE_MODE_REGLEMENT",
             [&] { return dans(mode, compta::LireReglement(conn, d.modeReglement)); })
      .etape("SAGE_ECHEANCES", [&] { return dans(echeances, lireEcheances(facture)); });
  s.echouerSi(echeances.objets.empty(), "SAGE_ECHEANCES",
              fmt::format("la pièce {} ne porte aucune échéance", d.pieceFacture));
  double du = 0;
  // Computed as a step because `facture` is filled only by the first step. A DO_NetAPayer of
  // 120.00 with 40.00 already paid leaves du at 80.00.
  s.puis(
      [&] { du = lireMontant(facture, "DO_NetAPayer") - lireMontant(facture, "DO_MontantRegle"); });
  s.echouerSi(d.montant > du + tolerance, "SAGE_MONTANT",
              fmt::format("règlement de {} demandé sur la pièce {} qui ne doit que {}",
                          deuxDecimales(d.montant), d.pieceFacture, deuxDecimales(du)));
  Choix choix;
  Objet reglement, process;
  // Whether the payment settles the invoice is judged on `du`: with 80.00 due, 80.00 does and
  // 50.00 does not. `choix` is filled here and used again below for `solde` and the allocation.
  s.sousSequence([&] {
     return choisirEcheances(d, echeances, d.montant >= du - tolerance, choix);
   }).sousSequence([&] { return ecrireReglement(conn, d, tiers, mode, reglement); });
  if (!s) {
    return std::move(s).reponse();
  }
  // Full or partial, judged on what the chosen instalments owe.
  const bool solde = d.montant >= choix.du - tolerance;
  int vise = 0;
  if (std::optional<Reponse> echec =
          imputer(conn, d, reglement, choix.echeances, solde, process, vise)) {
    return nonImpute(std::move(*echec), reglement, d.pieceFacture);
  }
  Reponse reponse;
  reponse.ok = true;
  reponse.piece = d.pieceFacture;
  reponse.identifiant = d.pieceFacture;
  reponse.echeances = lireResultatEcheances(process);
  reponse.message =
      fmt::format("Règlement de {} € imputé sur {} échéance(s).", deuxDecimales(d.montant), vise);
  return reponse;
}

} // namespace vandrake::sageom::gescom
