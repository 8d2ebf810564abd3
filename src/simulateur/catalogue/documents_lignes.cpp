// Document lines (DocumentLigne), kept under their document's DO_Cle and numbered (DL_No), and
// the stock they move. A line of a stock document moves the stock of its item in its depot
// (gescom.stocks, the record without DP_No) by its quantity when stored, and back when removed or
// rewritten: + for 180 (entry) and 240 (manufacturing receipt), − for 190 (exit), nothing for
// the other types.
#include "simulateur/catalogue/declarations.h"
#include "simulateur/catalogue/documents.h"
#include "simulateur/catalogue/documents_traitements.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/rattachements.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;
using Arguments = std::span<const Valeur>;
using namespace documents;

// Keeps item stock in step with document lines by wrapping the stored kind's own write and remove
// actions. avecStock copies the stored record, runs the wrapped action, then has mouvoir reverse
// the old record and apply the new one before saving. mouvoir turns a record into a signed
// quantity, and bougerStock finds or creates the stock record that receives it. retirerLignes
// makes the same reversal for the lines of one document, but leaves saving to its caller.
int sensDuStock(std::int64_t type) {
  switch (type) {
  case 180:
  case 240:
    return 1;
  case 190:
    return -1;
  default:
    return 0;
  }
}

// Moves the stock by the stored line's quantity, `sens` 1 to apply it, -1 to take it back.
void mouvoir(Societe& societe, const Json& ligne, int sens) {
  const int signe = sensDuStock(ligne.value("DO_Type", std::int64_t{0}));
  const std::string article = ligne.value("AR_Ref", std::string());
  // A line without an item reference has no stock record to move, so it stops here even on an
  // entry or an exit.
  if (signe == 0 || article.empty()) {
    return;
  }
  // Taking back (-1) an exit (-1) of 5 gives +5. A record without DE_No moves the stock of depot
  // 0.
  bougerStock(societe, article, ligne.value("DE_No", Json(0)), nullptr,
              sens * signe * ligne.value("DL_Qte", 0.0));
}

} // namespace

// Scans the table and returns the first match, or null. Keys are compared as text through
// texteDeCle. The pointer aims into the table, so bougerStock copies the record before storing it
// again.
const Json* documents::trouverStock(Societe& societe, const std::string& article, const Json& depot,
                                    const Json& emplacement) {
  for (const Json& stock : societe.lire(tableStocks)) {
    // A null emplacement matches just the records that lack DP_No, so a depot's own quantity is
    // not mistaken for that of one of its locations.
    const bool memeEmplacement =
        emplacement.is_null() ? !stock.contains("DP_No")
                              : texteDeCle(stock.value("DP_No", Json())) == texteDeCle(emplacement);
    if (stock.value("AR_Ref", std::string()) == article &&
        texteDeCle(stock.value("DE_No", Json())) == texteDeCle(depot) && memeEmplacement) {
      return &stock;
    }
  }
  return nullptr;
}

void documents::bougerStock(Societe& societe, const std::string& article, const Json& depot,
                            const Json& emplacement, double quantite) {
  Json stock;
  if (const Json* ancien = trouverStock(societe, article, depot, emplacement)) {
    stock = *ancien;
  } else {
    stock = {{"AR_Ref", article}, {"DE_No", depot}};
    if (!emplacement.is_null()) {
      stock["DP_No"] = emplacement;
    }
  }
  // A new record starts from 0 and no floor is applied: an exit of 4 on an item without stock
  // record leaves AS_QteSto at -4.
  stock["AS_QteSto"] = stock.value("AS_QteSto", 0.0) + quantite;
  societe.rangerParCle(tableStocks, {"AR_Ref", "DE_No", "DP_No"}, std::move(stock));
}

void documents::retirerLignes(Societe& societe, const std::string& cle) {
  std::vector<Json> retirees;
  // The lines are copied out first, because removing records while walking the table would disturb
  // the walk.
  for (const Json& ligne : societe.lire(tableLignes)) {
    if (ligne.value("DO_Cle", std::string()) == cle) {
      retirees.push_back(ligne);
    }
  }
  for (const Json& ligne : retirees) {
    // The stock is given back from the copy, which still has the type, depot and quantity.
    mouvoir(societe, ligne, -1);
    societe.retirerParCle(tableLignes, {"DO_Cle", "DL_No"},
                          {cle, texteDeCle(ligne.value("DL_No", Json()))});
  }
}

namespace especes {
namespace {

const Json* documentDe(const ObjetSimule& ligne) {
  const std::string cle = texteDeCle(ligne.champ("DO_Cle"));
  if (!ligne.societe || cle.empty()) {
    return nullptr;
  }
  return ligne.societe->trouver(tableDocuments, "DO_Cle", cle);
}

const Json* stockee(const ObjetSimule& ligne) {
  if (!ligne.persiste || !ligne.societe) {
    return nullptr;
  }
  // Null for a line never stored and again once its record is gone, which lets avecStock handle
  // first writes and removals without a special case.
  return ligne.societe->trouver(tableLignes, "DL_No", texteDeCle(ligne.champ("DL_No")));
}

// The line takes its document's type and piece.
void preparerLigne(ObjetSimule& ligne) {
  if (const Json* document = documentDe(ligne)) {
    (void)ligne.ecrireChamp("DO_Type",
                            depuisJson(document->value("DO_Type", Json()), TypeValeur::Entier32));
    (void)ligne.ecrireChamp("DO_Piece",
                            depuisJson(document->value("DO_Piece", Json()), TypeValeur::Texte));
  }
}

std::optional<Refus> verifierLigne(ObjetSimule& ligne) {
  if (documentDe(ligne) == nullptr) {
    return refusSage("Le document de la ligne n'est pas enregistré.");
  }
  return std::nullopt;
}

// Write, WriteDefault and Remove, with the stock moves of the stored line before and after.
Action avecStock(Action changer) {
  return [changer = std::move(changer)](ObjetSimule& ligne, Appel appel,
                                        Arguments args) -> Issue<Valeur> {
    // A copy, not the pointer: the action may rewrite or remove the record it points to.
    std::optional<Json> avant;
    if (const Json* l = stockee(ligne)) {
      avant = *l;
    }
    Issue<Valeur> issue = changer(ligne, appel, args);
    // Refusals and calls other than a method call return here, before any stock move.
    if (std::holds_alternative<Refus>(issue) || appel != Appel::Methode) {
      return issue;
    }
    Societe& societe = *ligne.societe;
    // Rewriting an exit from 5 to 3 gives back 5 then takes 3, a net +2. Undoing the old record in
    // full also covers a changed item or depot.
    if (avant) {
      mouvoir(societe, *avant, -1);
    }
    if (const Json* apres = stockee(ligne)) {
      mouvoir(societe, *apres, 1);
    }
    if (auto refus = societe.enregistrer()) {
      return *refus;
    }
    return issue;
  };
}

// SetDefaultArticle(article, quantité): the item, its quantity and label, and the document's
// depot when the line has none.
Issue<Valeur> articleParDefaut(ObjetSimule& ligne, Arguments args) {
  Issue<Valeur> pose = poserArticle(ligne, args);
  if (std::holds_alternative<Refus>(pose)) {
    return pose;
  }
  const Json* document = documentDe(ligne);
  if (cleVide(ligne.champ("DE_No")) && document != nullptr) {
    (void)ligne.ecrireChamp("DE_No",
                            depuisJson(document->value("DE_No", Json()), TypeValeur::Entier32));
  }
  return Valeur();
}

std::vector<Membre> membresLigne() {
  std::vector<Membre> membres = enregistrementStocke(
      {.numerote = true, .preparer = preparerLigne, .verifier = verifierLigne});
  // The references from actionNommee point into membres, so they are used before the push_back
  // calls below, which can reallocate it.
  for (std::string_view nom : {"Write", "WriteDefault", "Remove"}) {
    Action& action = actionNommee(membres, nom);
    action = avecStock(std::move(action));
  }
  membres.push_back(reference("Article", "Article", "AR_Ref"));
  membres.push_back(methode("SetDefaultArticle", articleParDefaut));
  ajouterLibresEnTraitement(membres);
  return membres;
}

} // namespace

std::vector<Espece> lignesDocument() {
  return {
      {.nom = "DocumentLigne",
       .champs = {{"DL_No", TypeValeur::Entier32},
                  {"DO_Cle", TypeValeur::Texte},
                  {"DO_Type", TypeValeur::Entier32},
                  {"DO_Piece", TypeValeur::Texte},
                  {"AR_Ref", TypeValeur::Texte},
                  {"DL_Qte", TypeValeur::Flottant64},
                  {"DE_No", TypeValeur::Entier32},
                  {"DL_PrixUnitaire", TypeValeur::Flottant64},
                  {"DL_Design", TypeValeur::Texte},
                  {"LS_NoSerie", TypeValeur::Texte},
                  {"LS_Peremption", TypeValeur::Date}},
       .membres = membresLigne(),
       .table = tableLignes,
       .cle = "DL_No"},
      {.nom = "FactoryDocumentLigne", .membres = fabriqueRattachee("DocumentLigne", "DO_Cle")},
  };
}

} // namespace especes

Issue<Valeur> documents::poserArticle(ObjetSimule& cible, std::span<const Valeur> args) {
  if (args.size() != 2) {
    return Refus{automation::codes::nombreArguments, ""};
  }
  const ObjetSimule* article = args[0].estObjet() ? ObjetSimule::de(args[0].objet()) : nullptr;
  std::optional<Valeur> quantite = convertir(args[1], TypeValeur::Flottant64);
  // The checks come before the first write, so a refusal leaves cible unchanged. ajouterArticle
  // relies on this one when it dereferences args[0] after success.
  if (article == nullptr || !memeNom(article->espece().nom, "Article") || !quantite) {
    return Refus{automation::codes::typeIncompatible, ""};
  }
  (void)cible.ecrireChamp("AR_Ref", article->champ("AR_Ref"));
  (void)cible.ecrireChamp("DL_Qte", *quantite);
  (void)cible.ecrireChamp("DL_Design", article->champ("AR_Design"));
  return Valeur();
}

} // namespace vandrake::simulateur
