// Depot transfers. The transfer document process (CreateProcess_Document(210)) gives a stock
// header of type 210 whose DepotOrigine and DepotDestination are set before it is written; each
// line is placed at once by its own transfer process (CreateProcess_DocTransferer): its Document,
// SetDefaultArticle(item, quantity) and, optionally, the locations DepotEmplOrigine and
// DepotEmplDest. The line's CanProcess refuses a location when the company's location option
// is off ("options": {"gestionEmplacements": true} in the company file), a location that is not
// in its depot, and a quantity beyond the stock of the origin (its location's, when one is
// named); its Process stores the line and moves the stock between the depots and locations.
#include "simulateur/catalogue/transferts.h"

#include <algorithm>
#include <fmt/format.h>
#include <variant>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/catalogue/documents.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur::especes {
namespace {

using Json = nlohmann::json;
using Arguments = std::span<const Valeur>;
using namespace documents;

constexpr std::int64_t typeTransfert = 210;
constexpr const char* tableEmplacements = "gescom.emplacements";

// A company file with no "options", or with one that is not an object, counts as the option being
// off. The is_object test must come before value(), which throws on other JSON types.
bool gestionEmplacements(const Societe& societe) {
  const Json& donnees = societe.donnees();
  auto options = donnees.find("options");
  return options != donnees.end() && options->is_object() &&
         options->value("gestionEmplacements", false);
}

// ---- The document process ----

// Document: the process's header, made at the first read with the process's type.
Issue<Valeur> enteteDuTraitement(ObjetSimule& process) {
  // The index operator creates an empty link when there is none, and a failed creation leaves it
  // empty. That is why refusDocument tests the link's content as well as its presence.
  Objet& entete = process.liens["Document"];
  if (!entete) {
    if (!process.societe) {
      return refusSage("La base n'est pas ouverte.");
    }
    auto cree = nouvelObjet("DocumentStock", process.societe);
    if (auto* refus = std::get_if<Refus>(&cree)) {
      return *refus;
    }
    // The new header is kept in the process's link, so later reads return the same object, and the
    // fields a caller sets on it are those refusDocument examines.
    entete = std::get<Objet>(std::move(cree));
    (void)ObjetSimule::de(entete)->ecrireChamp("DO_Type", process.champ("DO_Type"));
  }
  return Valeur::objet(entete);
}

// Scans the whole line table and counts the lines stored under this header key; a line without
// DO_Cle is read as having an empty key.
std::size_t nombreLignes(Societe& societe, const std::string& cle) {
  std::size_t n = 0;
  for (const Json& ligne : societe.lire(tableLignes)) {
    n += ligne.value("DO_Cle", std::string()) == cle ? 1 : 0;
  }
  return n;
}

// Checks run from the most basic to the most specific and stop at the first failure, so the list
// holds one error at most. An empty list means the document can be processed. CanProcess and
// Process both rely on it.
std::vector<ErreurSage> refusDocument(ObjetSimule& process) {
  auto lien = process.liens.find("Document");
  const ObjetSimule* entete =
      lien != process.liens.end() && lien->second ? ObjetSimule::de(lien->second) : nullptr;
  if (entete == nullptr || !entete->persiste || !process.societe) {
    return {{1, "Le document n'est pas enregistré."}};
  }
  const std::string origine = texteDeCle(entete->champ("DE_No"));
  const std::string destination = texteDeCle(entete->champ("DE_NoDest"));
  // Tested before the comparison below: two unset depots would otherwise be reported as identical
  // (3) instead of missing (2).
  if (cleVide(entete->champ("DE_No")) || cleVide(entete->champ("DE_NoDest"))) {
    return {{2, "Les dépôts d'origine et de destination doivent être renseignés."}};
  }
  if (origine == destination) {
    return {{3, "Les dépôts d'origine et de destination doivent être différents."}};
  }
  // Lines reach the table through the line process, so a header that was written but never given a
  // line is refused here.
  if (nombreLignes(*process.societe, texteDeCle(entete->champ("DO_Cle"))) == 0) {
    return {{4, "Le document ne contient aucune ligne."}};
  }
  return {};
}

std::vector<Membre> membresDocument() {
  std::vector<Membre> membres = {
      lecture("Document", enteteDuTraitement),
      lecture("CanProcess",
              [](ObjetSimule& process) -> Issue<Valeur> {
                // The error list is replaced at each read, so errors from an earlier check vanish
                // once their cause is corrected.
                process.erreurs = refusDocument(process);
                return Valeur::booleen(process.erreurs.empty());
              }),
  };
  // The header and its lines are stored already: Process only checks again.
  for (Membre& m : traitement([](ObjetSimule& process) -> std::optional<Refus> {
         // Process repeats the check itself and does not depend on CanProcess having been read.
         // Only the first error's text goes into the refusal.
         if (std::vector<ErreurSage> refus = refusDocument(process); !refus.empty()) {
           return refusSage(refus.front().texte);
         }
         return std::nullopt;
       })) {
    membres.push_back(std::move(m));
  }
  return membres;
}

// ---- The line's transfer process ----

// What one line moves: from the origin depot (and location) to the destination's.
struct Placement {
  // A copy of the stored record, not a pointer into the table, so it stays usable while placer
  // writes the line and moves stock.
  Json document;
  std::string article;
  double quantite = 0;
  Json emplacementOrigine;     // DP_No, or null
  Json emplacementDestination; // DP_No, or null
};

// Turns an empty key into JSON null, the one form that refusPlacement and placer test to know
// whether a location was named.
Json emplacementDe(const ObjetSimule& transfert, std::string_view champ) {
  const Valeur v = transfert.champ(champ);
  return cleVide(v) ? Json() : versJson(v);
}

// A null location asks for the depot's own stock record, any other for that location's. A missing
// record counts as 0, so an article the depot has never held fails the quantity check instead of
// raising a separate error.
double quantiteEnStock(Societe& societe, const Placement& p, const Json& emplacement) {
  const Json* stock =
      trouverStock(societe, p.article, p.document.value("DE_No", Json()), emplacement);
  return stock != nullptr ? stock->value("AS_QteSto", 0.0) : 0.0;
}

// A named location must be one of the depot's.
std::optional<ErreurSage> refusEmplacement(Societe& societe, const Json& emplacement,
                                           const Json& depot, std::string_view quel) {
  if (emplacement.is_null()) {
    return std::nullopt;
  }
  // A location that does not exist and one that belongs to another depot get the same error 6; the
  // code in the message is empty when the location was not found. Keys are compared as text, which
  // spares the comparison from differences in JSON type.
  const Json* stocke = societe.trouver(tableEmplacements, "DP_No", texteDeCle(emplacement));
  if (stocke == nullptr || texteDeCle(stocke->value("DE_No", Json())) != texteDeCle(depot)) {
    const std::string code = stocke != nullptr ? stocke->value("DP_Code", std::string()) : "";
    return ErreurSage{6, fmt::format("L'emplacement {} n'appartient pas au dépôt {}.", code, quel)};
  }
  return std::nullopt;
}

// A depot key of a stored record that names no depot: null, empty or 0.
bool sansDepot(const Json& cle) {
  const std::string texte = texteDeCle(cle);
  return texte.empty() || texte == "0";
}

// Every rule for one line, in an order where later checks can count on earlier ones: the stock is
// only looked up once depots, article and quantity are known to be usable. At most one error is
// returned, and an empty list means the line may be placed.
std::vector<ErreurSage> refusPlacement(Societe& societe, const Placement& p) {
  const Json origine = p.document.value("DE_No", Json());
  const Json destination = p.document.value("DE_NoDest", Json());
  // A record without DO_Type reads as 0 and is refused like any other type.
  if (p.document.value("DO_Type", std::int64_t{0}) != typeTransfert) {
    return {{1, "Le document n'est pas un document de transfert."}};
  }
  if (sansDepot(origine) || sansDepot(destination)) {
    return {{2, "Les dépôts du document de transfert doivent être renseignés."}};
  }
  if (p.article.empty()) {
    return {{3, "L'article doit être renseigné."}};
  }
  // Written as a negation so that NaN is refused too, since every comparison with NaN is false.
  if (!(p.quantite > 0)) {
    return {{4, "La quantité doit être strictement positive."}};
  }
  // The option matters only when a location is named; a plain depot-to-depot line passes with the
  // option off.
  const bool emplacements = !p.emplacementOrigine.is_null() || !p.emplacementDestination.is_null();
  if (emplacements && !gestionEmplacements(societe)) {
    return {{5, "La gestion des emplacements n'est pas activée pour ce dossier."}};
  }
  // Both locations are checked before the loop starts; if both are wrong, the origin's error is
  // the one reported.
  for (const auto& refus :
       {refusEmplacement(societe, p.emplacementOrigine, origine, "d'origine"),
        refusEmplacement(societe, p.emplacementDestination, destination, "de destination")}) {
    if (refus) {
      return {*refus};
    }
  }
  // The depot's stock and the location's stock are separate records and both will be reduced, so
  // the smaller one is the limit. With 10 in the depot and 4 in the location, a line of 6 is
  // refused with 4 available; without a named location it would pass.
  double disponible = quantiteEnStock(societe, p, nullptr);
  if (!p.emplacementOrigine.is_null()) {
    disponible = std::min(disponible, quantiteEnStock(societe, p, p.emplacementOrigine));
  }
  // Asking for exactly what is available is allowed and brings the stock down to 0.
  if (disponible < p.quantite) {
    return {
        {7, fmt::format("Stock insuffisant pour l'article {} ({} disponible(s), {} demandé(s)).",
                        p.article, disponible, p.quantite)}};
  }
  return {};
}

// The line's placement, or its refusal.
std::variant<Placement, std::vector<ErreurSage>> placement(ObjetSimule& transfert) {
  // A process without a company gives a null document as well, so the single test below covers
  // both cases and the later dereference of societe is valid.
  const Json* document = transfert.societe
                             ? transfert.societe->trouver(tableDocuments, "DO_Cle",
                                                          texteDeCle(transfert.champ("DO_Cle")))
                             : nullptr;
  if (document == nullptr) {
    return std::vector<ErreurSage>{{1, "Le document de transfert n'est pas enregistré."}};
  }
  Placement p{.document = *document,
              .article = texteDeCle(transfert.champ("AR_Ref")),
              .quantite = transfert.champ("DL_Qte").flottant(),
              .emplacementOrigine = emplacementDe(transfert, "DP_NoOrigine"),
              .emplacementDestination = emplacementDe(transfert, "DP_NoDest")};
  // The error alternative is returned only when it holds something, which lets placer call front()
  // on it without a test.
  if (std::vector<ErreurSage> refus = refusPlacement(*transfert.societe, p); !refus.empty()) {
    return refus;
  }
  return p;
}

void deplacer(Societe& societe, const Placement& p, const Json& depot, const Json& emplacement,
              double quantite) {
  bougerStock(societe, p.article, depot, emplacement, quantite);
}

// Process: the line stored under the document, then the stock moved.
std::optional<Refus> placer(ObjetSimule& transfert) {
  // Builds and checks the placement again from the current fields and stock, so changes made since
  // CanProcess are taken into account.
  auto issue = placement(transfert);
  if (auto* refus = std::get_if<std::vector<ErreurSage>>(&issue)) {
    return refusSage(refus->front().texte);
  }
  const Placement& p = std::get<Placement>(issue);
  Objet ligne = ObjetSimule::creer(espece("DocumentLigne"), transfert.societe);
  ObjetSimule& l = *ObjetSimule::de(ligne);
  for (const char* champ : {"DO_Cle", "AR_Ref", "DL_Qte", "DL_Design"}) {
    (void)l.ecrireChamp(champ, transfert.champ(champ));
  }
  (void)l.ecrireChamp("DE_No", depuisJson(p.document.value("DE_No", Json()), TypeValeur::Entier32));
  // The line is stored through its kind's own WriteDefault, before any stock moves: if that write
  // is refused, the function leaves with the stock as it was.
  const Action& ecrire = actionNommee(l.espece().membres, "WriteDefault");
  Issue<Valeur> ecrite = ecrire(l, Appel::Methode, {});
  if (auto* refus = std::get_if<Refus>(&ecrite)) {
    return *refus;
  }
  Societe& societe = *transfert.societe;
  const Json origine = p.document.value("DE_No", Json());
  const Json destination = p.document.value("DE_NoDest", Json());
  // The depot records always move, and the location records move in addition, which keeps both
  // levels in step. For 3 units from depot 1, location 11, to depot 2 without location: depot 1
  // loses 3, depot 2 gains 3, location 11 loses 3.
  deplacer(societe, p, origine, nullptr, -p.quantite);
  deplacer(societe, p, destination, nullptr, p.quantite);
  if (!p.emplacementOrigine.is_null()) {
    deplacer(societe, p, origine, p.emplacementOrigine, -p.quantite);
  }
  if (!p.emplacementDestination.is_null()) {
    deplacer(societe, p, destination, p.emplacementDestination, p.quantite);
  }
  return std::nullopt;
}

// Each reference keeps its key in the field named last, and placement reads those same fields. The
// names must therefore match the ones declared for ProcessDocTransferer in transferts().
std::vector<Membre> membresLigne() {
  std::vector<Membre> membres = {
      reference("Document", "DocumentStock", "DO_Cle"),
      reference("DepotEmplOrigine", "DepotEmplacement", "DP_NoOrigine"),
      reference("DepotEmplDest", "DepotEmplacement", "DP_NoDest"),
      methode("SetDefaultArticle", poserArticle),
      lecture("CanProcess",
              [](ObjetSimule& transfert) -> Issue<Valeur> {
                auto issue = placement(transfert);
                auto* refus = std::get_if<std::vector<ErreurSage>>(&issue);
                // Success stores an empty list, which clears the errors of an earlier failed
                // check.
                transfert.erreurs = refus != nullptr ? *refus : std::vector<ErreurSage>{};
                return Valeur::booleen(transfert.erreurs.empty());
              }),
  };
  for (Membre& m : traitement(placer)) {
    membres.push_back(std::move(m));
  }
  return membres;
}

} // namespace

// Only DE_NoDest is added as a field; DepotOrigine uses DE_No, which the header is expected to
// have already.
void completerEnteteTransfert(Espece& entete) {
  entete.champs.push_back({"DE_NoDest", TypeValeur::Entier32});
  entete.membres.push_back(reference("DepotOrigine", "Depot", "DE_No"));
  entete.membres.push_back(reference("DepotDestination", "Depot", "DE_NoDest"));
}

// Both processes are reached from ApplicationCial. For the document process, champArgument names
// DO_Type as the field that takes the call's argument, and enteteDuTraitement copies it to the
// header; seulementPour limits this kind to type 210.
std::vector<Espece> transferts() {
  return {
      {.nom = "ProcessTransfert",
       .champs = {{"DO_Type", TypeValeur::Entier32}},
       .membres = membresDocument(),
       .acces = {{.espece = "ApplicationCial",
                  .membre = "CreateProcess_Document",
                  .appel = Appel::Methode,
                  .champArgument = "DO_Type",
                  .seulementPour = {typeTransfert}}}},
      {.nom = "ProcessDocTransferer",
       .champs = {{"DO_Cle", TypeValeur::Texte},
                  {"AR_Ref", TypeValeur::Texte},
                  {"DL_Qte", TypeValeur::Flottant64},
                  {"DL_Design", TypeValeur::Texte},
                  {"DP_NoOrigine", TypeValeur::Entier32},
                  {"DP_NoDest", TypeValeur::Entier32}},
       .membres = membresLigne(),
       .acces = {{"ApplicationCial", "CreateProcess_DocTransferer", Appel::Methode}}},
  };
}

} // namespace vandrake::simulateur::especes
