// The sales and purchase document process, CreateProcess_Document(type) on ApplicationCial: its
// header `Document` (a DocumentVente of that type, the same object at every read), AddArticle
// lines, CanProcess with Sage's refusals, and Process, which numbers the piece of the type and
// stores the header and its lines through their own Write.
//
// Types: sales 0 quote, 10 order, 20 preparation, 30 delivery, 40 return, 50 credit note,
// 60 invoice, 70 posted invoice; purchases 90 to 170 by tens. CanProcess refuses another type,
// a process without line and a line whose depot does not exist; a header without third party
// is accepted.
#include "simulateur/catalogue/documents_traitements.h"

#include <fmt/format.h>

#include "simulateur/catalogue/declarations.h"
#include "simulateur/catalogue/documents.h"
#include "simulateur/comportements.h"
#include "simulateur/objet_simule.h"
#include "simulateur/societe.h"
#include "simulateur/valeurs.h"

namespace vandrake::simulateur {
namespace {

using Json = nlohmann::json;
using Arguments = std::span<const Valeur>;
using automation::codes::nombreArguments;
using automation::codes::typeIncompatible;

std::int64_t typeDe(const ObjetSimule& o) {
  return entierDe(o.champ("DO_Type")).value_or(-1);
}

bool estVenteOuAchat(std::int64_t type) {
  return type % 10 == 0 && ((type >= 0 && type <= 70) || documents::estAchat(type));
}

Membre tiersParDefaut(std::string nom, std::string especeTiers, bool achat) {
  return methode(
      std::move(nom), [especeTiers, achat](ObjetSimule& document, Arguments args) -> Issue<Valeur> {
        if (args.size() != 1) {
          return Refus{nombreArguments, ""};
        }
        const ObjetSimule* tiers = args[0].estObjet() ? ObjetSimule::de(args[0].objet()) : nullptr;
        if (tiers == nullptr) {
          return Refus{typeIncompatible, ""};
        }
        if (!memeNom(tiers->espece().nom, especeTiers)) {
          return refusSage(achat ? "Le tiers doit être un fournisseur."
                                 : "Le tiers doit être un client.");
        }
        if (documents::estAchat(typeDe(document)) != achat) {
          return refusSage(achat ? "Seul un document d'achat prend un fournisseur."
                                 : "Un document d'achat ne prend pas de client.");
        }
        if (auto refus = document.ecrireChamp("CT_Num", tiers->champ("CT_Num"))) {
          return *refus;
        }
        return Valeur();
      });
}

// ---- The process ----

// The header of the process, made at the first read.
Issue<Objet> entete(ObjetSimule& process) {
  Objet& lien = process.liens["Document"];
  if (!lien) {
    Issue<Objet> cree = nouvelObjet("DocumentVente", process.societe);
    if (auto* refus = std::get_if<Refus>(&cree)) {
      return *refus;
    }
    lien = std::get<Objet>(std::move(cree));
    (void)ObjetSimule::de(lien)->ecrireChamp("DO_Type", process.champ("DO_Type"));
  }
  return lien;
}

Issue<Valeur> lireEntete(ObjetSimule& process) {
  Issue<Objet> document = entete(process);
  if (auto* refus = std::get_if<Refus>(&document)) {
    return *refus;
  }
  return Valeur::objet(std::get<Objet>(std::move(document)));
}

// AddArticle(article, quantité): a new line of the item at its price (sale or purchase), held
// by the process until Process.
Issue<Valeur> ajouterArticle(ObjetSimule& process, Arguments args) {
  Issue<Objet> document = entete(process);
  if (auto* refus = std::get_if<Refus>(&document)) {
    return *refus;
  }
  Issue<Objet> cree = nouvelObjet("DocumentLigne", process.societe);
  if (auto* refus = std::get_if<Refus>(&cree)) {
    return *refus;
  }
  Objet objet = std::get<Objet>(std::move(cree));
  ObjetSimule& ligne = *ObjetSimule::de(objet);
  Issue<Valeur> pose =
      actionNommee(ligne.espece().membres, "SetDefaultArticle")(ligne, Appel::Methode, args);
  if (auto* refus = std::get_if<Refus>(&pose)) {
    return *refus;
  }
  const ObjetSimule& article = *ObjetSimule::de(args[0].objet());
  const bool achat = documents::estAchat(typeDe(process));
  (void)ligne.ecrireChamp("DL_PrixUnitaire", article.champ(achat ? "AR_PrixAchat" : "AR_PrixVen"));
  ligne.parent = std::get<Objet>(std::move(document));
  process.contenu.push_back(Valeur::objet(objet));
  return Valeur::objet(std::move(objet));
}

bool depotExiste(Societe& societe, const Valeur& depot) {
  return societe.trouver("gescom.depots", "DE_No", texteDeCle(depot)) != nullptr;
}

std::vector<ErreurSage> refusDe(const ObjetSimule& process) {
  std::vector<ErreurSage> refus;
  if (const std::int64_t type = typeDe(process); !estVenteOuAchat(type)) {
    refus.push_back(
        {1, fmt::format("Le type {} n'est pas un type de document de vente ou d'achat.", type)});
  }
  if (process.contenu.empty()) {
    // Filled in place: GCC 12 sees a false overflow in moving a short string into the vector.
    ErreurSage& vide = refus.emplace_back();
    vide.code = 2;
    vide.texte = "Le document ne contient aucune ligne.";
  }
  for (const Valeur& v : process.contenu) {
    const Valeur depot = ObjetSimule::de(v.objet())->champ("DE_No");
    if (!cleVide(depot) && process.societe && !depotExiste(*process.societe, depot)) {
      refus.push_back({3, "Le dépôt " + texteDeCle(depot) + " n'existe pas."});
    }
  }
  return refus;
}

Issue<Valeur> peutTraiter(ObjetSimule& process) {
  process.erreurs = refusDe(process);
  return Valeur::booleen(process.erreurs.empty());
}

std::optional<Refus> refusDeLEcriture(const Issue<Valeur>& issue) {
  if (const auto* refus = std::get_if<Refus>(&issue)) {
    return *refus;
  }
  return std::nullopt;
}

// The header, then each line under its key, through their own Write.
std::optional<Refus> traiter(ObjetSimule& process) {
  if (std::vector<ErreurSage> refus = refusDe(process); !refus.empty()) {
    return refusSage(refus.front().texte);
  }
  Issue<Objet> lu = entete(process);
  if (auto* refus = std::get_if<Refus>(&lu)) {
    return *refus;
  }
  ObjetSimule& document = *ObjetSimule::de(std::get<Objet>(lu));
  const Action& ecrireEntete = actionNommee(document.espece().membres, "Write");
  if (auto refus = refusDeLEcriture(ecrireEntete(document, Appel::Methode, {}))) {
    return refus;
  }
  for (const Valeur& v : process.contenu) {
    ObjetSimule& ligne = *ObjetSimule::de(v.objet());
    (void)ligne.ecrireChamp("DO_Cle", document.champ("DO_Cle"));
    const Action& ecrireLigne = actionNommee(ligne.espece().membres, "Write");
    if (auto refus = refusDeLEcriture(ecrireLigne(ligne, Appel::Methode, {}))) {
      return refus;
    }
  }
  process.contenu.clear();
  return std::nullopt;
}

std::vector<Membre> membresProcess() {
  std::vector<Membre> membres = {
      lecture("CanProcess", peutTraiter),
      lecture("Document", lireEntete),
      methode("AddArticle", ajouterArticle),
  };
  for (Membre& m : traitement(traiter)) {
    membres.push_back(std::move(m));
  }
  return membres;
}

} // namespace

bool documents::estAchat(std::int64_t type) {
  return type >= 90 && type <= 170;
}

void documents::ajouterTiersParDefaut(std::vector<Membre>& membresEntete) {
  membresEntete.push_back(tiersParDefaut("SetDefaultClient", "Client", false));
  membresEntete.push_back(tiersParDefaut("SetDefaultFournisseur", "Fournisseur", true));
}

void documents::ajouterLibresEnTraitement(std::vector<Membre>& membresLigne) {
  Action& lire = actionNommee(membresLigne, "InfoLibre");
  lire = [stockee = std::move(lire)](ObjetSimule& ligne, Appel appel,
                                     Arguments args) -> Issue<Valeur> {
    if (ligne.persiste || !ligne.parent || appel != Appel::Lecture || !args.empty()) {
      return stockee(ligne, appel, args);
    }
    Objet libres = ObjetSimule::creer(espece("InfoLibre"), ligne.societe);
    ObjetSimule::de(libres)->parent = automation::objetLocal(&ligne);
    return Valeur::objet(std::move(libres));
  };
}

std::vector<Espece> especes::traitements() {
  return {
      {.nom = "ProcessDocument",
       .champs = {{"DO_Type", TypeValeur::Entier32}},
       .membres = membresProcess(),
       .acces = {{"ApplicationCial", "CreateProcess_Document", Appel::Methode, "DO_Type"}}},
  };
}

} // namespace vandrake::simulateur
