// The composed-price recalculation of a manufacturing receipt (CreateProcess_RecalculPrixCompose
// with the written document as argument). Its lines of positive quantity are the products, those
// of negative quantity the components. CanProcess refuses a document that is not stored and one
// without a product or without a component: nothing to recompute. Process sets the unit price
// (DL_PrixUnitaire) of every product line to the cost of the components, the sum of their
// quantities (taken positive) times their item's AR_PrixAchat, divided by the quantity produced.
#include <fmt/format.h>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/catalogue/documents.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"

namespace vandrake::simulateur::especes {
namespace {

using Json = nlohmann::json;
using namespace documents;

// The stored key of the process's document; empty when it has none stored.
std::string documentStocke(const ObjetSimule& process) {
  Valeur v = process.champ("Document");
  const ObjetSimule* document = v.estObjet() ? ObjetSimule::de(v.objet()) : nullptr;
  if (document == nullptr || !document->persiste || !process.societe) {
    return {};
  }
  const std::string cle = texteDeCle(document->champ("DO_Cle"));
  return process.societe->trouver(tableDocuments, "DO_Cle", cle) != nullptr ? cle : std::string();
}

std::vector<Json> lignesDe(Societe& societe, const std::string& cle) {
  std::vector<Json> lignes;
  for (const Json& ligne : societe.lire(tableLignes)) {
    if (ligne.value("DO_Cle", std::string()) == cle) {
      lignes.push_back(ligne);
    }
  }
  return lignes;
}

std::vector<ErreurSage> refusDe(const ObjetSimule& process) {
  const std::string cle = documentStocke(process);
  if (cle.empty()) {
    return {{1, "Le document n'est pas enregistré."}};
  }
  bool produit = false;
  bool composant = false;
  for (const Json& ligne : lignesDe(*process.societe, cle)) {
    const double quantite = ligne.value("DL_Qte", 0.0);
    produit = produit || quantite > 0;
    composant = composant || quantite < 0;
  }
  if (!produit || !composant) {
    return {{2, "Aucun prix de composé à recalculer sur ce document."}};
  }
  return {};
}

Issue<Valeur> peutTraiter(ObjetSimule& process) {
  process.erreurs = refusDe(process);
  return Valeur::booleen(process.erreurs.empty());
}

double prixAchat(Societe& societe, const std::string& article) {
  const Json* a = societe.trouver("gescom.articles", "AR_Ref", article);
  return a != nullptr ? a->value("AR_PrixAchat", 0.0) : 0.0;
}

std::optional<Refus> recalculer(ObjetSimule& process) {
  if (std::vector<ErreurSage> refus = refusDe(process); !refus.empty()) {
    return refusSage(refus.front().texte);
  }
  Societe& societe = *process.societe;
  std::vector<Json> lignes = lignesDe(societe, documentStocke(process));
  double cout = 0;
  double produite = 0;
  for (const Json& ligne : lignes) {
    const double quantite = ligne.value("DL_Qte", 0.0);
    if (quantite < 0) {
      cout += -quantite * prixAchat(societe, ligne.value("AR_Ref", std::string()));
    } else {
      produite += quantite;
    }
  }
  for (Json& ligne : lignes) {
    if (ligne.value("DL_Qte", 0.0) > 0) {
      ligne["DL_PrixUnitaire"] = cout / produite;
      societe.rangerParCle(tableLignes, {"DO_Cle", "DL_No"}, std::move(ligne));
    }
  }
  return std::nullopt;
}

std::vector<Membre> membresRecalcul() {
  std::vector<Membre> membres = {lecture("CanProcess", peutTraiter)};
  for (Membre& m : traitement(recalculer)) {
    membres.push_back(std::move(m));
  }
  return membres;
}

} // namespace

std::vector<Espece> fabrication() {
  return {{.nom = "ProcessRecalculPrixCompose",
           .champs = {{"Document", TypeValeur::Dispatch}},
           .membres = membresRecalcul(),
           .acces = {{"ApplicationCial", "CreateProcess_RecalculPrixCompose", Appel::Methode,
                      "Document"}}}};
}

} // namespace vandrake::simulateur::especes
