// Transformation of sales documents: ApplicationCial.Transformation, its side Vente, and the
// four processes CreateProcess_Commander (to 10, order), CreateProcess_Preparer (20,
// preparation), CreateProcess_Livrer (30, delivery) and CreateProcess_Facturer (60, invoice).
//
// AddDocument takes a stored sales document. CanProcess refuses a process without document and
// a source that cannot become the target (a quote, order, preparation or delivery of a type
// below the target). Process makes one document of the target type per depot of the source's
// lines (in the order the depots first appear), each with the source's header and those lines,
// numbered as its type numbers pieces; the source and its lines are then removed. A source
// without lines produces nothing and stays. ListDocumentsResult lists the documents produced.
#include <algorithm>
#include <fmt/format.h>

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

constexpr const char* listeResultats = "ListDocumentsResult";

Issue<Valeur> ajouterDocument(ObjetSimule& process, Arguments args) {
  if (args.size() != 1) {
    return Refus{automation::codes::nombreArguments, ""};
  }
  const ObjetSimule* document = args[0].estObjet() ? ObjetSimule::de(args[0].objet()) : nullptr;
  if (document == nullptr || !memeNom(document->espece().nom, "DocumentVente")) {
    return Refus{automation::codes::typeIncompatible, ""};
  }
  if (!document->persiste) {
    return refusSage("Le document n'est pas enregistré.");
  }
  process.contenu.push_back(Valeur::texte(texteDeCle(document->champ("DO_Cle"))));
  return Valeur();
}

bool transformable(std::int64_t source, std::int64_t cible) {
  return (source == 0 || source == 10 || source == 20 || source == 30) && source < cible;
}

std::vector<ErreurSage> refusDe(const ObjetSimule& process, std::int64_t cible) {
  if (process.contenu.empty()) {
    return {{1, "Aucun document à transformer."}};
  }
  std::vector<ErreurSage> refus;
  for (const Valeur& cle : process.contenu) {
    const Json* source = process.societe->trouver(tableDocuments, "DO_Cle", cle.texte());
    if (source == nullptr) {
      refus.push_back({2, "Le document " + cle.texte() + " n'existe plus."});
    } else if (const auto type = source->value("DO_Type", std::int64_t{-1});
               !transformable(type, cible)) {
      refus.push_back({3, fmt::format("Le document {} (type {}) ne peut pas devenir un document "
                                      "de type {}.",
                                      source->value("DO_Piece", ""), type, cible)});
    }
  }
  return refus;
}

// The source's lines, grouped by depot in the order the depots first appear.
std::vector<std::vector<Json>> lignesParDepot(Societe& societe, const std::string& cle) {
  std::vector<std::string> depots;
  std::vector<std::vector<Json>> groupes;
  for (const Json& ligne : societe.lire(tableLignes)) {
    if (ligne.value("DO_Cle", std::string()) != cle) {
      continue;
    }
    const std::string depot = texteDeCle(ligne.value("DE_No", Json()));
    auto it = std::find(depots.begin(), depots.end(), depot);
    if (it == depots.end()) {
      depots.push_back(depot);
      groupes.emplace_back();
      it = depots.end() - 1;
    }
    groupes[static_cast<std::size_t>(it - depots.begin())].push_back(ligne);
  }
  return groupes;
}

std::int64_t prochaineLigne(Societe& societe) {
  std::int64_t dernier = 0;
  for (const Json& ligne : societe.lire(tableLignes)) {
    dernier = std::max(dernier, ligne.value("DL_No", std::int64_t{0}));
  }
  return dernier + 1;
}

// One document of the target type with these lines of the source; its record.
Json produire(Societe& societe, Json document, std::vector<Json> lignes, std::int64_t cible) {
  const std::string piece = prochainePiece(societe, cible);
  document["DO_Type"] = cible;
  document["DO_Piece"] = piece;
  document["DO_Cle"] = cleDocument(cible, piece);
  document["DE_No"] = lignes.front().value("DE_No", Json(0));
  std::int64_t numero = prochaineLigne(societe);
  for (Json& ligne : lignes) {
    ligne["DL_No"] = numero++;
    ligne["DO_Cle"] = document["DO_Cle"];
    ligne["DO_Type"] = cible;
    ligne["DO_Piece"] = piece;
    societe.rangerParCle(tableLignes, {"DO_Cle", "DL_No"}, std::move(ligne));
  }
  societe.ranger(tableDocuments, "DO_Cle", document);
  return document;
}

void retirerDocument(Societe& societe, const std::string& cle) {
  retirerLignes(societe, cle);
  while (societe.trouver(tableDocuments, "DO_Cle", cle) != nullptr) {
    societe.retirer(tableDocuments, "DO_Cle", cle);
  }
}

std::optional<Refus> traiter(ObjetSimule& process, std::int64_t cible) {
  if (std::vector<ErreurSage> refus = refusDe(process, cible); !refus.empty()) {
    return refusSage(refus.front().texte);
  }
  Societe& societe = *process.societe;
  std::vector<Valeur> produits;
  for (const Valeur& cle : process.contenu) {
    const Json source = *societe.trouver(tableDocuments, "DO_Cle", cle.texte());
    std::vector<std::vector<Json>> groupes = lignesParDepot(societe, cle.texte());
    if (groupes.empty()) {
      continue;
    }
    retirerDocument(societe, cle.texte());
    for (std::vector<Json>& lignes : groupes) {
      const Json document = produire(societe, source, std::move(lignes), cible);
      produits.push_back(
          Valeur::objet(depuisEnregistrement(espece("DocumentVente"), process.societe, document)));
    }
  }
  process.contenu.clear();
  process.liens[listeResultats] = nouvelleCollection(std::move(produits), process.societe);
  return std::nullopt;
}

Espece processTransformation(std::string suffixe, std::int64_t cible) {
  std::vector<Membre> membres = {
      lecture("CanProcess",
              [cible](ObjetSimule& process) -> Issue<Valeur> {
                process.erreurs = refusDe(process, cible);
                return Valeur::booleen(process.erreurs.empty());
              }),
      methode("AddDocument", ajouterDocument),
      lecture(listeResultats,
              [](ObjetSimule& process) -> Issue<Valeur> {
                auto it = process.liens.find(listeResultats);
                return Valeur::objet(it != process.liens.end() ? it->second
                                                               : nouvelleCollection({}));
              }),
  };
  for (Membre& m : traitement([cible](ObjetSimule& process) { return traiter(process, cible); })) {
    membres.push_back(std::move(m));
  }
  return {.nom = "ProcessTransformer" + suffixe,
          .membres = std::move(membres),
          .acces = {{"TransformationVente", "CreateProcess_" + suffixe, Appel::Methode}}};
}

} // namespace

std::vector<Espece> transformations() {
  return {
      {.nom = "Transformation",
       .membres = {sousObjet("Vente", "TransformationVente")},
       .acces = {{"ApplicationCial", "Transformation"}}},
      {.nom = "TransformationVente"},
      processTransformation("Commander", 10),
      processTransformation("Preparer", 20),
      processTransformation("Livrer", 30),
      processTransformation("Facturer", 60),
  };
}

} // namespace vandrake::simulateur::especes
