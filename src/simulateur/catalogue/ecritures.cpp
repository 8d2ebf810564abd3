// The entry-encoding process (CreateProcess_Encoder), its lines and their analytic allocations,
// and the written entries with theirs.
//
// A line handed to the process (WriteDefault) is kept there as a snapshot, with the allocations
// written on it. CanProcess refuses a process without journal, without line, out of balance, or
// on a journal that does not number pieces when no piece is given. Process numbers the entries
// (EC_No), numbers the piece when the journal does (JO_NumPiece not 0), stores the entries and
// lists them in ListEcrituresOut. A line keeps its allocations only when its journal
// (JO_SaisAnal) and its general account (CG_Analytique) are both set up for analytics; an
// allocation added to a written entry whose account is not set up is accepted and dropped.
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"
#include "texte/format.h"

namespace vandrake::simulateur::especes {
namespace {

using Json = nlohmann::json;
using Arguments = std::span<const Valeur>;

// Builds accounting entries from lines collected on a process object. Each factory passes its
// owner on to what it creates, so a line's parent is the process and an allocation's parent is its
// line or a written entry. Writing a line or its allocation serialises it as JSON text into the
// parent's contenu, and the line takes its allocations along, so these have to be written before
// the line. traiter parses the lines back, gives them numbers and moves them to the tables.
// Allocations of written entries skip contenu and go straight to their table.
constexpr const char* tableEcritures = "compta.ecritures";
constexpr const char* tableVentilations = "compta.ecrituresA";
constexpr const char* listeSortie = "ListEcrituresOut";

std::string texteDe(const ObjetSimule& o, std::string_view champ) {
  Valeur v = o.champ(champ);
  return v.type() == TypeValeur::Texte ? v.texte() : std::string();
}

// Integers are widened and other types give 0, so a journal with no JO_NumPiece value counts as
// one that does not number its pieces.
double nombreDe(const ObjetSimule& o, std::string_view champ) {
  Valeur v = o.champ(champ);
  return v.estFlottant() ? v.flottant() : v.estEntierSigne() ? static_cast<double>(v.entier()) : 0;
}

ObjetSimule* lien(const ObjetSimule& o, std::string_view champ) {
  Valeur v = o.champ(champ);
  return v.estObjet() ? ObjetSimule::de(v.objet()) : nullptr;
}

bool estEspece(const ObjetSimule& o, std::string_view nom) {
  return memeNom(o.espece().nom, nom);
}

// A new object of the kind on the source's company, owned by `parent`.
Issue<Valeur> enfant(std::string_view espece, const ObjetSimule& source, Objet parent) {
  if (!source.societe) {
    return refusSage("La base n'est pas ouverte.");
  }
  auto objet = nouvelObjet(espece, source.societe);
  if (auto* refus = std::get_if<Refus>(&objet)) {
    return *refus;
  }
  Objet cree = std::get<Objet>(std::move(objet));
  ObjetSimule::de(cree)->parent = std::move(parent);
  return Valeur::objet(std::move(cree));
}

// A factory property: a new factory of the same name, owned by the object it is read on.
Membre fabriqueEnfant(std::string nom) {
  // Reading the property twice gives two factories but one owner. What they create is attached to
  // that owner, so nothing is lost with a discarded factory.
  return lecture(nom, [nom](ObjetSimule& o) { return enfant(nom, o, automation::objetLocal(&o)); });
}

// Create on a factory made by fabriqueEnfant: the new object belongs to the factory's owner.
Membre creationEnfant(std::string produite) {
  // f.parent is passed, not the factory itself: ecrireLigne and ecrireVentilation look one step up
  // and must find the process, line or entry there.
  return methode("Create",
                 [produite](ObjetSimule& f, Arguments) { return enfant(produite, f, f.parent); });
}

Objet depuisEnregistrement(std::string_view nom, const std::shared_ptr<Societe>& societe,
                           const Json& enregistrement) {
  Objet objet = ObjetSimule::creer(espece(nom), societe);
  ObjetSimule& o = *ObjetSimule::de(objet);
  // Walks the kind's fields, so extra keys of the record, such as EC_No in an allocation, are left
  // out and absent ones keep their initial value.
  for (const Champ& c : o.espece().champs) {
    if (enregistrement.contains(c.nom)) {
      (void)o.ecrireChamp(c.nom, depuisJson(enregistrement[c.nom], c.type));
    }
  }
  o.persiste = true;
  return objet;
}

// An unknown account number gives false, as does an account without CG_Analytique, so allocations
// are kept just where the account says so.
bool compteAnalytique(Societe& societe, const std::string& numero) {
  for (const Json& compte : societe.lire("compta.comptesG")) {
    if (compte.value("CG_Num", "") == numero) {
      return compte.value("CG_Analytique", false);
    }
  }
  return false;
}

// ---- Allocations ----

Issue<Valeur> ecrireVentilation(ObjetSimule& ventilation, Arguments) {
  ObjetSimule* section = lien(ventilation, "CompteA");
  if (section == nullptr) {
    return refusSage("La section analytique doit être renseignée.");
  }
  // Plan number and section are copied out of the linked object now, so changing it later does not
  // alter this allocation. The amount and quantity come from the allocation itself.
  Json instantane = {{"N_Analytique", versJson(section->champ("N_Analytique"))},
                     {"CA_Num", texteDe(*section, "CA_Num")},
                     {"EA_Montant", nombreDe(ventilation, "EA_Montant")},
                     {"EA_Quantite", nombreDe(ventilation, "EA_Quantite")}};
  ObjetSimule* proprietaire = ObjetSimule::de(ventilation.parent);
  if (proprietaire == nullptr) {
    return refusSage("La ventilation n'appartient à aucune écriture.");
  }
  // On a line the allocation is kept whatever the account, because the account and journal are
  // judged in traiter.
  if (estEspece(*proprietaire, "EcritureIn")) {
    proprietaire->contenu.push_back(Valeur::texte(instantane.dump()));
    return Valeur();
  }
  if (!proprietaire->persiste || !proprietaire->societe) {
    return refusSage("L'écriture n'est pas enregistrée.");
  }
  Societe& societe = *proprietaire->societe;
  if (compteAnalytique(societe, texteDe(*proprietaire, "CG_Num"))) {
    instantane["EC_No"] = versJson(proprietaire->champ("EC_No"));
    societe.ajouter(tableVentilations, std::move(instantane));
    if (auto refus = societe.enregistrer()) {
      return *refus;
    }
  }
  // Set even when the account is not set up for analytics, so the caller sees the same outcome in
  // both cases.
  ventilation.persiste = true;
  return Valeur();
}

// The allocations of a line (its snapshots) or of a written entry (its stored records).
Issue<Valeur> listeVentilations(ObjetSimule& fabrique) {
  ObjetSimule* proprietaire = ObjetSimule::de(fabrique.parent);
  if (proprietaire == nullptr || !proprietaire->societe) {
    return refusSage("La base n'est pas ouverte.");
  }
  std::vector<Valeur> elements;
  auto ajouter = [&](const Json& enregistrement) {
    elements.push_back(
        Valeur::objet(depuisEnregistrement("EcritureA", proprietaire->societe, enregistrement)));
  };
  // A line's allocations are the snapshots in its contenu. Those of a written entry are searched
  // in the table by the EC_No that ecrireVentilation and traiter put on them.
  if (estEspece(*proprietaire, "EcritureIn")) {
    for (const Valeur& v : proprietaire->contenu) {
      ajouter(Json::parse(v.texte()));
    }
  } else {
    const Json numero = versJson(proprietaire->champ("EC_No"));
    for (const Json& v : proprietaire->societe->lire(tableVentilations)) {
      if (v.value("EC_No", Json()) == numero) {
        ajouter(v);
      }
    }
  }
  return Valeur::objet(nouvelleCollection(std::move(elements)));
}

// ---- Lines of the process ----

Issue<Valeur> ecrireLigne(ObjetSimule& ligne, Arguments) {
  ObjetSimule* process = ObjetSimule::de(ligne.parent);
  ObjetSimule* compte = lien(ligne, "CompteG");
  if (compte == nullptr) {
    return refusSage("Le compte général doit être renseigné.");
  }
  if (process == nullptr) {
    return refusSage("La ligne n'appartient à aucun traitement.");
  }
  // The allocations are frozen into the line here. One written on the line after this point stays
  // in the line's own contenu and does not reach the snapshot already handed over.
  Json ventilations = Json::array();
  for (const Valeur& v : ligne.contenu) {
    ventilations.push_back(Json::parse(v.texte()));
  }
  // The third party is optional and leaves CT_Num empty, unlike the general account tested above.
  ObjetSimule* tiers = lien(ligne, "Tiers");
  Json instantane = {{"CG_Num", texteDe(*compte, "CG_Num")},
                     {"CT_Num", tiers != nullptr ? texteDe(*tiers, "CT_Num") : ""},
                     {"EC_Intitule", texteDe(ligne, "EC_Intitule")},
                     {"EC_RefPiece", texteDe(ligne, "EC_RefPiece")},
                     {"EC_Echeance", versJson(ligne.champ("EC_Echeance"))},
                     {"EC_Sens", versJson(ligne.champ("EC_Sens"))},
                     {"EC_Montant", nombreDe(ligne, "EC_Montant")},
                     {"analytiques", std::move(ventilations)}};
  // Each call appends, so writing the same line object again with other values hands over a second
  // line and leaves the first as it was.
  process->contenu.push_back(Valeur::texte(instantane.dump()));
  return Valeur();
}

// ---- The process ----

std::vector<Json> lignesDe(const ObjetSimule& process) {
  std::vector<Json> lignes;
  for (const Valeur& v : process.contenu) {
    // Parsed anew at each call, so traiter can modify and move from its lines without touching
    // contenu.
    lignes.push_back(Json::parse(v.texte()));
  }
  return lignes;
}

std::vector<ErreurSage> refusDe(const ObjetSimule& process) {
  ObjetSimule* journal = lien(process, "Journal");
  if (journal == nullptr) {
    return {{1, "Le code journal doit être renseigné."}};
  }
  if (nombreDe(*journal, "JO_NumPiece") == 0 && texteDe(process, "EC_Piece").empty()) {
    return {{2, "Le numéro de pièce doit être renseigné."}};
  }
  std::vector<Json> lignes = lignesDe(process);
  if (lignes.empty()) {
    return {{3, "La pièce ne contient aucune écriture."}};
  }
  double debit = 0;
  double credit = 0;
  // EC_Sens 1 adds to the credit and any other number to the debit, as the conditional picks which
  // variable receives the amount.
  for (const Json& l : lignes) {
    (l.value("EC_Sens", 0) == 1 ? credit : debit) += l.value("EC_Montant", 0.0);
  }
  // Doubles are not compared directly: 0.10 + 0.20 sums to 0.30000000000000004, which differs from
  // 0.30 although the piece balances.
  if (texte::centimes(debit) != texte::centimes(credit)) {
    return {{4, fmt::format("La pièce n'est pas équilibrée (débit {:.2f}, crédit {:.2f}).", debit,
                            credit)}};
  }
  return {};
}

Issue<Valeur> peutTraiter(ObjetSimule& process) {
  process.erreurs = refusDe(process);
  return Valeur::booleen(process.erreurs.empty());
}

std::int64_t prochainNumero(const Table& ecritures) {
  // Starts at 0, so an empty table gives 1; with 57 as the highest number the result is 58. Gaps
  // below the highest number are not refilled.
  std::int64_t dernier = 0;
  for (const Json& e : ecritures) {
    dernier = std::max(dernier, e.value("EC_No", std::int64_t{0}));
  }
  return dernier + 1;
}

// The journal's next piece: one more than the highest numeric piece it holds.
std::string prochainePiece(const Table& ecritures, const std::string& journal) {
  long long derniere = 0;
  for (const Json& e : ecritures) {
    const std::string piece = e.value("EC_Piece", "");
    // Keeps the pieces of this journal made of digits alone. The limit of 17 digits also keeps
    // std::stoll clear of an overflow, which would throw.
    if (e.value("JO_Num", "") == journal && !piece.empty() &&
        piece.find_first_not_of("0123456789") == std::string::npos && piece.size() < 18) {
      derniere = std::max(derniere, std::stoll(piece));
    }
  }
  // Pieces 000041, 7 and A12 give 000042. Six is a minimum width: after 999999 comes 1000000.
  return fmt::format("{:06d}", derniere + 1);
}

std::optional<Refus> traiter(ObjetSimule& process) {
  if (std::vector<ErreurSage> refus = refusDe(process); !refus.empty()) {
    return refusSage(refus.front().texte);
  }
  Societe& societe = *process.societe;
  const ObjetSimule& journal = *lien(process, "Journal");
  const std::string code = texteDe(journal, "JO_Num");
  const Table& ecritures = societe.lire(tableEcritures);
  // Computed once before the loop, so the lines share one piece. A journal that numbers its pieces
  // overrides an EC_Piece given on the process.
  const std::string piece = nombreDe(journal, "JO_NumPiece") != 0 ? prochainePiece(ecritures, code)
                                                                  : texteDe(process, "EC_Piece");
  const bool journalAnalytique = journal.champ("JO_SaisAnal").booleen();
  // Read from the table once, then counted up locally: three lines after entry 57 become 58, 59
  // and 60.
  std::int64_t numero = prochainNumero(ecritures);
  std::vector<Valeur> ecrites;
  for (Json& ligne : lignesDe(process)) {
    std::string intitule = ligne.value("EC_Intitule", "");
    // EC_Cle repeats the number as text, because the Ecriture kind is keyed on it, while ranger
    // below uses EC_No.
    Json ecriture = {{"EC_No", numero},
                     {"EC_Cle", std::to_string(numero)},
                     {"JO_Num", code},
                     {"EC_Piece", piece},
                     {"EC_Date", versJson(process.champ("Date"))},
                     {"EC_Reference", texteDe(process, "EC_Reference")},
                     {"EC_Intitule", intitule.empty() ? texteDe(process, "EC_Intitule") : intitule},
                     {"EC_RefPiece", ligne["EC_RefPiece"]},
                     {"EC_Echeance", ligne["EC_Echeance"]},
                     {"EC_Sens", ligne["EC_Sens"]},
                     {"EC_Montant", ligne["EC_Montant"]},
                     {"CG_Num", ligne["CG_Num"]},
                     {"CT_Num", ligne["CT_Num"]}};
    // When either side is not set up, the allocations end with the local line, since they are not
    // part of the stored entry.
    if (journalAnalytique && compteAnalytique(societe, ligne.value("CG_Num", ""))) {
      for (Json& v : ligne["analytiques"]) {
        // Each allocation gets the number of its entry, the value listeVentilations searches on.
        v["EC_No"] = numero;
        societe.ajouter(tableVentilations, std::move(v));
      }
    }
    societe.ranger(tableEcritures, "EC_No", ecriture);
    ecrites.push_back(Valeur::objet(depuisEnregistrement("Ecriture", process.societe, ecriture)));
    ++numero;
  }
  // A second Process then stops in refusDe for lack of lines instead of storing the piece twice.
  process.contenu.clear();
  process.liens[listeSortie] = nouvelleCollection(std::move(ecrites));
  return std::nullopt;
}

std::vector<Membre> membresProcess() {
  std::vector<Membre> membres = {
      lecture("CanProcess", peutTraiter),
      fabriqueEnfant("FactoryEcritureIn"),
      lecture(listeSortie,
              [](ObjetSimule& o) -> Issue<Valeur> {
                auto it = o.liens.find(listeSortie);
                return Valeur::objet(it != o.liens.end() ? it->second : nouvelleCollection({}));
              }),
  };
  for (Membre& m : traitement(traiter)) {
    membres.push_back(std::move(m));
  }
  return membres;
}

std::vector<Membre> membresLigne() {
  return {methode("WriteDefault", ecrireLigne), methode("Write", ecrireLigne),
          fabriqueEnfant("FactoryEcritureA")};
}

std::vector<Membre> membresEcriture() {
  // The same factory name as on a line; ecrireVentilation and listeVentilations tell the two
  // owners apart by kind name.
  std::vector<Membre> membres = {fabriqueEnfant("FactoryEcritureA")};
  for (Membre& m : enregistrement()) {
    membres.push_back(std::move(m));
  }
  return membres;
}

} // namespace

// The child factories have no acces entry: they are reached through fabriqueEnfant, which creates
// them by name, so the strings there and here must agree. EcritureIn links objects (CompteG,
// Tiers) where Ecriture holds their numbers, the conversion being made in ecrireLigne.
std::vector<Espece> ecritures() {
  return {
      {.nom = "ProcessEncoder",
       .champs = {{"Date", TypeValeur::Date},
                  {"EC_Reference", TypeValeur::Texte},
                  {"EC_Intitule", TypeValeur::Texte},
                  {"EC_Piece", TypeValeur::Texte},
                  {"Journal", TypeValeur::Dispatch}},
       .membres = membresProcess(),
       .acces = {{"ApplicationCompta", "CreateProcess_Encoder", Appel::Methode}}},
      {.nom = "FactoryEcritureIn", .membres = {creationEnfant("EcritureIn")}},
      {.nom = "EcritureIn",
       .champs = {{"CompteG", TypeValeur::Dispatch},
                  {"Tiers", TypeValeur::Dispatch},
                  {"EC_Intitule", TypeValeur::Texte},
                  {"EC_RefPiece", TypeValeur::Texte},
                  {"EC_Echeance", TypeValeur::Date},
                  {"EC_Sens", TypeValeur::Entier32},
                  {"EC_Montant", TypeValeur::Flottant64}},
       .membres = membresLigne()},
      {.nom = "FactoryEcritureA",
       .membres = {creationEnfant("EcritureA"), lecture("List", listeVentilations)}},
      {.nom = "EcritureA",
       .champs = {{"CompteA", TypeValeur::Dispatch},
                  {"EA_Montant", TypeValeur::Flottant64},
                  {"EA_Quantite", TypeValeur::Flottant64},
                  {"N_Analytique", TypeValeur::Entier32},
                  {"CA_Num", TypeValeur::Texte}},
       .membres = {methode("WriteDefault", ecrireVentilation),
                   methode("Write", ecrireVentilation)}},
      {.nom = "Ecriture",
       .champs = {{"EC_No", TypeValeur::Entier32},
                  {"JO_Num", TypeValeur::Texte},
                  {"EC_Piece", TypeValeur::Texte},
                  {"EC_Date", TypeValeur::Date},
                  {"EC_Reference", TypeValeur::Texte},
                  {"EC_Intitule", TypeValeur::Texte},
                  {"EC_RefPiece", TypeValeur::Texte},
                  {"EC_Echeance", TypeValeur::Date},
                  {"EC_Sens", TypeValeur::Entier32},
                  {"EC_Montant", TypeValeur::Flottant64},
                  {"CG_Num", TypeValeur::Texte},
                  {"CT_Num", TypeValeur::Texte},
                  {"EC_Cle", TypeValeur::Texte}},
       .membres = membresEcriture(),
       .table = tableEcritures,
       .cle = "EC_Cle"},
      {.nom = "FactoryEcriture",
       .membres = fabrique("Ecriture", {{"Numero", "EC_Cle"}}),
       .acces = {{"ApplicationCompta", "FactoryEcriture"}}},
  };
}

} // namespace vandrake::simulateur::especes
