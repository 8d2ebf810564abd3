// The kinds of the catalogue, one declaration per file of this folder.
#pragma once

#include <vector>

#include "simulateur/definitions.h"

namespace vandrake::simulateur::especes {

std::vector<Espece> communes();        // Collection, IFailInfo, InfoLibre, Loggable
std::vector<Espece> applications();    // ApplicationCompta, ApplicationCial
std::vector<Espece> comptesGeneraux(); // CompteG, FactoryCompteG
std::vector<Espece> essai();           // Essai: every automation type, for tests
std::vector<Espece> controle();        // Controle: the tests' handle on the stand-in
std::vector<Espece> tiers();           // Client, Fournisseur, their factories, Telecom, Adresse
std::vector<Espece> tiersRattaches();  // TiersBanque, TiersContact, ClientLivraison, factories
std::vector<Espece> journaux();        // Journal, FactoryJournal
std::vector<Espece> analytique();      // Analytique, CompteA, their factories
std::vector<Espece> reglements();      // Reglement, FactoryReglement
std::vector<Espece> ecritures();       // ProcessEncoder, its lines, Ecriture, EcritureA, factories
std::vector<Espece> collaborateurs();  // Collaborateur, FactoryCollaborateur
std::vector<Espece> articles();        // Article, Famille, Unite, their factories
std::vector<Espece> depots();          // Depot, DepotEmplacement, their factories
std::vector<Espece> documents();       // DocumentVente, DocumentStock, DocumentInterne, factories
std::vector<Espece> lignesDocument();  // DocumentLigne, FactoryDocumentLigne
std::vector<Espece> echeances(); // DocumentEcheance, DocumentReglement, ProcessReglerEcheances…
std::vector<Espece> acomptes();  // DocumentAcompte, FactoryDocumentAcompte
// A sales document's settlement members: TiersPayeur, Tiers, DO_NetAPayer, DO_MontantRegle and
// its instalment and down-payment factories.
void membresReglementVente(Espece& vente);
std::vector<Espece> fabrication();     // ProcessRecalculPrixCompose
std::vector<Espece> traitements();     // ProcessDocument (CreateProcess_Document)
std::vector<Espece> transformations(); // Transformation, its Vente side and processes
std::vector<Espece> transferts();      // ProcessTransfert, ProcessDocTransferer
std::vector<Espece> nomenclatures();   // ArticleNomenclature, FactoryArticleNomenclature
std::vector<Espece> tarifs();          // ArticleTarifClient, ArticleTarifFournisseur, factories
// The factories an item gives of its own records: its bill of materials and its tariffs.
void fabriquesDeLArticle(Espece& article);

} // namespace vandrake::simulateur::especes
