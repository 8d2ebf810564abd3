// Settlements of sales documents: instalments (DocumentEcheance, gescom.echeances, under their
// document's DO_Cle), customer payments (DocumentReglement, gescom.reglements, numbered RG_No)
// and the allocation process (CreateProcess_ReglerEcheances), with the members they need on a
// sales document: the paying third party, the amount due and the amount settled.
//
// AddDocumentEcheance allocates what the instalment still owes, AddDocumentEcheanceMontant the
// amount given. CanProcess refuses a process without a written payment, without instalment, on
// a settled instalment, or allocating more than the payment; Process adds each allocation to its
// instalment (DR_MontantRegle, DR_Regle) and to its document (DO_MontantRegle), and lists them in
// ListLignesResult (Echeance, RC_Montant).
#include <cmath>
#include <fmt/format.h>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/catalogue/documents.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"
#include "texte/utf8.h"

namespace vandrake::simulateur::especes {
namespace {

using Json = nlohmann::json;
using Arguments = std::span<const Valeur>;

// Spreads a customer payment over instalments through a process object that collects allocations
// and applies them in one go. The Add methods append to the process's contenu a flat run of pairs,
// instalment object then amount, which imputations reads back. refusDe judges those pairs from the
// objects' fields and serves both CanProcess and Process. traiter then works on the stored records
// instead, rewriting the instalment and its document, and leaves its result lines in the process's
// liens. A payment must have been stored before either call accepts the process.
constexpr const char* tableEcheances = "gescom.echeances";
constexpr const char* tableReglements = "gescom.reglements";
// Serves both as the member's name and as the key in liens under which traiter leaves the
// collection.
constexpr const char* listeResultat = "ListLignesResult";
// The longest payment piece Sage accepts.
constexpr std::size_t longueurPiece = 17;
// What an amount may differ by and still count as equal.
constexpr double tolerance = 0.005;

// An integer is widened and anything else, an unset field included, counts as 0, so the sums below
// need no null test.
double nombreDe(const Valeur& v) {
  return v.estFlottant() ? v.flottant() : v.estEntierSigne() ? static_cast<double>(v.entier()) : 0;
}

// Reads the value as Json first, because asking value() for a double would throw on a null or text
// field; such a field gives 0 here.
double nombreDe(const Json& enregistrement, const char* champ) {
  const Json v = enregistrement.value(champ, Json());
  return v.is_number() ? v.get<double>() : 0;
}

// The stored instalment of an instalment object, found by its document and number.
const Json* echeanceStockee(Societe& societe, const ObjetSimule& echeance) {
  const std::string document = texteDeCle(echeance.champ("DO_Cle"));
  const std::string numero = texteDeCle(echeance.champ("DR_No"));
  // Both keys must match. The result points into the table, so traiter copies it before storing a
  // changed version.
  for (const Json& e : societe.lire(tableEcheances)) {
    if (texteDeCle(e.value("DO_Cle", Json())) == document &&
        texteDeCle(e.value("DR_No", Json())) == numero) {
      return &e;
    }
  }
  return nullptr;
}

std::optional<Refus> verifierReglement(ObjetSimule& reglement) {
  const std::string piece = texteDeCle(reglement.champ("RG_Piece"));
  if (piece.size() > longueurPiece) {
    return refusSage(
        fmt::format("Le numéro de pièce {} dépasse {} caractères.", piece, longueurPiece));
  }
  if (texteDeCle(reglement.champ("CT_NumPayeur")).empty()) {
    return refusSage("Le tiers payeur doit être renseigné.");
  }
  return std::nullopt;
}

// ---- The allocation process ----

// One allocation, kept on the process: the instalment and the amount it receives.
struct Imputation {
  Objet echeance;
  double montant = 0;
};

Issue<Valeur> ajouter(ObjetSimule& process, Arguments args, bool avecMontant) {
  if (args.size() != (avecMontant ? 2u : 1u)) {
    return Refus{automation::codes::nombreArguments, ""};
  }
  ObjetSimule* echeance = args[0].estObjet() ? ObjetSimule::de(args[0].objet()) : nullptr;
  std::optional<Valeur> montant =
      avecMontant ? convertir(args[1], TypeValeur::Flottant64) : std::nullopt;
  // Everything is checked before the first push, so contenu cannot end up with half a pair.
  if (echeance == nullptr || !memeNom(echeance->espece().nom, "DocumentEcheance") ||
      (avecMontant && !montant)) {
    return Refus{automation::codes::typeIncompatible, ""};
  }
  // What is owed is worked out now, from the object's own fields: 100 with 40 settled adds 60. It
  // stays 60 even if the object changes before Process.
  const double du =
      nombreDe(echeance->champ("DR_Montant")) - nombreDe(echeance->champ("DR_MontantRegle"));
  // The order matters: imputations expects the object at even positions and its amount right
  // after.
  process.contenu.push_back(args[0]);
  process.contenu.push_back(Valeur::flottant(avecMontant ? montant->flottant() : du));
  return Valeur();
}

std::vector<Imputation> imputations(const ObjetSimule& process) {
  std::vector<Imputation> liste;
  // Testing i + 1 rather than subtracting from the unsigned size keeps an empty contenu from
  // wrapping round. Four elements give two allocations.
  for (std::size_t i = 0; i + 1 < process.contenu.size(); i += 2) {
    liste.push_back({process.contenu[i].objet(), process.contenu[i + 1].flottant()});
  }
  return liste;
}

ObjetSimule* reglementDe(const ObjetSimule& process) {
  Valeur v = process.champ("Reglement");
  return v.estObjet() ? ObjetSimule::de(v.objet()) : nullptr;
}

// Returns at the first problem, so the list holds one error at most. Codes 1 to 4 follow the order
// of the tests.
std::vector<ErreurSage> refusDe(const ObjetSimule& process) {
  const ObjetSimule* reglement = reglementDe(process);
  if (reglement == nullptr || !reglement->persiste) {
    return {{1, "Le règlement doit être enregistré avant son imputation."}};
  }
  std::vector<Imputation> liste = imputations(process);
  if (liste.empty()) {
    return {{2, "Aucune échéance à régler."}};
  }
  double total = 0;
  for (const Imputation& i : liste) {
    const ObjetSimule& e = *ObjetSimule::de(i.echeance);
    const double reste = nombreDe(e.champ("DR_Montant")) - nombreDe(e.champ("DR_MontantRegle"));
    // A remainder under the tolerance counts as settled: 100.00 due with 99.996 paid leaves 0.004.
    if (e.champ("DR_Regle").booleen() || reste < tolerance) {
      return {{3, fmt::format("L'échéance {} est déjà réglée.", texteDeCle(e.champ("DR_No")))}};
    }
    total += i.montant;
  }
  const double paye = nombreDe(reglement->champ("RG_Montant"));
  // The same margin absorbs rounding in the sum: against a payment of 100, allocations totalling
  // 100.004 pass and 100.01 is refused.
  if (total > paye + tolerance) {
    return {{4, fmt::format("Le montant imputé ({:.2f}) dépasse le montant du règlement ({:.2f}).",
                            total, paye)}};
  }
  return {};
}

Issue<Valeur> peutTraiter(ObjetSimule& process) {
  process.erreurs = refusDe(process);
  return Valeur::booleen(process.erreurs.empty());
}

// The result line of one allocation: the instalment as it stands now, and the amount.
Valeur ligneResultat(const ObjetSimule& process, const Json& echeance, double montant) {
  Objet ligne = ObjetSimule::creer(espece("LigneReglementEcheance"), process.societe);
  // The instalment is a fresh object built from the updated record; the one the caller added keeps
  // the field values it had.
  ObjetSimule& l = *ObjetSimule::de(ligne);
  (void)l.ecrireChamp("Echeance", Valeur::objet(depuisEnregistrement(espece("DocumentEcheance"),
                                                                     process.societe, echeance)));
  (void)l.ecrireChamp("RC_Montant", Valeur::flottant(montant));
  return Valeur::objet(std::move(ligne));
}

std::optional<Refus> traiter(ObjetSimule& process) {
  // The test runs again here because a caller may go straight to Process without reading
  // CanProcess. The first message is the one passed on.
  if (std::vector<ErreurSage> refus = refusDe(process); !refus.empty()) {
    return refusSage(refus.front().texte);
  }
  Societe& societe = *process.societe;
  std::vector<Valeur> lignes;
  for (const Imputation& i : imputations(process)) {
    // Looked up afresh for each allocation, so an instalment added twice accumulates: 30 then 20
    // on a debt of 100 stores 30, then 50.
    const Json* stockee = echeanceStockee(societe, *ObjetSimule::de(i.echeance));
    if (stockee == nullptr) {
      return refusSage("L'échéance n'existe pas.");
    }
    Json echeance = *stockee;
    const double regle = nombreDe(echeance, "DR_MontantRegle") + i.montant;
    echeance["DR_MontantRegle"] = regle;
    // With 100 owed, 40 settled and 60 allocated, 100 - 100 is under the tolerance and the
    // instalment becomes settled. An amount above the debt gives a negative remainder and settles
    // it too.
    echeance["DR_Regle"] = nombreDe(echeance, "DR_Montant") - regle < tolerance;
    societe.rangerParCle(tableEcheances, {"DO_Cle", "DR_No"}, echeance);
    const std::string cle = texteDeCle(echeance.value("DO_Cle", Json()));
    if (const Json* stocke = societe.trouver(documents::tableDocuments, "DO_Cle", cle)) {
      Json document = *stocke;
      document["DO_MontantRegle"] = nombreDe(document, "DO_MontantRegle") + i.montant;
      societe.ranger(documents::tableDocuments, "DO_Cle", std::move(document));
    }
    lignes.push_back(ligneResultat(process, echeance, i.montant));
  }
  // Emptying the pairs makes a second Process end in the no-instalment refusal instead of paying
  // twice.
  process.contenu.clear();
  process.liens[listeResultat] = nouvelleCollection(std::move(lignes), process.societe);
  return std::nullopt;
}

std::vector<Membre> membresProcess() {
  std::vector<Membre> membres = {
      lecture("CanProcess", peutTraiter),
      methode("AddDocumentEcheance",
              [](ObjetSimule& p, Arguments args) { return ajouter(p, args, false); }),
      methode("AddDocumentEcheanceMontant",
              [](ObjetSimule& p, Arguments args) { return ajouter(p, args, true); }),
      lecture(listeResultat,
              [](ObjetSimule& o) -> Issue<Valeur> {
                // find is used because operator[] would insert an empty link. Before the first
                // Process the caller gets an empty collection, not null.
                auto it = o.liens.find(listeResultat);
                return Valeur::objet(it != o.liens.end() ? it->second
                                                         : nouvelleCollection({}, o.societe));
              }),
  };
  for (Membre& m : traitement(traiter)) {
    membres.push_back(std::move(m));
  }
  return membres;
}

std::vector<Membre> membresReglement() {
  std::vector<Membre> membres =
      enregistrementStocke({.numerote = true, .verifier = verifierReglement});
  membres.push_back(reference("TiersPayeur", "Client", "CT_NumPayeur"));
  membres.push_back(reference("Reglement", "Reglement", "R_Intitule"));
  membres.push_back(reference("CompteG", "CompteG", "CG_Num"));
  return membres;
}

} // namespace

// Extends the given kind in place. Both third-party members resolve through CT_Num, so payer and
// customer are the same record; DO_MontantRegle is the total that traiter raises.
void membresReglementVente(Espece& vente) {
  vente.champs.push_back({"DO_NetAPayer", TypeValeur::Flottant64});
  vente.champs.push_back({"DO_MontantRegle", TypeValeur::Flottant64});
  vente.membres.push_back(reference("TiersPayeur", "Client", "CT_Num"));
  vente.membres.push_back(reference("Tiers", "Client", "CT_Num"));
  vente.membres.push_back(
      accesFabriqueRattachee("FactoryDocumentEcheance", "FactoryDocumentEcheance"));
  vente.membres.push_back(
      accesFabriqueRattachee("FactoryDocumentAcompte", "FactoryDocumentAcompte"));
}

// The functions above reach these kinds and fields by string, so a name changed here must change
// there too: DocumentEcheance in ajouter, Reglement in reglementDe, and the DR_ amounts in refusDe
// and traiter.
std::vector<Espece> echeances() {
  return {
      {.nom = "DocumentEcheance",
       .champs = {{"DR_No", TypeValeur::Entier32},
                  {"No", TypeValeur::Entier32},
                  {"DR_Numero", TypeValeur::Entier32},
                  {"Numero", TypeValeur::Texte},
                  {"DO_Cle", TypeValeur::Texte},
                  {"DR_Date", TypeValeur::Date},
                  {"DR_Montant", TypeValeur::Flottant64},
                  {"DR_MontantRegle", TypeValeur::Flottant64},
                  {"DR_Regle", TypeValeur::Booleen}},
       .table = tableEcheances,
       .cle = "DR_No"},
      {.nom = "FactoryDocumentEcheance",
       .membres = fabriqueRattachee("DocumentEcheance", "DO_Cle")},
      {.nom = "DocumentReglement",
       .champs = {{"RG_No", TypeValeur::Entier32},
                  {"CT_NumPayeur", TypeValeur::Texte},
                  {"R_Intitule", TypeValeur::Texte},
                  {"CG_Num", TypeValeur::Texte},
                  {"RG_Montant", TypeValeur::Flottant64},
                  {"RG_Piece", TypeValeur::Texte},
                  {"RG_Date", TypeValeur::Date},
                  {"RG_Libelle", TypeValeur::Texte}},
       .membres = membresReglement(),
       .table = tableReglements,
       .cle = "RG_No"},
      {.nom = "FactoryDocumentReglement",
       .membres = fabrique("DocumentReglement", {{"Numero", "RG_No"}}),
       .acces = {{"ApplicationCial", "FactoryDocumentReglement"}}},
      {.nom = "ProcessReglerEcheances",
       .champs = {{"Reglement", TypeValeur::Dispatch}},
       .membres = membresProcess(),
       .acces = {{"ApplicationCial", "CreateProcess_ReglerEcheances", Appel::Methode}}},
      {.nom = "LigneReglementEcheance",
       .champs = {{"Echeance", TypeValeur::Dispatch}, {"RC_Montant", TypeValeur::Flottant64}}},
  };
}

} // namespace vandrake::simulateur::especes
