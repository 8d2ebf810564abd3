#include "app/methodes.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "app/methode.h"
#include "model/affaire.h"
#include "model/article.h"
#include "model/collaborateur.h"
#include "model/document.h"
#include "model/documentinterne.h"
#include "model/ecriture.h"
#include "model/fabrication.h"
#include "model/nomenclature.h"
#include "model/reglement.h"
#include "model/stock.h"
#include "model/tarif.h"
#include "model/tiers.h"
#include "model/tiers_rattaches.h"
#include "sageom/compta/affaire.h"
#include "sageom/compta/client.h"
#include "sageom/compta/clientlivraison.h"
#include "sageom/compta/collaborateur.h"
#include "sageom/compta/ecriture.h"
#include "sageom/compta/fournisseur.h"
#include "sageom/compta/tiersbanque.h"
#include "sageom/compta/tierscontact.h"
#include "sageom/gescom/acompte.h"
#include "sageom/gescom/article.h"
#include "sageom/gescom/document.h"
#include "sageom/gescom/documentinterne.h"
#include "sageom/gescom/emplacement.h"
#include "sageom/gescom/fabrication.h"
#include "sageom/gescom/nomenclature.h"
#include "sageom/gescom/reglement.h"
#include "sageom/gescom/stock.h"
#include "sageom/gescom/tarif.h"
#include "sageom/gescom/transfert.h"
#include "sageom/gescom/transform.h"
#include "texte/format.h"
#include "validate/compta_affaire.h"
#include "validate/compta_ecriture.h"
#include "validate/compta_tiers.h"
#include "validate/controles.h"
#include "validate/gescom_article.h"
#include "validate/gescom_document.h"
#include "validate/gescom_documentinterne.h"
#include "validate/gescom_fabrication.h"
#include "validate/gescom_nomenclature.h"
#include "validate/gescom_reglement.h"
#include "validate/gescom_stock.h"
#include "validate/gescom_tarif.h"

namespace vandrake::app {
namespace {

using model::BonFabricationRequeteDTO;
using model::ChampPersonnaliseArticleRequeteDTO;
using model::CollaborateurRequeteDTO;
using model::FabricationEnTeteRequeteDTO;
using model::FabricationTransformerRequeteDTO;

Erreurs controlesCollaborateur(const sageom::Conn&, const CollaborateurRequeteDTO& d) {
  return validate::Controles()
      .si(d.matricule.empty(), "MATRICULE_MANQUANT", "Le matricule est obligatoire.")
      .si(d.nom.empty(), "NOM_MANQUANT", "Le nom est obligatoire.")
      .si(d.prenom.empty(), "PRENOM_MANQUANT", "Le prénom est obligatoire.")
      .erreurs();
}

Erreurs controlesChampPersonnalise(const sageom::Conn&,
                                   const ChampPersonnaliseArticleRequeteDTO& d) {
  return validate::Controles()
      .si(d.nom.empty(), "NOM_MANQUANT", "Le nom du champ personnalisé est obligatoire.")
      .si(d.taille <= 0, "TAILLE_INVALIDE", "La taille doit être strictement positive.")
      .erreurs();
}

// Locations on a transfer line depend on an option of the Sage installation.
std::string noteEmplacements(const model::TransfertDepotRequeteDTO& d) {
  for (const model::TransfertDepotLigneDTO& l : d.lignes) {
    if (!l.emplacementOrigine.empty() || !l.emplacementDestination.empty()) {
      return "Note: emplacementOrigine/emplacementDestination renseignés — nécessite l'option "
             "« gestion des emplacements » activée dans la licence Sage de ce poste (non "
             "modifiable depuis l'interface Sage elle-même) ; un échec SAGE_PROCESS_LIGNE ici "
             "vient généralement de là plutôt que d'un problème d'état de stock.";
    }
  }
  return {};
}

// Every method, in the order of docs/METHODES.md. Adding a method is adding a row.
const std::vector<Entree>& table() {
  static const std::vector<Entree> methodes = {
      Methode<model::EcritureRequeteDTO>{
          .nom = "compta.ecriture.create",
          .ligneControles =
              [](const model::EcritureRequeteDTO& d) {
                return fmt::format(
                    "Contrôles pré-écriture (écriture comptable, journal={}, {} ligne(s))",
                    d.journal, d.lignes.size());
              },
          .controles = validate::Ecriture,
          .ligneEcriture = "Création de l'écriture dans SAGE",
          .operation = sageom::compta::CreerEcriture,
      },
      Methode<model::ArticleRequeteDTO>{
          .nom = "gescom.article.create",
          .ligneControles =
              [](const model::ArticleRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (article, référence={})", d.reference);
              },
          .controles = validate::Article,
          .ligneEcriture = "Création de l'article dans SAGE",
          .operation = sageom::gescom::CreerArticle,
      },
      Methode<ChampPersonnaliseArticleRequeteDTO>{
          .nom = "gescom.article.champPersonnalise.declare",
          .ligneControles =
              [](const ChampPersonnaliseArticleRequeteDTO& d) {
                return fmt::format("Contrôles (déclaration champ personnalisé article, nom={})",
                                   d.nom);
              },
          .controles = controlesChampPersonnalise,
          .ligneEcriture = "Déclaration du champ personnalisé dans SAGE",
          .operation = sageom::gescom::DeclarerChampPersonnaliseArticle,
      },
      Methode<model::ClientRequeteDTO>{
          .nom = "compta.client.create",
          .ligneControles =
              [](const model::ClientRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (client, code={})", d.code);
              },
          .controles = validate::Client,
          .ligneEcriture = "Création du client dans SAGE",
          .operation = sageom::compta::CreerClient,
      },
      Methode<model::AffaireRequeteDTO>{
          .nom = "compta.affaire.create",
          .ligneControles =
              [](const model::AffaireRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (affaire, numéro={})", d.numero);
              },
          .controles = validate::Affaire,
          .ligneEcriture = "Création de l'affaire dans SAGE",
          .operation = sageom::compta::CreerAffaire,
      },
      Methode<CollaborateurRequeteDTO>{
          .nom = "compta.collaborateur.create",
          .ligneControles =
              [](const CollaborateurRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (collaborateur, {} {})", d.nom,
                                   d.prenom);
              },
          .controles = controlesCollaborateur,
          .ligneEcriture = "Création du collaborateur dans SAGE",
          .operation = sageom::compta::CreerCollaborateur,
      },
      Methode<model::FournisseurRequeteDTO>{
          .nom = "compta.fournisseur.create",
          .ligneControles =
              [](const model::FournisseurRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (fournisseur, code={})", d.code);
              },
          .controles = validate::Fournisseur,
          .ligneEcriture = "Création du fournisseur dans SAGE",
          .operation = sageom::compta::CreerFournisseur,
      },
      Methode<model::RibRequeteDTO>{
          .nom = "compta.rib.create",
          .ligneControles =
              [](const model::RibRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (RIB, client={}, fournisseur={})",
                                   d.client, d.fournisseur);
              },
          .controles = validate::Rib,
          .ligneEcriture = "Création du RIB dans SAGE",
          .operation = sageom::compta::CreerRib,
      },
      Methode<model::ContactRequeteDTO>{
          .nom = "compta.contact.create",
          .ligneControles =
              [](const model::ContactRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (contact, client={}, fournisseur={})",
                                   d.client, d.fournisseur);
              },
          .controles = validate::Contact,
          .ligneEcriture = "Création du contact dans SAGE",
          .operation = sageom::compta::CreerContact,
      },
      Methode<model::AdresseLivraisonRequeteDTO>{
          .nom = "compta.adresseLivraison.create",
          .ligneControles =
              [](const model::AdresseLivraisonRequeteDTO& d) {
                return fmt::format(
                    "Contrôles pré-écriture (adresse de livraison, client={}, intitule={})",
                    d.client, d.intitule);
              },
          .controles = validate::AdresseLivraison,
          .ligneEcriture = "Création de l'adresse de livraison dans SAGE",
          .operation = sageom::compta::CreerAdresseLivraison,
      },
      Methode<model::AcompteRequeteDTO>{
          .nom = "gescom.acompte.create",
          .ligneControles =
              [](const model::AcompteRequeteDTO& d) {
                return fmt::format("Contrôles (acompte, document={}, montant={})", d.pieceDocument,
                                   texte::deuxDecimales(d.montant));
              },
          .controles = validate::Acompte,
          .ligneEcriture = "Création de l'acompte dans SAGE",
          .operation = sageom::gescom::CreerAcompte,
      },
      Methode<model::ReglementRequeteDTO>{
          .nom = "gescom.reglement.create",
          .ligneControles =
              [](const model::ReglementRequeteDTO& d) {
                return fmt::format("Contrôles (règlement, facture={}, montant={})", d.pieceFacture,
                                   texte::deuxDecimales(d.montant));
              },
          .controles = validate::Reglement,
          .ligneEcriture = "Création du règlement dans SAGE",
          .operation = sageom::gescom::CreerReglement,
      },
      Methode<FabricationEnTeteRequeteDTO>{
          .nom = "gescom.preparationFabrication.create",
          .ligneControles =
              [](const FabricationEnTeteRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (préparation fabrication, {} ligne(s))",
                                   d.lignes.size());
              },
          .controles = validate::PreparationFabrication,
          .ligneEcriture = "Création de la préparation de fabrication dans SAGE",
          .operation = sageom::gescom::CreerPreparationFabrication,
      },
      Methode<FabricationEnTeteRequeteDTO>{
          .nom = "gescom.ordreFabrication.create",
          .ligneControles =
              [](const FabricationEnTeteRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (ordre fabrication, {} ligne(s))",
                                   d.lignes.size());
              },
          .controles = validate::OrdreFabrication,
          .ligneEcriture = "Création de l'ordre de fabrication dans SAGE",
          .operation = sageom::gescom::CreerOrdreFabrication,
      },
      Methode<BonFabricationRequeteDTO>{
          .nom = "gescom.bonFabrication.create",
          .ligneControles =
              [](const BonFabricationRequeteDTO& d) {
                return fmt::format(
                    "Contrôles pré-écriture (bon fabrication, article={}, {} composant(s))",
                    d.articleFabrique, d.composants.size());
              },
          .controles = validate::BonFabrication,
          .ligneEcriture = "Création du bon de fabrication dans SAGE",
          .operation = sageom::gescom::CreerBonFabrication,
      },
      Methode<FabricationTransformerRequeteDTO>{
          .nom = "gescom.fabrication.transformer",
          .ligneControles =
              [](const FabricationTransformerRequeteDTO& d) {
                return fmt::format("Contrôles (transformation fabrication {} de {})",
                                   d.transformation, d.pieceSource);
              },
          .controles = validate::FabricationTransformer,
          .ligneEcriture = "Transformation du document de fabrication dans SAGE",
          .operation =
              [](const sageom::Conn& conn, const FabricationTransformerRequeteDTO& d) {
                return sageom::gescom::TransformerFabrication(conn, d);
              },
      },
      Methode<model::DocumentRequeteDTO>{
          .nom = "gescom.document.create",
          .ligneControles =
              [](const model::DocumentRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (document, type={}, {} ligne(s))",
                                   d.typeDocument, d.lignes.size());
              },
          .controles = validate::Document,
          .ligneEcriture = "Création du document dans SAGE",
          .operation = sageom::gescom::CreerDocument,
      },
      Methode<model::DocumentTransformRequeteDTO>{
          .nom = "gescom.document.transform",
          .ligneControles =
              [](const model::DocumentTransformRequeteDTO& d) {
                return fmt::format("Contrôles (transformation {} de {} type={})", d.transformation,
                                   d.pieceSource, d.typeDocumentSource);
              },
          .controles =
              [](const sageom::Conn&, const model::DocumentTransformRequeteDTO& d) {
                return validate::DocumentTransform(d);
              },
          .ligneEcriture = "Transformation du document dans SAGE",
          .operation = sageom::gescom::TransformerDocument,
      },
      Methode<model::DocumentInterneRequeteDTO>{
          .nom = "gescom.documentInterne.create",
          .ligneControles =
              [](const model::DocumentInterneRequeteDTO& d) {
                return fmt::format(
                    "Contrôles pré-écriture (document interne, type={}, client={}, {} ligne(s))",
                    d.type, d.client, d.lignes.size());
              },
          .controles = validate::DocumentInterne,
          .ligneEcriture = "Création du document interne dans SAGE",
          .operation = sageom::gescom::DocumentInterne,
      },
      Methode<model::MouvementStockRequeteDTO>{
          .nom = "gescom.mouvementStock.create",
          .ligneControles =
              [](const model::MouvementStockRequeteDTO& d) {
                return fmt::format(
                    "Contrôles pré-écriture (mouvement stock, sens={}, dépôt={}, article={})",
                    d.sens, d.depot, d.article);
              },
          .controles = validate::MouvementStock,
          .ligneEcriture = "Écriture du mouvement de stock dans SAGE",
          .operation = sageom::gescom::MouvementStock,
      },
      Methode<model::TransfertDepotRequeteDTO>{
          .nom = "gescom.transfertDepot.create",
          .ligneControles =
              [](const model::TransfertDepotRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (transfert dépôt, {} → {}, {} ligne(s))",
                                   d.depotOrigine, d.depotDestination, d.lignes.size());
              },
          .controles = validate::TransfertDepot,
          .ligneEcriture = "Transfert de dépôt dans SAGE",
          .operation = sageom::gescom::TransfertDepot,
          .note = noteEmplacements,
      },
      Methode<model::EmplacementDepotRequeteDTO>{
          .nom = "gescom.emplacementDepot.create",
          .ligneControles =
              [](const model::EmplacementDepotRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (emplacement dépôt, dépôt={}, code={})",
                                   d.depot, d.code);
              },
          .controles = validate::EmplacementDepot,
          .ligneEcriture = "Création de l'emplacement dans SAGE",
          .operation = sageom::gescom::CreerEmplacementDepot,
      },
      Methode<model::NomenclatureRequeteDTO>{
          .nom = "gescom.nomenclature.create",
          .ligneControles =
              [](const model::NomenclatureRequeteDTO& d) {
                return fmt::format(
                    "Contrôles pré-écriture (nomenclature, article parent={}, {} composant(s))",
                    d.articleParent, d.composants.size());
              },
          .controles = validate::Nomenclature,
          .ligneEcriture = "Ajout des composants dans SAGE",
          .operation = sageom::gescom::AjouterNomenclature,
      },
      Methode<model::TarifClientRequeteDTO>{
          .nom = "gescom.tarifClient.create",
          .ligneControles =
              [](const model::TarifClientRequeteDTO& d) {
                return fmt::format("Contrôles pré-écriture (tarif client, article={}, client={})",
                                   d.articleParent, d.client);
              },
          .controles = validate::TarifClient,
          .ligneEcriture = "Création du tarif client dans SAGE",
          .operation = sageom::gescom::CreerTarifClient,
      },
      Methode<model::TarifFournisseurRequeteDTO>{
          .nom = "gescom.tarifFournisseur.create",
          .ligneControles =
              [](const model::TarifFournisseurRequeteDTO& d) {
                return fmt::format(
                    "Contrôles pré-écriture (tarif fournisseur, article={}, fournisseur={})",
                    d.articleParent, d.fournisseur);
              },
          .controles = validate::TarifFournisseur,
          .ligneEcriture = "Création du tarif fournisseur dans SAGE",
          .operation = sageom::gescom::CreerTarifFournisseur,
      },
  };
  return methodes;
}

} // namespace

model::Reponse aiguiller(const sageom::Conn& conn, const model::Requete& requete, Journal journal,
                         const AvantEcriture& avantEcriture) {
  const auto& methodes = table();
  auto trouvee = std::find_if(methodes.begin(), methodes.end(),
                              [&](const Entree& e) { return e.nom == requete.methode; });
  if (trouvee == methodes.end()) {
    return model::Echec("METHODE_INCONNUE",
                        fmt::format("méthode {} non supportée (voir docs/METHODES.md)",
                                    texte::guillemets(requete.methode)));
  }
  return trouvee->traiter(conn, requete.data, journal, avantEcriture);
}

} // namespace vandrake::app
