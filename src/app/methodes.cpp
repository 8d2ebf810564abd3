/*
 * Holds the table of request methods and routes a request to its row by exact name. A row ties a
 * record type to its checks, log lines, Sage operation and reference prose; the Entree constructor
 * erases the record type, so rows of different types sit in one list. aiguiller and
 * aiguillerVerification find the row through avecLaMethode and run its handler, whole for the
 * first, up to the checks for the second. The same table also gives the binding used while
 * parsing, the shape against which keys are compared and, through its error codes, the judgement
 * whether a failed request may have written in Sage.
 */
#include "app/methodes.h"

#include <algorithm>
#include <fmt/format.h>
#include <string>
#include <vector>

#include "app/cles.h"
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

// Needs no look-up in Sage, so the connection stays unnamed and the record alone is judged. The
// record is taken as const although the row's field passes a modifiable one: the std::function
// accepts both, and only checks that normalise a value need the modifiable form. nom and prenom
// matter beyond their own sake, because the row's prose says that an existing person is found by
// these two and not by the matricule.
Erreurs controlesCollaborateur(const sageom::Conn&, const CollaborateurRequeteDTO& d) {
  // The three tests are independent, so one answer carries all that is wrong: a request with only
  // matricule "C042" gets NOM_MANQUANT then PRENOM_MANQUANT, in the order of the calls. An empty
  // list is what lets traiter go on to the write. The codes and messages are quoted again in the
  // row's documentation, so a change here has to be made there as well.
  return validate::Controles()
      .si(d.matricule.empty(), "MATRICULE_MANQUANT", "Le matricule est obligatoire.")
      .si(d.nom.empty(), "NOM_MANQUANT", "Le nom est obligatoire.")
      .si(d.prenom.empty(), "PRENOM_MANQUANT", "Le prénom est obligatoire.")
      .erreurs();
}

// Judges only what the request itself can show. Whether a field of that name is already declared
// is not asked: the declaration is passed on, and a refusal by Sage comes back from the operation
// as SAGE_CREATE_INFOLIBRE. A check-only request can therefore succeed for a name that the real
// declaration will see refused.
Erreurs controlesChampPersonnalise(const sageom::Conn&,
                                   const ChampPersonnaliseArticleRequeteDTO& d) {
  // A size of 30 passes, 0 and -5 do not. A request without the key falls under the same test, as
  // the row's documentation says: the handler decodes into a record it has just value-initialised,
  // so an absent key brings no size of its own. Both errors can come together, the name first.
  return validate::Controles()
      .si(d.nom.empty(), "NOM_MANQUANT", "Le nom du champ personnalisé est obligatoire.")
      .si(d.taille <= 0, "TAILLE_INVALIDE", "La taille doit être strictement positive.")
      .erreurs();
}

// Locations on a transfer line depend on an option of the Sage installation.
std::string noteEmplacements(const model::TransfertDepotRequeteDTO& d) {
  // The first line that names a location settles the matter, since one note serves the whole
  // request. With three lines of which the second has emplacementOrigine "A1", the first is
  // passed, the second gives the note and the third is not looked at.
  for (const model::TransfertDepotLigneDTO& l : d.lignes) {
    // Either end is enough: a line may name a location in the origin depot, in the destination
    // depot or in both.
    if (!l.emplacementOrigine.empty() || !l.emplacementDestination.empty()) {
      // traiter logs this text after the checks and the before-write callback, just ahead of the
      // write line. A request refused by its checks, or only verified, therefore does not carry
      // it. It is logged through the logEtape overload for a text already made, which passes it as
      // an argument of "{}", so braces in it would not be read as placeholders.
      return "Note: emplacementOrigine/emplacementDestination renseignés — nécessite l'option "
             "« gestion des emplacements » activée dans la licence Sage de ce poste (non "
             "modifiable depuis l'interface Sage elle-même) ; un échec SAGE_PROCESS_LIGNE ici "
             "vient généralement de là plutôt que d'un problème d'état de stock.";
    }
  }
  // An empty text stands for "no note": traiter tests for it and then logs nothing, so the journal
  // gets no blank line. A request without lines also ends here, although the row's checks refuse
  // it before the note is asked for.
  return {};
}

// Shared by the rows for preparations and for orders, so each sentence has to hold for both; rows
// with one objet are described in one section. SAGE_WRITE and SAGE_ARTICLE stand in two entries,
// one without and one with dejaEcrit. ecritureDansSagePossible sees the code and not the step, so
// the marked entry decides and such a failure counts as possibly written. The rows copy this
// constant when the table is built, which is why methodes() must not run before the constants of
// this source are initialised.
const Documentation docEnTeteFabrication = {
    .objet =
        R"md(Crée une préparation de fabrication (document de stock de type 220, pièce `PF…`) ou un ordre de
fabrication (type 230, pièce `OF…`) : l'en-tête est numéroté et enregistré, sa référence écrite
après ce premier enregistrement (suivie d'un second), puis les lignes une à une.)md",
    .sens = {{"depot", "intitulé du dépôt de stockage ; vide : celui que Sage met"},
             {"reference", "référence du document (`DO_Ref`), coupée à 17 octets (jamais au "
                           "milieu d'un caractère)"},
             {"lignes", "les lignes, `article` (référence) et `quantite` (strictement positive) ; "
                        "peut être vide"}},
    .codes =
        {
            {{"DEPOT_INCONNU"},
             R"md(« Le dépôt "Quai" n'existe pas dans SAGE. » (rien n'est écrit))md"},
            {{"ARTICLE_MANQUANT", "QUANTITE_INVALIDE", "ARTICLE_INCONNU", "SAGE_ARTICLE"},
             "comme les lignes d'un document : « Ligne 2 : le code article est obligatoire. »…"},
            {{"SAGE_FACTORY_DOCUMENT_STOCK", "SAGE_CREATE_TYPE"},
             "la fabrique des documents de stock est inaccessible, ou ne crée pas l'en-tête"},
            {{"SAGE_DEPOT", "SAGE_DEPOT_STOCKAGE"},
             "le dépôt ne peut pas être lu, ou Sage le refuse"},
            {{"SAGE_SET_DEFAULT_PIECE", "SAGE_SET_DEFAULT", "SAGE_WRITE"},
             "numérotation, valeurs par défaut, enregistrement de l'en-tête ; rien n'est écrit"},
            {{"SAGE_DO_REF", "SAGE_WRITE", "SAGE_COULD_MODIFIED", "SAGE_READ"},
             "la référence, son second enregistrement, la mise en modification, la relecture ; "
             "l'en-tête reste enregistré",
             dejaEcrit},
            {{"SAGE_ARTICLE", "SAGE_LIGNE"},
             "à l'écriture, « ligne 2 (PIED01): … » ; le document garde les lignes déjà écrites",
             dejaEcrit},
            {{"SAGE_DO_PIECE"},
             "la pièce ne peut pas être relue (le document est complet)",
             dejaEcrit},
        },
    .suite =
        R"md(Réponse : `piece` le numéro de pièce, rien d'autre ; un échec après le premier enregistrement de
l'en-tête donne aussi sa `piece`.)md",
    .exemple =
        R"md({"methode":"gescom.ordreFabrication.create","data":{"depot":"Entrepôt principal","reference":"LOT-2026-02","lignes":[{"article":"PLATEAU01","quantite":2}]}})md",
    .reponse = R"md({"ok":true,"piece":"OF00001","dureeMs":18})md",
};

} // namespace

// Every method, in the order of docs/METHODES.md. Adding a method is adding a row.
const std::vector<Entree>& methodes() {
  // Built at the first call and shared from then on; the language guarantees a single
  // initialisation even when several threads arrive together. Each Methode<DTO> converts
  // implicitly to an Entree, and its template argument has to agree with the record taken by the
  // checks, the operation and the log lambda, or the row does not compile. Names must stay unique,
  // because the look-ups below stop at the first match. The order of the rows has no effect on
  // routing.
  static const std::vector<Entree> table = {
      Methode<model::EcritureRequeteDTO>{
          .nom = "compta.ecriture.create",
          .ligneControles =
              [](const model::EcritureRequeteDTO& d) {
                // A sale with two lines in journal VTE gives "Contrôles pré-écriture (écriture
                // comptable, journal=VTE, 2 ligne(s))". The text is made after decoding but before
                // the checks, so it has to cope with values not yet judged: an empty journal or 0
                // lines print as they are. The lambda can have no capture, because ligneControles
                // is a plain function pointer; the same holds for the rows below.
                return fmt::format(
                    "Contrôles pré-écriture (écriture comptable, journal={}, {} ligne(s))",
                    d.journal, d.lignes.size());
              },
          .controles = validate::Ecriture,
          .ligneEcriture = "Création de l'écriture dans SAGE",
          .operation = sageom::compta::CreerEcriture,
      .doc =
{
.objet = R"md(Écrit une écriture de plusieurs lignes dans un journal de la comptabilité, par le traitement de
saisie de Sage : toutes les lignes sont passées ensemble, puis les écritures enregistrées sont
relues pour leurs numéros, leurs ventilations analytiques et leurs champs libres.)md",
.sens = {{"journal", "code du journal ; obligatoire, doit exister"},
{"piece", "numéro de pièce ; obligatoire pour un journal qui ne numérote pas ses pièces, ignoré sinon"},
{"date", "date de l'écriture, transmise telle quelle à Sage"},
{"reference, intitule", "référence et libellé de l'écriture"},
{"lignes", "les lignes, dans l'ordre ; au moins une"}},
.sousTables = {{"lignes", "Une ligne :", {{"compteGeneral", "compte général ; obligatoire, doit exister"},
{"tiers", "compte tiers (client ou fournisseur) ; doit exister s'il est donné"},
{"sens", R"md(exactement `"D"` (débit) ou `"C"` (crédit))md", {"D", "C"}},
{"montant", "strictement positif"},
{"intitule, refPiece", "libellé et référence de pièce de la ligne"},
{"echeance", "date d'échéance, transmise telle quelle à Sage"},
{"infoLibres", "champs libres, nom → texte (toute autre valeur : `DATA_INVALIDE`), écrits sur l'écriture une fois enregistrée"},
{"analytiques", "ventilations : `plan` (intitulé du plan, « Affaires » s'il est vide), `section` (obligatoire), `montant` (strictement positif), `quantite` (0 : aucune)"}}}},
.regles = R"md(Les totaux des débits et des crédits, arrondis chacun au centime (sur leur valeur binaire exacte,
comme à l'affichage : 100,005 donne 100,00), doivent être égaux : tout écart d'un centime est
refusé.)md",
.codes = {
{{"JOURNAL_MANQUANT"}, "`journal` vide : « Le code journal est obligatoire. »"},
{{"JOURNAL_INCONNU"}, R"md(« Le journal "XX" n'existe pas dans SAGE. »)md"},
{{"LIGNES_VIDES"}, "aucune ligne : « L'écriture doit contenir au moins une ligne. »"},
{{"COMPTE_MANQUANT", "COMPTE_INCONNU"}, R"md(« Ligne 2 : le compte général est obligatoire. », « Ligne 2 : le compte général "999999" n'existe pas dans SAGE. »)md"},
{{"TIERS_INCONNU"}, R"md(« Ligne 1 : le tiers "C999" n'existe pas dans SAGE. »)md"},
{{"SENS_INVALIDE"}, R"md(« Ligne 1 : le sens doit être "D" ou "C" (reçu "d"). » ; le montant ne compte alors d'aucun côté)md"},
{{"MONTANT_INVALIDE"}, "montant nul ou négatif d'une ligne ou d'une ventilation (« Ligne 1, analytique 2 : … »)"},
{{"PLAN_ANALYTIQUE_INCONNU", "SECTION_MANQUANTE", "SECTION_INCONNUE"}, "plan absent, section vide, section absente du plan (seule erreur de la ventilation pour les deux premiers)"},
{{"ECRITURE_DESEQUILIBREE"}, "« L'écriture n'est pas équilibrée : débit=100.00, crédit=100.02. »"},
{{"SAGE_JOURNAL", "SAGE_COMPTE", "SAGE_TIERS", "SAGE_PLAN_ANALYTIQUE", "SAGE_COMPTEA"}, "une recherche dans Sage échoue pendant les contrôles (ou, pour `SAGE_JOURNAL`, la lecture du journal à l'écriture)"},
{{"PIECE_MANQUANTE"}, R"md(« Le journal n'est pas en numérotation automatique : le champ "piece" est obligatoire. »)md"},
{{"SAGE_CREATE_PROCESS", "SAGE_DATE", "SAGE_REFERENCE", "SAGE_INTITULE", "SAGE_SET_JOURNAL", "SAGE_JO_NUMPIECE", "SAGE_EC_PIECE"}, "Sage refuse l'en-tête de l'écriture"},
{{"SAGE_LIGNE_FACTORY", "SAGE_LIGNE_CREATE", "SAGE_LIGNE_COMPTEG", "SAGE_LIGNE_SET_COMPTEG", "SAGE_LIGNE_TIERS", "SAGE_LIGNE_SET_TIERS", "SAGE_LIGNE_INTITULE", "SAGE_LIGNE_REFPIECE", "SAGE_LIGNE_ECHEANCE", "SAGE_LIGNE_SENS", "SAGE_LIGNE_MONTANT", "SAGE_LIGNE_WRITE"}, "Sage refuse une ligne"},
{{"SAGE_ANALYTIQUE_<n>_PLAN", "SAGE_ANALYTIQUE_<n>_COMPTEA", "SAGE_ANALYTIQUE_<n>_FACTORY", "SAGE_ANALYTIQUE_<n>_CREATE", "SAGE_ANALYTIQUE_<n>_SET_COMPTEA", "SAGE_ANALYTIQUE_<n>_MONTANT", "SAGE_ANALYTIQUE_<n>_QUANTITE", "SAGE_ANALYTIQUE_<n>_WRITE"}, "Sage refuse la n-ième ventilation de sa ligne", dejaEcrit},
{.codes = {"SAGE_CANPROCESS"}, .cas = "Sage refuse de traiter l'écriture : sa propre liste d'erreurs", .deSage = true},
{{"SAGE_PROCESS"}, "le traitement échoue ; rien n'est écrit"},
{{"SAGE_LIST_ECRITURES", "SAGE_LIST_COUNT", "SAGE_LIST_ITEM"}, "les écritures enregistrées ne peuvent pas être relues", dejaEcrit},
{{"SAGE_ANALYTIQUE_EC_NO", "SAGE_ANALYTIQUE_RELECTURE", "SAGE_ANALYTIQUE_COMPTE"}, "la ventilation d'une écriture enregistrée ne peut pas être vérifiée", dejaEcrit},
{{"ANALYTIQUE_ABSENTE"}, "« écriture 43 créée mais sans ventilation analytique malgré la demande (compte/journal analytique ? plan et section ?) »", dejaEcrit},
{{"SAGE_INFOLIBRE"}, R"md(un champ libre est refusé : « ligne 2: champ "Note": … »)md", dejaEcrit},
},
.suite = R"md(Une écriture enregistrée sans les ventilations demandées les reçoit directement ; si elle n'en a
toujours aucune, `ANALYTIQUE_ABSENTE`. Après le traitement, un échec laisse enregistrées les
écritures (et ce qui a déjà été appliqué aux précédentes) : son message finit alors par
« (écriture enregistrée dans SAGE) », et la réponse porte la `piece` et les `ecritures` déjà
relues, pour que la demande ne soit pas renvoyée telle quelle (elle doublerait l'écriture).

Réponse : `piece` le numéro de pièce relu sur la première écriture qui en a un, `ecritures` une
entrée par écriture enregistrée (`ligne` sa position, `numero` son `EC_No`).)md",
.exemple = R"md({"methode":"compta.ecriture.create","data":{"journal":"VTE","date":"2026-03-31","intitule":"Facture Durand","lignes":[{"compteGeneral":"411000","tiers":"CDURAND","sens":"D","montant":1200},{"compteGeneral":"706000","sens":"C","montant":1200,"analytiques":[{"section":"AFF-DEMO","montant":1200}]}]}})md",
.reponse = R"md({"ok":true,"piece":"000001","ecritures":[{"ligne":1,"numero":"1"},{"ligne":2,"numero":"2"}],"dureeMs":41})md",
},
      },
      Methode<model::ArticleRequeteDTO>{
          .nom = "gescom.article.create",
          .ligneControles =
              [](const model::ArticleRequeteDTO& d) {
                // Gives "Contrôles pré-écriture (article, référence=TABLE01)" for the example. The
                // reference is the value that decides between creating and updating, and the line
                // does not say which of the two will follow; the message of the response does.
                // Entree also calls this function outside a request, with a record decoded from a
                // bare text and no connection at hand, so it may depend on nothing but the record.
                return fmt::format("Contrôles pré-écriture (article, référence={})", d.reference);
              },
          .controles = validate::Article,
          .ligneEcriture = "Création de l'article dans SAGE",
          .operation = sageom::gescom::CreerArticle,
      .doc =
{
.objet = R"md(Crée un article, ou met à jour celui qui a la même référence. La famille est affectée d'abord (Sage
peut en reprendre des valeurs), puis l'unité, la référence, la désignation et les prix donnés. Les
champs libres sont écrits une fois l'article enregistré, suivis d'un second enregistrement.)md",
.sens = {{"reference", "référence (`AR_Ref`) ; obligatoire ; une référence existante met l'article à jour"},
{"designation", "désignation (`AR_Design`) ; obligatoire"},
{"famille", "code de la famille ; obligatoire ; comparé sans les blancs autour ni égard à la casse"},
{"unite", "intitulé de l'unité de vente ; vide : laissée comme Sage la met"},
{"prixVente, prixAchat", "prix de vente et d'achat ; 0 ou absent : non écrit (un prix ne peut pas être remis à 0 ici)"},
{"infoLibres", "valeurs des champs libres de l'article ; toute valeur doit être un texte JSON (un nombre ou un booléen donne `DATA_INVALIDE`)"}},
.codes = {
{{"REFERENCE_MANQUANTE"}, "« La référence article est obligatoire. »"},
{{"DESIGNATION_MANQUANTE"}, "« La désignation article est obligatoire. »"},
{{"FAMILLE_MANQUANTE"}, "« La famille est obligatoire (Sage n'en choisit aucune par défaut). »"},
{{"FAMILLE_INCONNUE"}, R"md(« La famille "FAM9" n'existe pas dans SAGE. »)md"},
{{"UNITE_INCONNUE"}, R"md(« L'unité "Litre" n'existe pas dans SAGE. »)md"},
{{"SAGE_FAMILLE"}, R"md(la liste des familles ne peut pas être lue ; à l'écriture aussi « famille "…" introuvable »)md"},
{{"SAGE_UNITE"}, "la recherche ou la lecture de l'unité échoue"},
{{"SAGE_ARTICLE", "SAGE_LIRE_ARTICLE"}, "la recherche de l'article, ou la lecture de l'article existant, échoue"},
{{"SAGE_FACTORY_ARTICLE", "SAGE_CREATE"}, "la fabrique des articles est inaccessible, ou ne crée pas l'article"},
{{"SAGE_SET_FAMILLE", "SAGE_SET_UNITE"}, "Sage refuse la famille ou l'unité"},
{{"SAGE_AR_REF", "SAGE_AR_DESIGN", "SAGE_AR_PRIXVEN", "SAGE_AR_PRIXACHAT"}, "Sage refuse la valeur du champ"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement ; rien n'est enregistré"},
{{"SAGE_INFOLIBRE"}, R"md(un champ libre est refusé : « champ "Couleur": … » ; l'article reste enregistré)md", dejaEcrit},
{{"SAGE_WRITE_INFOLIBRE"}, "le second enregistrement est refusé ; l'article reste enregistré sans ses champs libres", dejaEcrit},
{{"SAGE_AR_REF_RELECTURE"}, "la référence ne peut pas être relue (l'article est pourtant enregistré)", dejaEcrit},
},
.suite = R"md(Après un échec de `SAGE_INFOLIBRE` ou des étapes suivantes, dont le message finit par
« (article enregistré dans SAGE) », renvoyer la même demande met à jour l'article enregistré.

Réponse : `identifiant` la référence relue, `message` « Article créé. » ou « Article mis à jour. ».)md",
.exemple = R"md({"methode":"gescom.article.create","data":{"reference":"TABLE01","designation":"Table de ferme","famille":"mobilier","unite":"Pièce","prixVente":320,"infoLibres":{"Couleur":"Chêne"}}})md",
.reponse = R"md({"ok":true,"identifiant":"TABLE01","message":"Article créé.","dureeMs":12})md",
},
      },
      Methode<ChampPersonnaliseArticleRequeteDTO>{
          .nom = "gescom.article.champPersonnalise.declare",
          .ligneControles =
              [](const ChampPersonnaliseArticleRequeteDTO& d) {
                // Gives "Contrôles (déclaration champ personnalisé article, nom=Couleur)" for the
                // example. The size is not part of the line, so a TAILLE_INVALIDE is explained by
                // the response and not by the journal. None of this row's codes carries dejaEcrit:
                // the declaration is the operation's one documented change, and the listed
                // failures come before it or are its refusal.
                return fmt::format("Contrôles (déclaration champ personnalisé article, nom={})",
                                   d.nom);
              },
          .controles = controlesChampPersonnalise,
          .ligneEcriture = "Déclaration du champ personnalisé dans SAGE",
          .operation = sageom::gescom::DeclarerChampPersonnaliseArticle,
      .doc =
{
.objet = R"md(Déclare sur les articles un champ libre de type texte, de nom et de taille donnés. Une seconde
déclaration du même nom est transmise à Sage, qui en décide.)md",
.sens = {{"nom", "nom du champ libre ; obligatoire"},
{"taille", "taille du champ en caractères ; strictement positive"}},
.codes = {
{{"NOM_MANQUANT"}, "`nom` vide : « Le nom du champ personnalisé est obligatoire. »"},
{{"TAILLE_INVALIDE"}, "`taille` absente, nulle ou négative : « La taille doit être strictement positive. »"},
{{"SAGE_FACTORY_ARTICLE"}, "la fabrique des articles est inaccessible"},
{{"SAGE_CREATE_INFOLIBRE"}, "Sage refuse la déclaration (par exemple un nom déjà pris)"},
},
.suite = R"md(Réponse : `identifiant` le nom, `message` « Champ personnalisé texte "Couleur" (30 caractères)
déclaré sur les articles. »)md",
.exemple = R"md({"methode":"gescom.article.champPersonnalise.declare","data":{"nom":"Couleur","taille":30}})md",
.reponse = R"md({"ok":true,"identifiant":"Couleur","message":"Champ personnalisé texte \"Couleur\" (30 caractères) déclaré sur les articles.","dureeMs":8})md",
},
      },
      Methode<model::ClientRequeteDTO>{
          .nom = "compta.client.create",
          .ligneControles =
              [](const model::ClientRequeteDTO& d) {
                // Code C001 gives "Contrôles pré-écriture (client, code=C001)". siAbsent is not
                // shown, so the line is the same whether an existing client will be updated or
                // left alone; the message of the response tells which happened. The write line is
                // also logged in both cases, because traiter logs it before the operation has
                // looked for the client. SAGE_CT_NUM_RELECTURE alone is marked dejaEcrit, as the
                // number is read back after the save.
                return fmt::format("Contrôles pré-écriture (client, code={})", d.code);
              },
          .controles = validate::Client,
          .ligneEcriture = "Création du client dans SAGE",
          .operation = sageom::compta::CreerClient,
      .doc =
{
.objet = R"md(Crée un compte client, ou met à jour celui qui a le même code. Avec `siAbsent`, un client existant
est laissé tel quel. Les champs vides ne sont pas écrits : une mise à jour garde les valeurs déjà
enregistrées pour eux.)md",
.sens = {{"code", "numéro du compte (`CT_Num`) ; obligatoire"},
{"compteGeneral", "compte général collectif ; obligatoire, doit exister"},
{"intitule", "intitulé ; obligatoire, écrit en entier"},
{"siret", "numéro SIRET"},
{"email, telephone", "e-mail et téléphone"},
{"adresse, codePostal, ville, pays", "adresse"},
{"siAbsent", "`true` : ne crée le client que s'il n'existe pas, sans toucher à un client existant"}},
.codes = {
{{"CODE_MANQUANT"}, "`code` vide : « Le code client est obligatoire. »"},
{{"INTITULE_MANQUANT"}, "`intitule` vide : « L'intitulé client est obligatoire. »"},
{{"COMPTE_MANQUANT"}, "`compteGeneral` vide : « Le compte général collectif est obligatoire. »"},
{{"COMPTE_INCONNU"}, R"md(« Le compte général "411999" n'existe pas dans SAGE. »)md"},
{{"SAGE_COMPTE"}, "la recherche du compte général échoue"},
{{"SAGE_CLIENT"}, "la recherche du client échoue"},
{{"SAGE_LIRE_CLIENT"}, "le client existant ne peut pas être lu"},
{{"SAGE_FACTORY_CLIENT"}, "la fabrique des clients est inaccessible"},
{{"SAGE_CREATE"}, "Sage ne crée pas le nouveau compte"},
{{"SAGE_CT_NUM"}, "Sage refuse le numéro"},
{{"SAGE_COMPTEG", "SAGE_SET_COMPTEG"}, "le compte collectif ne peut pas être lu ou affecté"},
{{"SAGE_CT_INTITULE", "SAGE_CT_SIRET"}, "Sage refuse la valeur du champ"},
{{"SAGE_TELECOM", "SAGE_EMAIL", "SAGE_TELEPHONE"}, "la partie télécommunication ne peut pas être lue, ou refuse une valeur"},
{{"SAGE_ADRESSE", "SAGE_ADRESSE_RUE", "SAGE_CODE_POSTAL", "SAGE_VILLE", "SAGE_PAYS"}, "la partie adresse ne peut pas être lue, ou refuse une valeur"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement (un numéro de plus de 17 caractères, un numéro déjà pris…)"},
{{"SAGE_CT_NUM_RELECTURE"}, "le numéro ne peut pas être relu (le client est pourtant enregistré)", dejaEcrit},
},
.suite = R"md(Réponse : `identifiant` le numéro relu, `message` « Client créé. » ou « Client mis à jour. » ; avec
`siAbsent` et un client existant, `identifiant` le `code` demandé et « Client déjà existant,
inchangé. ».)md",
.exemple = R"md({"methode":"compta.client.create","data":{"code":"CDURAND","compteGeneral":"411000","intitule":"Durand et fils","email":"compta@durand.fr"}})md",
.reponse = R"md({"ok":true,"identifiant":"CDURAND","message":"Client créé.","dureeMs":15})md",
},
      },
      Methode<model::AffaireRequeteDTO>{
          .nom = "compta.affaire.create",
          .ligneControles =
              [](const model::AffaireRequeteDTO& d) {
                // Gives "Contrôles pré-écriture (affaire, numéro=AFF-DEMO)" for the example. A
                // number identifies a section within its plan only, and the plan is not printed:
                // requests for the same number in two plans log the same text. The number is shown
                // as received, before validate::Affaire has said whether it is empty. In this row
                // too only the reading back of the number, SAGE_CA_NUM_RELECTURE, carries
                // dejaEcrit.
                return fmt::format("Contrôles pré-écriture (affaire, numéro={})", d.numero);
              },
          .controles = validate::Affaire,
          .ligneEcriture = "Création de l'affaire dans SAGE",
          .operation = sageom::compta::CreerAffaire,
      .doc =
{
.objet = R"md(Crée une affaire (une section d'un plan analytique, « Affaires » par défaut), ou met à jour celle
qui a le même numéro dans ce plan : son intitulé et les dates données sont réécrits.)md",
.sens = {{"plan", "intitulé du plan analytique ; « Affaires » s'il est vide"},
{"numero", "numéro de la section (`CA_Num`) ; obligatoire"},
{"intitule", "intitulé ; obligatoire"},
{"dateDebut, dateFin", "dates de l'affaire, transmises telles quelles à Sage"}},
.codes = {
{{"PLAN_ANALYTIQUE_INCONNU"}, R"md(« Le plan analytique "Chantiers" n'existe pas dans SAGE. » (seule erreur rendue))md"},
{{"SAGE_PLAN_ANALYTIQUE"}, "la recherche ou la lecture du plan échoue"},
{{"NUMERO_MANQUANT"}, "« Le numéro d'affaire (CA_Num) est obligatoire. »"},
{{"INTITULE_MANQUANT"}, "« L'intitulé de l'affaire est obligatoire. »"},
{{"SAGE_COMPTEA", "SAGE_LIRE_COMPTEA"}, "la recherche ou la lecture de la section existante échoue"},
{{"SAGE_FACTORY_COMPTEA", "SAGE_CREATE"}, "la fabrique des sections est inaccessible, ou Sage ne crée pas la section"},
{{"SAGE_SET_ANALYTIQUE", "SAGE_CA_NUM", "SAGE_CA_INTITULE", "SAGE_CA_DATEDEBUT", "SAGE_CA_DATEFIN"}, "Sage refuse la valeur du champ (une date illisible…)"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement"},
{{"SAGE_CA_NUM_RELECTURE"}, "le numéro ne peut pas être relu (l'affaire est pourtant enregistrée)", dejaEcrit},
},
.suite = R"md(Réponse : `identifiant` le numéro relu, `message` « Affaire créée. » ou « Affaire mise à jour. ».)md",
.exemple = R"md({"methode":"compta.affaire.create","data":{"numero":"AFF-DEMO","intitule":"Rénovation mairie","dateDebut":"2026-01-05"}})md",
.reponse = R"md({"ok":true,"identifiant":"AFF-DEMO","message":"Affaire créée.","dureeMs":9})md",
},
      },
      Methode<CollaborateurRequeteDTO>{
          .nom = "compta.collaborateur.create",
          .ligneControles =
              [](const CollaborateurRequeteDTO& d) {
                // Shows nom then prenom, the pair by which the row's prose says an existing person
                // is found, and leaves out the matricule, which does not serve for that. Both may
                // still be empty at this point, since controlesCollaborateur runs afterwards. When
                // the journal has to be matched with a response, note that the response gives the
                // matricule as identifiant, so the two have no value in common.
                return fmt::format("Contrôles pré-écriture (collaborateur, {} {})", d.nom,
                                   d.prenom);
              },
          .controles = controlesCollaborateur,
          .ligneEcriture = "Création du collaborateur dans SAGE",
          .operation = sageom::compta::CreerCollaborateur,
      .doc =
{
.objet = R"md(Crée un collaborateur, ou met à jour celui qui a les mêmes nom et prénom (matricule compris : le
matricule ne sert pas à le retrouver).)md",
.sens = {{"matricule", "matricule ; obligatoire"},
{"nom", "nom ; obligatoire"},
{"prenom", "prénom ; obligatoire"},
{"fonction", "fonction ; écrite seulement si elle n'est pas vide"},
{"service", "service ; écrit seulement s'il n'est pas vide"},
{"vendeur", "`true` : marqué vendeur ; `false` ou absent ne change rien"},
{"acheteur", "`true` : marqué acheteur ; `false` ou absent ne change rien"}},
.codes = {
{{"MATRICULE_MANQUANT"}, "`matricule` vide : « Le matricule est obligatoire. »"},
{{"NOM_MANQUANT"}, "`nom` vide : « Le nom est obligatoire. »"},
{{"PRENOM_MANQUANT"}, "`prenom` vide : « Le prénom est obligatoire. »"},
{{"SAGE_COLLABORATEUR"}, "la recherche par nom et prénom échoue"},
{{"SAGE_LIRE_COLLABORATEUR"}, "le collaborateur existant ne peut pas être lu"},
{{"SAGE_FACTORY_COLLABORATEUR"}, "la fabrique des collaborateurs est inaccessible"},
{{"SAGE_CREATE"}, "Sage ne crée pas le nouveau collaborateur"},
{{"SAGE_MATRICULE", "SAGE_NOM", "SAGE_PRENOM", "SAGE_FONCTION", "SAGE_SERVICE", "SAGE_VENDEUR", "SAGE_ACHETEUR"}, "Sage refuse la valeur du champ"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement"},
{{"SAGE_MATRICULE_RELECTURE"}, "le matricule ne peut pas être relu (le collaborateur est pourtant enregistré)", dejaEcrit},
},
.suite = R"md(Réponse : `identifiant` le matricule relu, `message` « Collaborateur créé. » ou « Collaborateur mis
à jour. »)md",
.exemple = R"md({"methode":"compta.collaborateur.create","data":{"matricule":"C042","nom":"Durand","prenom":"Marie","fonction":"Commerciale","vendeur":true}})md",
.reponse = R"md({"ok":true,"identifiant":"C042","message":"Collaborateur créé.","dureeMs":7})md",
},
      },
      Methode<model::FournisseurRequeteDTO>{
          .nom = "compta.fournisseur.create",
          .ligneControles =
              [](const model::FournisseurRequeteDTO& d) {
                // Code F001 gives "Contrôles pré-écriture (fournisseur, code=F001)". The record is
                // a type of its own and not the client's, as siAbsent has no place here. The
                // documentation has no key table: sensComme points to compta.client.create, so
                // renaming that row, or changing what one of its shared keys means, changes what
                // is said of this one. The error codes, on the other hand, are listed in full,
                // because ecritureDansSagePossible reads the codes of the row itself.
                return fmt::format("Contrôles pré-écriture (fournisseur, code={})", d.code);
              },
          .controles = validate::Fournisseur,
          .ligneEcriture = "Création du fournisseur dans SAGE",
          .operation = sageom::compta::CreerFournisseur,
      .doc =
{
.objet = R"md(Crée un compte fournisseur, ou met à jour celui qui a le même code (toujours : il n'y a pas de
`siAbsent`). Mêmes clés que `compta.client.create`, sans `siAbsent` ; l'intitulé est écrit coupé à
35 octets (UTF-8), avant le caractère qui dépasserait.)md",
.sensComme = "compta.client.create",
.codes = {
{{"CODE_MANQUANT"}, "`code` vide : « Le code fournisseur est obligatoire. »"},
{{"CODE_TROP_LONG"}, "`code` de plus de 17 caractères : « Le code fournisseur dépasse 17 caractères. »"},
{{"INTITULE_MANQUANT"}, "`intitule` vide : « L'intitulé fournisseur est obligatoire. »"},
{{"COMPTE_MANQUANT", "COMPTE_INCONNU", "SAGE_COMPTE"}, "comme pour un client"},
{{"SAGE_FOURNISSEUR", "SAGE_LIRE_FOURNISSEUR", "SAGE_FACTORY_FOURNISSEUR"}, "recherche, lecture, fabrique des fournisseurs"},
{{"SAGE_CREATE", "SAGE_CT_NUM", "SAGE_COMPTEG", "SAGE_SET_COMPTEG", "SAGE_CT_INTITULE", "SAGE_CT_SIRET", "SAGE_TELECOM", "SAGE_EMAIL", "SAGE_TELEPHONE", "SAGE_ADRESSE", "SAGE_ADRESSE_RUE", "SAGE_CODE_POSTAL", "SAGE_VILLE", "SAGE_PAYS", "SAGE_WRITE"}, "les mêmes étapes que pour un client"},
{{"SAGE_CT_NUM_RELECTURE"}, "le numéro ne peut pas être relu (le fournisseur est pourtant enregistré)", dejaEcrit},
},
.suite = R"md(Réponse : `identifiant` le numéro relu, `message` « Fournisseur créé. » ou « Fournisseur mis à
jour. ».)md",
.exemple = R"md({"methode":"compta.fournisseur.create","data":{"code":"FMARTIN","compteGeneral":"401000","intitule":"Martin Matériaux","siret":"12345678901234"}})md",
.reponse = R"md({"ok":true,"identifiant":"FMARTIN","message":"Fournisseur créé.","dureeMs":11})md",
},
      },
      Methode<model::RibRequeteDTO>{
          .nom = "compta.rib.create",
          .ligneControles =
              [](const model::RibRequeteDTO& d) {
                // Prints both parties although exactly one must be given: a request for supplier
                // F001 gives "Contrôles pré-écriture (RIB, client=, fournisseur=F001)". As the
                // line comes before the checks, two empty values, refused as TIERS_MANQUANT, and
                // two filled ones, refused as TIERS_AMBIGU, can be read directly from it. The IBAN
                // is not logged here; it comes back as the identifiant of the response. No code of
                // the row is marked dejaEcrit, the save being the last step listed.
                return fmt::format("Contrôles pré-écriture (RIB, client={}, fournisseur={})",
                                   d.client, d.fournisseur);
              },
          .controles = validate::Rib,
          .ligneEcriture = "Création du RIB dans SAGE",
          .operation = sageom::compta::CreerRib,
      .doc =
{
.objet = R"md(Ajoute un compte bancaire à un client ou à un fournisseur, ou met à jour celui de même IBAN. L'IBAN
est comparé sans les blancs qui l'entourent et sans égard à la casse ; les blancs intérieurs
comptent. Il est écrit sans ces blancs ; l'`identifiant` répondu reste celui de la demande.)md",
.sens = {{"client, fournisseur", "le tiers : l'un des deux exactement"},
{"iban", "IBAN ; obligatoire, 34 caractères au plus"},
{"bic", "BIC, 11 caractères au plus"},
{"banque, guichet", "codes banque et guichet, 5 caractères au plus"},
{"compte", "numéro de compte, 11 caractères au plus"},
{"cle", "clé RIB, 2 caractères au plus"},
{"intitule", "intitulé, écrit coupé à 35 octets"},
{"commentaire", "commentaire, écrit coupé à 60 octets"}},
.codes = {
{{"TIERS_MANQUANT"}, "ni client ni fournisseur : « Un client ou un fournisseur est obligatoire. »"},
{{"TIERS_AMBIGU"}, "les deux : « Un seul de client/fournisseur doit être renseigné, pas les deux. »"},
{{"CLIENT_INCONNU", "FOURNISSEUR_INCONNU"}, R"md(« Le client "C9" n'existe pas dans SAGE. », « Le fournisseur "F9" n'existe pas dans SAGE. »)md"},
{{"SAGE_CLIENT", "SAGE_FOURNISSEUR"}, "la recherche du tiers échoue"},
{{"IBAN_MANQUANT"}, "« L'IBAN est obligatoire. »"},
{{"IBAN_TROP_LONG", "BIC_TROP_LONG", "BANQUE_TROP_LONGUE", "GUICHET_TROP_LONG", "COMPTE_TROP_LONG", "CLE_TROP_LONGUE"}, "« L'IBAN dépasse 34 caractères. », « Le BIC dépasse 11 caractères. »…"},
{{"SAGE_TIERS"}, "le tiers ne peut pas être lu"},
{{"SAGE_FACTORY_TIERS_BANQUE"}, "la fabrique de ses comptes bancaires est inaccessible"},
{{"SAGE_RECHERCHE_RIB"}, "la liste de ses comptes bancaires ne peut pas être lue"},
{{"SAGE_CREATE"}, "Sage ne crée pas le nouveau compte bancaire"},
{{"SAGE_BT_IBAN", "SAGE_BT_BIC", "SAGE_BT_BANQUE", "SAGE_BT_GUICHET", "SAGE_BT_COMPTE", "SAGE_BT_CLE", "SAGE_BT_INTITULE", "SAGE_BT_COMMENTAIRE"}, "Sage refuse la valeur du champ"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement"},
},
.suite = R"md(Réponse : `identifiant` l'IBAN de la demande, `message` « RIB créé. » ou « RIB mis à jour. ».)md",
.exemple = R"md({"methode":"compta.rib.create","data":{"fournisseur":"FMARTIN","iban":"FR7630006000011234567890189","bic":"AGRIFRPP"}})md",
.reponse = R"md({"ok":true,"identifiant":"FR7630006000011234567890189","message":"RIB créé.","dureeMs":10})md",
},
      },
      Methode<model::ContactRequeteDTO>{
          .nom = "compta.contact.create",
          .ligneControles =
              [](const model::ContactRequeteDTO& d) {
                // Follows the RIB line: client C001 alone gives "Contrôles pré-écriture (contact,
                // client=C001, fournisseur=)". The contact itself is not named, so several
                // contacts added to one client log the same text, and the response has to tell
                // them apart by its identifiant, the e-mail or else the two names. Whether a
                // contact is created or updated is settled later, in the operation, among the
                // contacts of that one party.
                return fmt::format("Contrôles pré-écriture (contact, client={}, fournisseur={})",
                                   d.client, d.fournisseur);
              },
          .controles = validate::Contact,
          .ligneEcriture = "Création du contact dans SAGE",
          .operation = sageom::compta::CreerContact,
      .doc =
{
.objet = R"md(Ajoute un contact à un client ou à un fournisseur, ou met à jour celui qui a le même e-mail ; sans
e-mail, celui qui a les mêmes nom et prénom (un prénom absent ne retrouve qu'un contact au prénom
vide). Les clés sont comparées comme l'IBAN d'un RIB ; le nom, le prénom et l'e-mail sont écrits
sans les blancs qui les entourent.)md",
.sens = {{"client, fournisseur", "le tiers : l'un des deux exactement"},
{"nom", "nom ; obligatoire, 35 caractères au plus"},
{"prenom", "prénom, 35 caractères au plus"},
{"email", "e-mail, 80 caractères au plus"},
{"fonction", "fonction, écrite coupée à 35 octets"},
{"telephone, portable, fax", "téléphones et télécopie"}},
.codes = {
{{"TIERS_MANQUANT", "TIERS_AMBIGU", "CLIENT_INCONNU", "FOURNISSEUR_INCONNU", "SAGE_CLIENT", "SAGE_FOURNISSEUR"}, "comme pour un RIB"},
{{"NOM_MANQUANT"}, "« Le nom est obligatoire. »"},
{{"NOM_TROP_LONG", "PRENOM_TROP_LONG", "EMAIL_TROP_LONG"}, "« Le nom dépasse 35 caractères. », « Le prénom dépasse 35 caractères. », « L'email dépasse 80 caractères. »"},
{{"SAGE_TIERS", "SAGE_FACTORY_TIERS_CONTACT", "SAGE_RECHERCHE_CONTACT", "SAGE_CREATE"}, "le tiers, la fabrique de ses contacts, leur liste, la création"},
{{"SAGE_NOM", "SAGE_PRENOM", "SAGE_FONCTION"}, "Sage refuse la valeur du champ"},
{{"SAGE_TELECOM", "SAGE_EMAIL", "SAGE_TELEPHONE", "SAGE_PORTABLE", "SAGE_FAX"}, "la partie télécommunication ne peut pas être lue, ou refuse une valeur"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement"},
},
.suite = R"md(Réponse : `identifiant` l'e-mail de la demande, ou à défaut le nom et le prénom joints par un blanc
(sans blancs autour), `message` « Contact créé. » ou « Contact mis à jour. ».)md",
.exemple = R"md({"methode":"compta.contact.create","data":{"client":"CDURAND","nom":"Durand","prenom":"Paul","email":"paul@durand.fr"}})md",
.reponse = R"md({"ok":true,"identifiant":"paul@durand.fr","message":"Contact créé.","dureeMs":9})md",
},
      },
      Methode<model::AdresseLivraisonRequeteDTO>{
          .nom = "compta.adresseLivraison.create",
          .ligneControles =
              [](const model::AdresseLivraisonRequeteDTO& d) {
                // Client and title together identify the address, since a title is searched only
                // among the addresses of its client; both are therefore in the line, as in
                // "client=C001, intitule=Entrepôt Nord". The title is printed as received, with
                // any blanks around it, whereas the operation is documented as writing it without
                // them. A difference between the journal and what Sage holds can come from there.
                return fmt::format(
                    "Contrôles pré-écriture (adresse de livraison, client={}, intitule={})",
                    d.client, d.intitule);
              },
          .controles = validate::AdresseLivraison,
          .ligneEcriture = "Création de l'adresse de livraison dans SAGE",
          .operation = sageom::compta::CreerAdresseLivraison,
      .doc =
{
.objet = R"md(Ajoute une adresse de livraison à un client, ou met à jour celle de même intitulé (comparé comme
l'IBAN d'un RIB) ; l'intitulé est écrit sans les blancs qui l'entourent.)md",
.sens = {{"client", "le client ; obligatoire"},
{"intitule", "intitulé de l'adresse ; obligatoire, 35 caractères au plus"},
{"contact", "contact, écrit coupé à 35 octets"},
{"adresse, codePostal, ville, pays", "adresse"},
{"email, telephone", "e-mail et téléphone"}},
.codes = {
{{"TIERS_MANQUANT"}, "`client` vide : « Le client est obligatoire. »"},
{{"CLIENT_INCONNU", "SAGE_CLIENT"}, "client absent de Sage, ou sa recherche échoue (à l'écriture : sa lecture)"},
{{"INTITULE_MANQUANT"}, "« L'intitulé de l'adresse de livraison est obligatoire. »"},
{{"INTITULE_TROP_LONG"}, "« L'intitulé dépasse 35 caractères. »"},
{{"SAGE_FACTORY_CLIENT_LIVRAISON", "SAGE_RECHERCHE_ADRESSE_LIVRAISON", "SAGE_CREATE"}, "la fabrique de ses adresses, leur liste, la création"},
{{"SAGE_LI_INTITULE", "SAGE_LI_CONTACT"}, "Sage refuse la valeur du champ"},
{{"SAGE_ADRESSE", "SAGE_ADRESSE_RUE", "SAGE_CODE_POSTAL", "SAGE_VILLE", "SAGE_PAYS"}, "la partie adresse ne peut pas être lue, ou refuse une valeur"},
{{"SAGE_TELECOM", "SAGE_EMAIL", "SAGE_TELEPHONE"}, "la partie télécommunication ne peut pas être lue, ou refuse une valeur"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement"},
},
.suite = R"md(Réponse : `identifiant` l'intitulé de la demande, `message` « Adresse de livraison créée. » ou
« Adresse de livraison mise à jour. ».)md",
.exemple = R"md({"methode":"compta.adresseLivraison.create","data":{"client":"CDURAND","intitule":"Entrepôt Nord","ville":"Lille"}})md",
.reponse = R"md({"ok":true,"identifiant":"Entrepôt Nord","message":"Adresse de livraison créée.","dureeMs":9})md",
},
      },
      Methode<model::AcompteRequeteDTO>{
          .nom = "gescom.acompte.create",
          .ligneControles =
              [](const model::AcompteRequeteDTO& d) {
                // The amount goes through texte::deuxDecimales and not through a bare placeholder,
                // which would leave the number of decimals to fmt. It has not been checked yet: a
                // zero or negative amount is printed first and refused afterwards as
                // MONTANT_INVALIDE. typeDocument is not in the line, though the operation needs it
                // along with the number to find the piece, so a SAGE_DOCUMENT failure may call for
                // the request itself.
                return fmt::format("Contrôles (acompte, document={}, montant={})", d.pieceDocument,
                                   texte::deuxDecimales(d.montant));
              },
          .controles = validate::Acompte,
          .ligneEcriture = "Création de l'acompte dans SAGE",
          .operation = sageom::gescom::CreerAcompte,
      .doc =
{
.objet = R"md(Ajoute un acompte à une pièce de vente existante, par la fabrique d'acomptes de la pièce ; aucune
échéance n'est touchée.)md",
.sens = {{"typeDocument", "type Sage de la pièce"},
{"pieceDocument", "numéro de pièce ; obligatoire"},
{"modeReglement", "intitulé du mode de règlement ; obligatoire"},
{"montant", "montant de l'acompte ; strictement positif"},
{"libelle", "libellé, écrit entier"},
{"date", "date de l'acompte, écrite telle quelle"}},
.codes = {
{{"PIECE_MANQUANTE"}, "« Le numéro de pièce du document est obligatoire. »"},
{{"MODE_REGLEMENT_MANQUANT", "MODE_REGLEMENT_INCONNU", "MONTANT_INVALIDE", "SAGE_MODE_REGLEMENT"}, "comme pour un règlement"},
{{"SAGE_DOCUMENT"}, "la pièce ne peut pas être lue"},
{{"SAGE_FACTORY_ACOMPTE", "SAGE_CREATE"}, "la fabrique d'acomptes de la pièce est inaccessible, ou ne crée pas l'acompte"},
{{"SAGE_SET_REGLEMENT"}, "Sage refuse le mode de règlement"},
{{"SAGE_DR_MONTANT", "SAGE_DR_DATE", "SAGE_DR_LIBELLE"}, "Sage refuse la valeur du champ"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement ; rien n'est enregistré"},
},
.suite = R"md(Réponse : `identifiant` la pièce, `message` « Acompte ajouté. ».)md",
.exemple = R"md({"methode":"gescom.acompte.create","data":{"typeDocument":60,"pieceDocument":"FA00102","modeReglement":"Virement","montant":30,"libelle":"Acompte à la commande"}})md",
.reponse = R"md({"ok":true,"identifiant":"FA00102","message":"Acompte ajouté.","dureeMs":14})md",
},
      },
      Methode<model::ReglementRequeteDTO>{
          .nom = "gescom.reglement.create",
          .ligneControles =
              [](const model::ReglementRequeteDTO& d) {
                // Shows the amount asked for and the piece, but not echeanceId: how the payment is
                // spread is decided by the operation. By the rules in objet, a piece with three
                // instalments of 100 still due is settled whole by 300, while 100 without
                // echeanceId is refused as SAGE_ECHEANCE_REQUISE, because nothing says which one
                // to pay. The codes after the save carry dejaEcrit, as the payment then exists
                // without being fully allocated, and a second sending would record another.
                return fmt::format("Contrôles (règlement, facture={}, montant={})", d.pieceFacture,
                                   texte::deuxDecimales(d.montant));
              },
          .controles = validate::Reglement,
          .ligneEcriture = "Création du règlement dans SAGE",
          .operation = sageom::gescom::CreerReglement,
      .doc =
{
.objet = R"md(Enregistre un règlement client sur une pièce de vente (une facture) et l'impute à ses échéances.
Les échéances visées sont celle que désigne `echeanceId` ; sans elle, pour un règlement qui couvre
le reste dû de la pièce (à 0,005 près), celles qui doivent encore quelque chose, dans l'ordre ; sinon
l'unique échéance de la pièce. Un règlement qui couvre ce que doivent les échéances visées les
solde, chacune pour ce qu'elle doit ; un règlement moindre est partiel et va, pour son montant, à
l'échéance visée. Le reste dû est `DO_NetAPayer` moins `DO_MontantRegle` de la pièce, ce que doit
une échéance `DR_Montant` moins `DR_MontantRegle` (rien quand `DR_Regle` est vrai ; un montant
illisible compte 0).)md",
.sens = {{"typeDocumentFacture", "type Sage de la pièce (60 facture)"},
{"pieceFacture", "numéro de pièce ; obligatoire ; écrit coupé à 17 octets dans `RG_Piece`"},
{"modeReglement", "intitulé du mode de règlement ; obligatoire"},
{"montant", "montant payé ; strictement positif"},
{"libelle", "libellé du règlement, écrit coupé à 30 octets"},
{"date", "date du règlement, écrite telle quelle"},
{"echeanceId", "clé de l'échéance à payer, comparée octet pour octet : le premier de `DR_No`, `No`, `DR_Numero`, `Numero` qui n'est ni vide ni 0"}},
.codes = {
{{"PIECE_MANQUANTE"}, "« Le numéro de pièce de la facture est obligatoire. »"},
{{"MODE_REGLEMENT_MANQUANT"}, "« Le mode de règlement est obligatoire. »"},
{{"MODE_REGLEMENT_INCONNU"}, R"md(« Le mode de règlement "Carte" n'existe pas dans SAGE. »)md"},
{{"MONTANT_INVALIDE"}, "« Le montant doit être strictement positif. »"},
{{"SAGE_MODE_REGLEMENT"}, "la recherche ou la lecture du mode échoue"},
{{"SAGE_FACTURE"}, "la pièce ne peut pas être lue, ou se lit sans numéro : « pièce FA001 lue mais vide (DO_Piece absent) — document non chargé »"},
{{"SAGE_TIERS_FACTURE"}, "ni `TiersPayeur` ni `Tiers` ne donnent de tiers : « aucun tiers lisible sur la pièce FA001 — TiersPayeur : … · Tiers : … »"},
{{"SAGE_ECHEANCES"}, "les échéances ne peuvent pas être lues, ou « la pièce FA001 ne porte aucune échéance »"},
{{"SAGE_MONTANT"}, "« règlement de 120.00 demandé sur la pièce FA001 qui ne doit que 100.00 », ou plus que ce que doivent les échéances visées : « règlement de 300.00 demandé sur l'échéance 12 qui ne doit que 100.00 » ; rien n'est écrit"},
{{"SAGE_ECHEANCE_INCONNUE"}, R"md(« échéance "9" absente de la pièce FA003 (3 échéance(s) : [11 12 13]) »)md"},
{{"SAGE_ECHEANCE_REQUISE"}, "règlement partiel sur plusieurs échéances sans `echeanceId` (ou moins que ce qu'elles doivent) : « la pièce FA003 porte 3 échéances : précisez echeanceId pour un règlement partiel (identifiants : [11 12 13]) »"},
{{"SAGE_FACTORY_REGLEMENT", "SAGE_CREATE"}, "la fabrique des règlements est inaccessible, ou ne crée pas le règlement"},
{{"SAGE_SET_TIERS", "SAGE_SET_REGLEMENT"}, "Sage refuse le tiers payeur ou le mode de règlement"},
{{"SAGE_RG_MONTANT", "SAGE_RG_PIECE", "SAGE_RG_DATE", "SAGE_RG_LIBELLE"}, "Sage refuse la valeur du champ"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement du règlement ; rien n'est enregistré"},
{{"SAGE_PROCESS_REGLER", "SAGE_ADD_ECHEANCE", "SAGE_PROCESS"}, "le traitement d'imputation ne peut pas être créé, refuse le règlement ou une échéance, ou échoue", dejaEcrit},
{.codes = {"SAGE_CANPROCESS"}, .cas = "le traitement d'imputation refuse de s'exécuter : ses propres erreurs", .ecrit = dejaEcrit, .deSage = true},
},
.suite = R"md(Jusqu'à `SAGE_WRITE` rien n'est écrit. Après, le règlement reste enregistré dans Sage sans être
(entièrement) imputé : le message de l'erreur se termine alors par « (règlement 12 enregistré dans
SAGE, non imputé) », avec le numéro `RG_No` du règlement quand il se relit (sans numéro sinon), et
la réponse porte `piece` et `identifiant` comme un succès. Renvoyer la même demande enregistrerait
un second règlement.

Réponse : `piece` et `identifiant` la pièce de la demande (entière), `echeances` les échéances
réglées (`date` au format « 2024-04-30 00:00:00 +0000 UTC », `montant` imputé), `message`
« Règlement de 300.00 € imputé sur 3 échéance(s). ».)md",
.exemple = R"md({"methode":"gescom.reglement.create","data":{"typeDocumentFacture":60,"pieceFacture":"FA00102","modeReglement":"Virement","montant":60,"echeanceId":"4"}})md",
.reponse = R"md({"ok":true,"piece":"FA00102","echeances":[{"date":"2026-12-15 00:00:00 +0000 UTC","montant":60}],"identifiant":"FA00102","message":"Règlement de 60.00 € imputé sur 1 échéance(s).","dureeMs":23})md",
},
      },
      Methode<FabricationEnTeteRequeteDTO>{
          .nom = "gescom.preparationFabrication.create",
          .ligneControles =
              [](const FabricationEnTeteRequeteDTO& d) {
                // One line gives "Contrôles pré-écriture (préparation fabrication, 1 ligne(s))".
                // This row and the next share their record type and their documentation; they
                // differ in name, log texts, checks and operation. A field added to
                // FabricationEnTeteRequeteDTO therefore reaches both at once. An empty list is
                // allowed for these headers, so "0 ligne(s)" can come before a success.
                return fmt::format("Contrôles pré-écriture (préparation fabrication, {} ligne(s))",
                                   d.lignes.size());
              },
          .controles = validate::PreparationFabrication,
          .ligneEcriture = "Création de la préparation de fabrication dans SAGE",
          .operation = sageom::gescom::CreerPreparationFabrication,
      .doc = docEnTeteFabrication,
      },
      Methode<FabricationEnTeteRequeteDTO>{
          .nom = "gescom.ordreFabrication.create",
          .ligneControles =
              [](const FabricationEnTeteRequeteDTO& d) {
                // Differs from the line of the preceding row by its wording alone, which is what
                // tells an order from a preparation in a journal. Two lines give "Contrôles
                // pré-écriture (ordre fabrication, 2 ligne(s))". Neither the depot nor the
                // reference is printed; DEPOT_INCONNU names the depot in its own message. The
                // count is the number of lines and says nothing of the quantities.
                return fmt::format("Contrôles pré-écriture (ordre fabrication, {} ligne(s))",
                                   d.lignes.size());
              },
          .controles = validate::OrdreFabrication,
          .ligneEcriture = "Création de l'ordre de fabrication dans SAGE",
          .operation = sageom::gescom::CreerOrdreFabrication,
      .doc = docEnTeteFabrication,
      },
      Methode<BonFabricationRequeteDTO>{
          .nom = "gescom.bonFabrication.create",
          .ligneControles =
              [](const BonFabricationRequeteDTO& d) {
                // The example gives "Contrôles pré-écriture (bon fabrication, article=TABLE01, 2
                // composant(s))": 2 is the number of entries in composants, not the sum of their
                // quantities, 2 and 8. In the codes of this row SAGE_WRITE and SAGE_COMPOSANT each
                // have an entry before the header is saved and a marked one after it. Either of
                // them is thus judged as possibly written, whichever step it came from.
                return fmt::format(
                    "Contrôles pré-écriture (bon fabrication, article={}, {} composant(s))",
                    d.articleFabrique, d.composants.size());
              },
          .controles = validate::BonFabrication,
          .ligneEcriture = "Création du bon de fabrication dans SAGE",
          .operation = sageom::gescom::CreerBonFabrication,
      .doc =
{
.objet = R"md(Crée un bon de fabrication (type 240, pièce `BF…`) : une ligne de l'article fabriqué pour la
quantité produite, puis une ligne par composant pour sa quantité consommée, comptée en négatif ;
le stock bouge d'autant. Sage recalcule ensuite le prix de revient (CMUP) du composé ; s'il décline
ce recalcul, le bon est tout de même réussi, son message le dit (« Bon de fabrication créé, CMUP non
recalculé. ») et le programme écrit sur la sortie d'erreur
`avertissement: recalcul du CMUP non effectué sur la pièce BF00001 (…)`, avec les raisons de Sage.)md",
.sens = {{"reference", "référence du document (`DO_Ref`), coupée à 17 octets (jamais au milieu d'un caractère)"},
{"articleFabrique", "référence de l'article fabriqué ; obligatoire"},
{"quantite", "quantité fabriquée, strictement positive"},
{"composants", "au moins un : `article` et `quantite` (consommée, strictement positive)"}},
.codes = {
{{"ARTICLE_MANQUANT", "ARTICLE_INCONNU", "SAGE_ARTICLE"}, R"md(« Le code de l'article fabriqué est obligatoire. », « L'article "X" n'existe pas dans SAGE. », la recherche échoue)md"},
{{"QUANTITE_INVALIDE"}, "« La quantité fabriquée doit être strictement positive. », « Composant 2 (PIED01) : la quantité doit être strictement positive. »"},
{{"COMPOSANTS_VIDES"}, "« Au moins un composant est requis. »"},
{{"COMPOSANT_MANQUANT", "COMPOSANT_INCONNU", "SAGE_COMPOSANT"}, R"md(« Composant 1 : le code article est obligatoire. », « Composant 2 : "VIS" n'existe pas dans SAGE. », la recherche échoue)md"},
{{"SAGE_FACTORY_DOCUMENT_STOCK", "SAGE_CREATE_TYPE", "SAGE_SET_DEFAULT_PIECE", "SAGE_SET_DEFAULT", "SAGE_WRITE"}, "l'en-tête, comme pour un ordre (sans dépôt) ; rien n'est écrit"},
{{"SAGE_DO_REF", "SAGE_WRITE", "SAGE_COULD_MODIFIED", "SAGE_READ"}, "la référence, son enregistrement, la reprise de l'en-tête, comme pour un ordre ; l'en-tête reste enregistré", dejaEcrit},
{{"SAGE_ARTICLE_FABRIQUE", "SAGE_LIGNE_PRODUIT"}, "l'article fabriqué ne peut pas être lu, ou sa ligne est refusée", dejaEcrit},
{{"SAGE_COMPOSANT", "SAGE_LIGNE_COMPOSANT"}, "à l'écriture, « composant 2 (PIED01): … » ; les lignes précédentes restent", dejaEcrit},
{{"SAGE_DO_PIECE"}, "la pièce ne peut pas être relue", dejaEcrit},
{{"SAGE_RECALCUL_CMUP"}, "le traitement de recalcul ne peut pas être créé, ou son exécution échoue ; le bon est complet et la réponse donne sa `piece`", dejaEcrit},
},
.suite = R"md(Réponse : `piece` le numéro de pièce, `message` « Bon de fabrication créé, CMUP recalculé. » (ou
« … CMUP non recalculé. »). Un échec après le premier enregistrement de l'en-tête donne aussi sa
`piece`.)md",
.exemple = R"md({"methode":"gescom.bonFabrication.create","data":{"articleFabrique":"TABLE01","quantite":2,"composants":[{"article":"PLATEAU01","quantite":2},{"article":"PIED01","quantite":8}]}})md",
.reponse = R"md({"ok":true,"piece":"BF00001","message":"Bon de fabrication créé, CMUP recalculé.","dureeMs":25})md",
},
      },
      Methode<FabricationTransformerRequeteDTO>{
          .nom = "gescom.fabrication.transformer",
          .ligneControles =
              [](const FabricationTransformerRequeteDTO& d) {
                // The example gives "Contrôles (transformation fabrication ofVersBf de OF00001)".
                // The name of the transformation is printed as received, case included, so a
                // "PfVersOf" refused as FABRICATION_TYPE_INCONNU can be seen in the journal. The
                // number of lines is not shown; for ofVersBf those of the request are ignored, the
                // lines being taken from the order itself.
                return fmt::format("Contrôles (transformation fabrication {} de {})",
                                   d.transformation, d.pieceSource);
              },
          .controles = validate::FabricationTransformer,
          .ligneEcriture = "Transformation du document de fabrication dans SAGE",
          .operation =
              [](const sageom::Conn& conn, const FabricationTransformerRequeteDTO& d) {
                // operation is a plain function pointer taking a connection and a const record;
                // this lambda has exactly that signature and must stay without capture to convert
                // to it. The response is passed on unchanged. By the row's prose the source
                // document is deleted along the way, so the before-write callback, which traiter
                // runs ahead of this call, is the last point where the request can be stopped with
                // nothing changed.
                return sageom::gescom::TransformerFabrication(conn, d);
              },
      .doc =
{
.objet = R"md(Fait passer un document de fabrication à l'étape suivante : le programme crée le nouveau document,
y recopie la référence (si elle n'est pas vide), la date de fabrication et les champs libres (par
position, les vides exceptés), le remplit de ses lignes, supprime la source et, pour un bon,
recalcule le CMUP (sans avertissement s'il est décliné).

| `transformation` | source | nouveau document | ses lignes |
|---|---|---|---|
| `pfVersOf` | préparation (220) | ordre (230) | celles de la demande |
| `pfVersBf` | préparation (220) | bon (240) | celles de la demande |
| `ofVersBf` | ordre (230) | bon (240) | celles de l'ordre, déplacées de la dernière à la première (le bon les a donc dans l'ordre inverse) ; les lignes de la demande sont ignorées |)md",
.sens = {{"transformation", "l'un des trois noms ci-dessus, casse comprise", {"pfVersOf", "pfVersBf", "ofVersBf"}},
{"pieceSource", "numéro de pièce du document source"},
{"lignes", "`article`, `quantite` ; au moins une pour `pfVersOf` et `pfVersBf`"}},
.regles = R"md(Chaque ligne de l'ordre est d'abord ajoutée au bon, puis retirée de l'ordre : une interruption ne
perd aucune ligne. Toutes les lignes sont lues avant la création du bon ; une ligne sans article, ou
dont la quantité n'est pas un nombre, arrête tout avant que rien ne change.)md",
.codes = {
{{"TRANSFORMATION_MANQUANTE"}, "« Le type de transformation est obligatoire (pfVersOf/pfVersBf/ofVersBf). »"},
{{"FABRICATION_TYPE_INCONNU"}, R"md(« Transformation "PfVersOf" non supportée (attendu pfVersOf/pfVersBf/ofVersBf). »)md"},
{{"PIECE_SOURCE_MANQUANTE"}, "« Le numéro de pièce source est obligatoire. »"},
{{"LIGNES_VIDES"}, "« Au moins une ligne est requise pour cette transformation. »"},
{{"ARTICLE_MANQUANT", "QUANTITE_INVALIDE", "ARTICLE_INCONNU", "SAGE_ARTICLE"}, "les lignes de la demande, comme pour un ordre"},
{{"SAGE_DOCUMENT_SOURCE"}, "la source n'existe pas sous ce type et ce numéro, ou ne peut pas être lue"},
{{"SAGE_FACTORY_DOCUMENT_STOCK", "SAGE_CREATE_TYPE", "SAGE_WRITE"}, "création et enregistrement du nouveau document ; rien n'est écrit"},
{{"SAGE_READ"}, "le nouveau document enregistré ne peut pas être relu", dejaEcrit},
{{"SAGE_COPIE_INFOLIBRE", "SAGE_WRITE_INFOLIBRE"}, "recopie des champs libres, « lecture InfoLibre.Item(2): … », puis second enregistrement", dejaEcrit},
{{"SAGE_DEPLACEMENT_LIGNES"}, "`ofVersBf`, à la lecture des lignes de l'ordre, avant la création du bon : « lecture Article de la ligne 2: … », « lecture DL_Qte de la ligne 2: valeur non numérique (texte) » ; rien n'a bougé, aucun bon n'est créé"},
{{"SAGE_DEPLACEMENT_LIGNES"}, "`ofVersBf`, au déplacement : « ajout de la ligne déplacée 2: … » (la ligne reste dans l'ordre), « suppression de la ligne 2: … » (la ligne est alors dans les deux documents)", dejaEcrit},
{{"SAGE_ARTICLE", "SAGE_LIGNE"}, "à l'écriture d'une ligne de la demande, « ligne 1 (TABLE01): … »", dejaEcrit},
{{"SAGE_SUPPRESSION_SOURCE"}, "la source ne peut pas être supprimée ; le nouveau document est complet", dejaEcrit},
{{"SAGE_RECALCUL_CMUP"}, "le recalcul d'un bon échoue ; la source est déjà supprimée", dejaEcrit},
{{"SAGE_DO_PIECE"}, "la pièce du nouveau document ne peut pas être relue", dejaEcrit},
},
.suite = R"md(Réponse : `identifiant` le numéro de pièce du nouveau document ; ni `piece` ni `message`. Un
échec après l'enregistrement du nouveau document donne aussi son `identifiant`.)md",
.exemple = R"md({"methode":"gescom.fabrication.transformer","data":{"transformation":"ofVersBf","pieceSource":"OF00001"}})md",
.reponse = R"md({"ok":true,"identifiant":"BF00002","dureeMs":31})md",
},
      },
      Methode<model::DocumentRequeteDTO>{
          .nom = "gescom.document.create",
          .ligneControles =
              [](const model::DocumentRequeteDTO& d) {
                // The example gives "Contrôles pré-écriture (document, type=10, 1 ligne(s))". The
                // type tells on which side codeTiers is looked up: by the row's prose 90 and 170
                // are still purchases and take a supplier, while 80 and 180 take a client. With
                // the type in the journal, a CLIENT_INCONNU received for a supplier's code can be
                // traced to a wrong type. The whole document is saved by one final process, so the
                // sole code marked dejaEcrit is the reading back of its number.
                return fmt::format("Contrôles pré-écriture (document, type={}, {} ligne(s))",
                                   d.typeDocument, d.lignes.size());
              },
          .controles = validate::Document,
          .ligneEcriture = "Création du document dans SAGE",
          .operation = sageom::gescom::CreerDocument,
      .doc =
{
.objet = R"md(Crée un document de vente ou d'achat avec ses lignes, par le traitement de document de Sage
(`CreateProcess_Document`) : l'en-tête, puis une ligne par article, puis le traitement, qui est
le seul enregistrement ; rien n'est écrit avant lui. Le type décide du tiers : de 90 à 170
inclus, un fournisseur (achats) ; tout autre type, un client (ventes : 0 devis, 10 commande,
20 préparation de livraison, 30 livraison, 40 retour, 50 avoir, 60 facture, 70 facture
comptabilisée).)md",
.sens = {{"typeDocument", "type de document Sage, transmis tel quel"},
{"reference", "référence (`DO_Ref`), coupée à 17 octets (jamais au milieu d'un caractère)"},
{"codeTiers", "numéro du client ou du fournisseur ; vide : aucun tiers n'est posé"},
{"date", "date du document, `AAAA-MM-JJ`"},
{"dateLivraison", "date de livraison, transmise sans contrôle"},
{"lignes", "les lignes, dans l'ordre ; au moins une"}},
.sousTables = {{"lignes", "Une ligne :", {{"article", "référence de l'article ; obligatoire, doit exister"},
{"quantite", "strictement positive"},
{"prixVente", "prix unitaire (`DL_PrixUnitaire`) ; 0 ou absent : celui que Sage donne"},
{"depotId", "numéro du dépôt (`DE_No`) ; 0 ou absent : celui que Sage donne"},
{"numeroSerie, datePeremption", "numéro de série ou de lot, date de péremption (sans contrôle)"},
{"designation", "désignation de la ligne, à la place de celle de l'article"},
{"infoLibres", "champs libres de la ligne, nom → texte, nombre, booléen ou `null`"}}}},
.regles = R"md(Un champ libre est d'abord écrit tel quel ; un texte refusé est essayé ensuite comme nombre
(« , » lu comme « . », blancs autour retirés : « 12,50 » donne 12.5 sur un champ numérique), puis
comme date `AAAA-MM-JJ`. Une valeur qui est elle-même un objet ou une liste JSON est refusée par
l'écriture du champ : `SAGE_LIGNE` sur sa ligne, avant le traitement, donc sans rien écrire.)md",
.codes = {
{{"DATE_INVALIDE"}, R"md(« La date "2024-02-30" est invalide (format attendu AAAA-MM-JJ). »)md"},
{{"LIGNES_VIDES"}, "« Le document doit contenir au moins une ligne. »"},
{{"CLIENT_INCONNU", "FOURNISSEUR_INCONNU"}, R"md(« Le client "C9" n'existe pas dans SAGE. », « Le fournisseur "F9" n'existe pas dans SAGE. »)md"},
{{"SAGE_CLIENT", "SAGE_FOURNISSEUR"}, "la recherche du tiers échoue (à l'écriture : sa lecture)"},
{{"ARTICLE_MANQUANT"}, "« Ligne 2 : le code article est obligatoire. » (seule erreur de la ligne)"},
{{"QUANTITE_INVALIDE"}, "« Ligne 1 (ART01) : la quantité doit être strictement positive. »"},
{{"ARTICLE_INCONNU", "SAGE_ARTICLE"}, R"md(« Ligne 1 : l'article "ART9" n'existe pas dans SAGE. », ou sa recherche échoue)md"},
{{"SAGE_CREATE_PROCESS", "SAGE_DOCUMENT"}, "Sage ne crée pas le traitement, ou ne donne pas son en-tête"},
{{"SAGE_DO_REF", "SAGE_DO_DATE", "SAGE_DATE_LIVR"}, "Sage refuse la valeur du champ"},
{{"SAGE_SET_CLIENT", "SAGE_SET_FOURNISSEUR"}, "Sage refuse le tiers de l'en-tête"},
{{"SAGE_ARTICLE", "SAGE_ADD_ARTICLE", "SAGE_LIGNE"}, R"md(une ligne : l'article ne peut pas être lu, Sage ne l'ajoute pas, ou refuse un champ ou un champ libre ; message « ligne 2 (ART01): … » (« … info libre "Remise": … » pour un champ libre))md"},
{.codes = {"SAGE_CANPROCESS"}, .cas = "Sage refuse de traiter le document : sa propre liste d'erreurs ; rien n'est écrit", .deSage = true},
{{"SAGE_PROCESS"}, "le traitement échoue"},
{{"SAGE_DO_PIECE"}, "la pièce ne peut pas être relue (le document est pourtant enregistré)", dejaEcrit},
},
.suite = R"md(Réponse : `piece` le numéro de pièce donné par Sage.)md",
.exemple = R"md({"methode":"gescom.document.create","data":{"typeDocument":10,"reference":"CMD-42","codeTiers":"CDURAND","date":"2026-03-02","lignes":[{"article":"TABLE01","quantite":2,"depotId":1,"infoLibres":{"Remise":"12,50"}}]}})md",
.reponse = R"md({"ok":true,"piece":"P10-00001","dureeMs":27})md",
},
      },
      Methode<model::DocumentTransformRequeteDTO>{
          .nom = "gescom.document.transform",
          .ligneControles =
              [](const model::DocumentTransformRequeteDTO& d) {
                // The example gives "Contrôles (transformation livrer de P10-00001 type=10)". Type
                // and number are printed together because both are needed to find the source
                // document. They are shown before anything has been looked up: the line proves
                // what was asked for, not that the document exists. Several documents can come out
                // of one request, and their numbers are found in the message of the response.
                return fmt::format("Contrôles (transformation {} de {} type={})", d.transformation,
                                   d.pieceSource, d.typeDocumentSource);
              },
          .controles =
              [](const sageom::Conn&, const model::DocumentTransformRequeteDTO& d) {
                // validate::DocumentTransform takes no connection, so the lambda drops the first
                // argument to fit the signature of the row's checks. These checks can judge only
                // the texts of the request. A source document absent from Sage shows up later, in
                // the operation, as SAGE_DOCUMENT_SOURCE; a check-only request does not reach that
                // step and so says nothing about it.
                return validate::DocumentTransform(d);
              },
          .ligneEcriture = "Transformation du document dans SAGE",
          .operation = sageom::gescom::TransformerDocument,
      .doc =
{
.objet = R"md(Transforme un document de vente enregistré en document suivant de la chaîne des ventes, par les
traitements de transformation de Sage ; un même document peut en donner plusieurs (une livraison
par dépôt, par exemple).)md",
.sens = {{"typeDocumentSource", "type Sage du document source"},
{"pieceSource", "numéro de pièce du document source ; obligatoire"},
{"transformation", "`commander`, `preparer`, `livrer` ou `facturer`, casse comprise", {"commander", "preparer", "livrer", "facturer"}}},
.codes = {
{{"TRANSFORMATION_MANQUANTE"}, "« Le type de transformation est obligatoire (commander/preparer/livrer/facturer). »"},
{{"TRANSFORMATION_INCONNUE"}, R"md(« Transformation "Facturer" non supportée (attendu commander/preparer/livrer/facturer). »)md"},
{{"PIECE_SOURCE_MANQUANTE"}, "« Le numéro de pièce source est obligatoire. »"},
{{"SAGE_DOCUMENT_SOURCE"}, "le document source ne peut pas être lu (absent, par exemple)"},
{{"SAGE_TRANSFORMATION", "SAGE_TRANSFORMATION_VENTE"}, "l'objet de transformation, ou son côté ventes, est inaccessible"},
{{"SAGE_CREATE_PROCESS", "SAGE_ADD_DOCUMENT"}, "Sage ne crée pas le traitement, ou refuse le document source"},
{.codes = {"SAGE_CANPROCESS"}, .cas = "Sage refuse la transformation : sa propre liste d'erreurs ; rien n'est écrit", .deSage = true},
{{"SAGE_PROCESS"}, "le traitement échoue"},
{{"SAGE_LIST_RESULTATS", "SAGE_LIST_COUNT", "SAGE_LIST_ITEM"}, "les documents produits ne peuvent pas être relus (ils sont pourtant enregistrés) ; `identifiant` donne le premier s'il a été lu", dejaEcrit},
{{"SAGE_AUCUN_RESULTAT"}, "« la transformation n'a produit aucun document résultat »"},
},
.suite = R"md(Réponse : `identifiant` la pièce du premier document produit, `message` « Document(s) résultat :
[P30-00001 P30-00002] » (une pièce illisible y figure vide) ; pas de `piece`.)md",
.exemple = R"md({"methode":"gescom.document.transform","data":{"typeDocumentSource":10,"pieceSource":"P10-00001","transformation":"livrer"}})md",
.reponse = R"md({"ok":true,"identifiant":"P30-00001","message":"Document(s) résultat : [P30-00001]","dureeMs":35})md",
},
      },
      Methode<model::DocumentInterneRequeteDTO>{
          .nom = "gescom.documentInterne.create",
          .ligneControles =
              [](const model::DocumentInterneRequeteDTO& d) {
                // The type printed is the request's own number from 1 to 6, not Sage's: by the key
                // table, type=1 in the journal stands for Sage type 270 and type=6 for 325. A 7 is
                // printed too, then refused as TYPE_INTERNE_INVALIDE. The header is saved before
                // the lines, so the codes from SAGE_COULD_MODIFIED on carry dejaEcrit.
                // SAGE_ARTICLE is also listed without the mark for the checks, and there again the
                // marked entry prevails.
                return fmt::format(
                    "Contrôles pré-écriture (document interne, type={}, client={}, {} ligne(s))",
                    d.type, d.client, d.lignes.size());
              },
          .controles = validate::DocumentInterne,
          .ligneEcriture = "Création du document interne dans SAGE",
          .operation = sageom::gescom::DocumentInterne,
      .doc =
{
.objet = R"md(Crée un document interne pour un client : l'en-tête est enregistré d'abord, puis chaque ligne
l'une après l'autre. Un échec sur une ligne laisse enregistrés l'en-tête et les lignes d'avant.)md",
.sens = {{"type", "sorte de document interne : 1 à 6, types Sage 270, 280, 290, 300, 310 et 325"},
{"client", "numéro du client ; obligatoire, doit exister"},
{"reference", "référence (`DO_Ref`), transmise entière"},
{"lignes", "`article` (obligatoire, doit exister) et `quantite` (strictement positive) ; au moins une"}},
.codes = {
{{"TYPE_INTERNE_INVALIDE"}, "« Type 7 non supporté (attendu 1 à 6). »"},
{{"CLIENT_MANQUANT"}, "« Le code client est obligatoire. »"},
{{"CLIENT_INCONNU", "SAGE_CLIENT"}, "client absent de Sage, ou sa recherche échoue (à l'écriture : sa lecture)"},
{{"LIGNES_VIDES", "ARTICLE_MANQUANT", "QUANTITE_INVALIDE", "ARTICLE_INCONNU", "SAGE_ARTICLE"}, "comme pour `gescom.document.create`"},
{{"SAGE_FACTORY_DOCUMENT_INTERNE", "SAGE_CREATE_TYPE"}, "la fabrique des documents internes est inaccessible, ou ne crée pas l'en-tête"},
{{"SAGE_SET_DEFAULT_PIECE", "SAGE_SET_CLIENT", "SAGE_SET_DEFAULT", "SAGE_DO_REF"}, "Sage refuse la pièce, le client, les valeurs par défaut ou la référence"},
{{"SAGE_WRITE"}, "Sage refuse l'en-tête ; rien n'est enregistré"},
{{"SAGE_COULD_MODIFIED", "SAGE_READ"}, "l'en-tête enregistré ne peut pas être repris", dejaEcrit},
{{"SAGE_ARTICLE", "SAGE_LIGNE"}, "l'article d'une ligne ne peut pas être lu, ou Sage refuse la ligne (le message est celui de Sage, sans numéro de ligne)", dejaEcrit},
{{"SAGE_DO_PIECE"}, "la pièce ne peut pas être relue (le document est pourtant enregistré)", dejaEcrit},
},
.suite = R"md(Réponse : `piece` le numéro de pièce du document ; un échec après l'enregistrement de l'en-tête la
donne aussi.)md",
.exemple = R"md({"methode":"gescom.documentInterne.create","data":{"type":1,"client":"CDURAND","lignes":[{"article":"TABLE01","quantite":1}]}})md",
.reponse = R"md({"ok":true,"piece":"P270-00001","dureeMs":19})md",
},
      },
      Methode<model::MouvementStockRequeteDTO>{
          .nom = "gescom.mouvementStock.create",
          .ligneControles =
              [](const model::MouvementStockRequeteDTO& d) {
                // The example gives "sens=entree, dépôt=Entrepôt principal, article=TABLE01"
                // between the brackets. The quantity is left out; it has no sign to show in any
                // case, since it must be strictly positive and sens alone gives the direction: 12
                // with "sortie" takes 12 out. An unknown direction such as "Sortie" is printed as
                // received before it is refused, which makes a mistake of case visible in the
                // journal.
                return fmt::format(
                    "Contrôles pré-écriture (mouvement stock, sens={}, dépôt={}, article={})",
                    d.sens, d.depot, d.article);
              },
          .controles = validate::MouvementStock,
          .ligneEcriture = "Écriture du mouvement de stock dans SAGE",
          .operation = sageom::gescom::MouvementStock,
      .doc =
{
.objet = R"md(Entre ou sort une quantité d'un article dans un dépôt : un document de stock d'une ligne, de type
180 (entrée) ou 190 (sortie), numéroté par Sage. L'en-tête est enregistré avant sa ligne.)md",
.sens = {{"sens", R"md(exactement `"entree"` ou `"sortie"` (minuscules, sans accent))md", {"entree", "sortie"}},
{"depot", "intitulé du dépôt ; obligatoire, doit exister"},
{"article", "référence de l'article ; obligatoire, doit exister"},
{"quantite", "strictement positive ; le sens seul dit si le stock monte ou baisse"}},
.regles = R"md(Une sortie au-delà du stock n'est pas refusée par les contrôles : Sage en décide à l'écriture de
la ligne.)md",
.codes = {
{{"SENS_MOUVEMENT_MANQUANT"}, "« Le sens du mouvement est obligatoire (entree/sortie). »"},
{{"SENS_MOUVEMENT_INVALIDE"}, R"md(« Sens "Sortie" non supporté (attendu entree/sortie). »)md"},
{{"DEPOT_MANQUANT"}, "« L'intitulé du dépôt est obligatoire. »"},
{{"DEPOT_INCONNU"}, R"md(« Le dépôt "Est" n'existe pas dans SAGE. »)md"},
{{"SAGE_DEPOT"}, "aux contrôles, les dépôts ne peuvent pas être cherchés (une connexion perdue) : la cause ; rien n'est écrit"},
{{"ARTICLE_MANQUANT"}, "« Le code article est obligatoire. »"},
{{"ARTICLE_INCONNU", "SAGE_ARTICLE"}, R"md(« L'article "X" n'existe pas dans SAGE. », ou sa recherche échoue)md"},
{{"QUANTITE_INVALIDE"}, "« La quantité doit être strictement positive. »"},
{{"SAGE_FACTORY_DOCUMENT_STOCK", "SAGE_CREATE_TYPE"}, "la fabrique des documents de stock est inaccessible, ou ne crée pas le document"},
{{"SAGE_SET_DEFAULT_PIECE", "SAGE_SET_DEFAULT"}, "Sage ne donne pas de pièce, ou ses valeurs par défaut"},
{{"SAGE_DEPOT", "SAGE_DEPOT_STOCKAGE"}, "le dépôt ne peut pas être lu, ou Sage le refuse sur l'en-tête"},
{{"SAGE_WRITE"}, "Sage refuse l'en-tête ; rien n'est enregistré"},
{{"SAGE_COULD_MODIFIED", "SAGE_READ", "SAGE_ARTICLE"}, "l'en-tête enregistré ne peut pas être repris, ou l'article lu ; il reste sans ligne", dejaEcrit},
{{"SAGE_LIGNE"}, "la ligne est refusée (message de l'appel en échec) ; l'en-tête reste enregistré sans ligne", dejaEcrit},
{{"SAGE_DO_PIECE"}, "la pièce ne peut pas être relue ; le mouvement est pourtant enregistré", dejaEcrit},
},
.suite = R"md(Réponse : `piece` le numéro de pièce du document de stock ; un échec après l'enregistrement de
l'en-tête la donne aussi.)md",
.exemple = R"md({"methode":"gescom.mouvementStock.create","data":{"sens":"entree","depot":"Entrepôt principal","article":"TABLE01","quantite":12}})md",
.reponse = R"md({"ok":true,"piece":"ME00001","dureeMs":16})md",
},
      },
      Methode<model::TransfertDepotRequeteDTO>{
          .nom = "gescom.transfertDepot.create",
          .ligneControles =
              [](const model::TransfertDepotRequeteDTO& d) {
                // The example gives "Contrôles pré-écriture (transfert dépôt, Entrepôt principal →
                // Magasin, 1 ligne(s))", origin first. This row is the one that sets note, so its
                // journal can read check line, note, write line. The fields are set by designated
                // initialisers, which must follow the order of declaration in Methode: note has to
                // stay between operation and doc. In the codes, the SAGE_CANPROCESS entry names
                // its fields because it sets deSage as well as ecrit.
                return fmt::format("Contrôles pré-écriture (transfert dépôt, {} → {}, {} ligne(s))",
                                   d.depotOrigine, d.depotDestination, d.lignes.size());
              },
          .controles = validate::TransfertDepot,
          .ligneEcriture = "Transfert de dépôt dans SAGE",
          .operation = sageom::gescom::TransfertDepot,
          .note = noteEmplacements,
      .doc =
{
.objet = R"md(Transfère des quantités d'articles d'un dépôt à un autre, en un document de transfert (type 210) :
l'en-tête est enregistré, puis chaque ligne est placée et traitée aussitôt par son propre
traitement de transfert, puis le document est traité. Une ligne peut nommer un emplacement du
dépôt d'origine et un du dépôt de destination ; un emplacement vide n'est pas posé.)md",
.sens = {{"depotOrigine", "intitulé du dépôt d'où partent les articles ; obligatoire, doit exister"},
{"depotDestination", "intitulé du dépôt d'arrivée ; obligatoire, doit exister, différent de l'origine (octet par octet : la casse compte)"},
{"reference", "référence du document (`DO_Ref`), écrite coupée à 17 octets"},
{"lignes", "les lignes, dans l'ordre ; au moins une"}},
.sousTables = {{"lignes", "Une ligne :", {{"article", "référence de l'article ; obligatoire, doit exister"},
{"quantite", "strictement positive"},
{"emplacementOrigine", "code d'un emplacement du dépôt d'origine"},
{"emplacementDestination", "code d'un emplacement du dépôt de destination"}}}},
.regles = R"md(Chaque emplacement nommé est cherché dans son dépôt par les contrôles, avant qu'aucune ligne ne
bouge : un code absent refuse la demande sans rien écrire. Quand une ligne nomme un emplacement,
le journal porte, avant la ligne d'écriture, une note : les emplacements demandent l'option
« gestion des emplacements » de la licence Sage du poste, et un échec `SAGE_PROCESS_LIGNE` vient
généralement de là.)md",
.codes = {
{{"DEPOT_MANQUANT", "DEPOT_INCONNU", "SAGE_DEPOT"}, "pour chacun des deux dépôts, comme pour un mouvement de stock"},
{{"DEPOTS_IDENTIQUES"}, "« Le dépôt de destination doit être différent du dépôt d'origine. » (jamais pour deux intitulés vides)"},
{{"LIGNES_VIDES"}, "« Le transfert doit contenir au moins une ligne. »"},
{{"ARTICLE_MANQUANT"}, "« Ligne 1 : le code article est obligatoire. » (seule erreur de la ligne)"},
{{"QUANTITE_INVALIDE"}, "« Ligne 2 (CHAISE) : la quantité doit être strictement positive. »"},
{{"ARTICLE_INCONNU", "SAGE_ARTICLE"}, R"md(« Ligne 2 : l'article "X" n'existe pas dans SAGE. », ou sa recherche échoue)md"},
{{"EMPLACEMENT_INCONNU", "SAGE_EMPLACEMENT"}, R"md(« Ligne 2 : l'emplacement "ZZ9" n'existe pas dans le dépôt "Sud". », ou sa recherche échoue ; rien n'est écrit)md"},
{{"SAGE_CREATE_PROCESS", "SAGE_DOCUMENT"}, "le traitement du document ne peut pas être créé, ou ne donne pas son en-tête"},
{{"SAGE_DO_REF"}, "Sage refuse la référence"},
{{"SAGE_DEPOT_ORIGINE", "SAGE_DEPOT_DESTINATION"}, "le dépôt ne peut pas être lu, ou Sage le refuse sur l'en-tête"},
{{"SAGE_SET_DEFAULT_PIECE", "SAGE_WRITE"}, "Sage ne donne pas de pièce, ou refuse l'en-tête ; rien n'est enregistré"},
{{"SAGE_CREATE_PROCESS_TRANSFERER", "SAGE_DOC_TRANSFERER_DOCUMENT"}, "le traitement de la ligne ne peut pas être créé, ou refuse le document", dejaEcrit},
{{"SAGE_ARTICLE", "SAGE_SET_DEFAULT_ARTICLE"}, "à l'écriture : « ligne 2 (CHAISE): … »", dejaEcrit},
{{"SAGE_EMPLACEMENT_ORIGINE", "SAGE_EMPLACEMENT_DESTINATION"}, "l'emplacement ne peut pas être relu, ou Sage le refuse : « ligne 2: … »", dejaEcrit},
{.codes = {"SAGE_CANPROCESS"}, .cas = "Sage refuse de traiter la ligne (par exemple un stock insuffisant) ou le document : ses erreurs, telles quelles", .ecrit = dejaEcrit, .deSage = true},
{{"SAGE_PROCESS_LIGNE"}, "le traitement de la ligne échoue : « ligne 2: … »", dejaEcrit},
{{"SAGE_PROCESS"}, "le traitement du document échoue", dejaEcrit},
{{"SAGE_DO_PIECE"}, "la pièce ne peut pas être relue ; le transfert est pourtant fait", dejaEcrit},
},
.suite = R"md(Après l'échec d'une ligne, les lignes précédentes restent traitées dans le document enregistré,
qui n'est pas traité ; rien n'est défait. La réponse donne alors la `piece` de ce document.

Réponse : `piece` le numéro de pièce du document de transfert.)md",
.exemple = R"md({"methode":"gescom.transfertDepot.create","data":{"depotOrigine":"Entrepôt principal","depotDestination":"Magasin","reference":"Réassort","lignes":[{"article":"TABLE01","quantite":3,"emplacementOrigine":"A1"}]}})md",
.reponse = R"md({"ok":true,"piece":"P210-00001","dureeMs":28})md",
},
      },
      Methode<model::EmplacementDepotRequeteDTO>{
          .nom = "gescom.emplacementDepot.create",
          .ligneControles =
              [](const model::EmplacementDepotRequeteDTO& d) {
                // The example gives "dépôt=Entrepôt principal, code=B2" between the brackets. Both
                // are needed to identify a location, as the same code may exist in two depots. A
                // code already present counts as a success that changes nothing, and the write
                // line is logged all the same, since it comes before the operation looks for the
                // code. To know whether something was created, read the message of the response
                // and not the journal.
                return fmt::format("Contrôles pré-écriture (emplacement dépôt, dépôt={}, code={})",
                                   d.depot, d.code);
              },
          .controles = validate::EmplacementDepot,
          .ligneEcriture = "Création de l'emplacement dans SAGE",
          .operation = sageom::gescom::CreerEmplacementDepot,
      .doc =
{
.objet = R"md(Crée un emplacement dans un dépôt, sauf si le dépôt en a déjà un de ce code : la demande réussit
alors sans rien changer, pas même l'intitulé. Le même code peut exister dans deux dépôts.)md",
.sens = {{"depot", "intitulé du dépôt ; obligatoire, doit exister"},
{"code", "code de l'emplacement dans ce dépôt (`DP_Code`) ; obligatoire"},
{"intitule", "intitulé (`DP_Intitule`) ; vide ou absent : « Emplacement à définir »"}},
.codes = {
{{"DEPOT_MANQUANT", "DEPOT_INCONNU"}, "comme pour un mouvement de stock"},
{{"CODE_EMPLACEMENT_MANQUANT"}, "« Le code de l'emplacement est obligatoire. »"},
{{"SAGE_DEPOT"}, "le dépôt ne peut pas être lu"},
{{"SAGE_EMPLACEMENT"}, "la recherche de l'emplacement dans le dépôt échoue"},
{{"SAGE_FACTORY_EMPLACEMENT", "SAGE_CREATE_EMPLACEMENT"}, "la fabrique des emplacements du dépôt est inaccessible, ou ne crée pas l'emplacement"},
{{"SAGE_DP_CODE", "SAGE_DP_INTITULE"}, "Sage refuse la valeur du champ"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement ; rien n'est enregistré"},
},
.suite = R"md(Réponse : `identifiant` le code, `message` « Emplacement créé. » ou « Emplacement déjà existant. ».)md",
.exemple = R"md({"methode":"gescom.emplacementDepot.create","data":{"depot":"Entrepôt principal","code":"B2","intitule":"Mezzanine"}})md",
.reponse = R"md({"ok":true,"identifiant":"B2","message":"Emplacement créé.","dureeMs":9})md",
},
      },
      Methode<model::NomenclatureRequeteDTO>{
          .nom = "gescom.nomenclature.create",
          .ligneControles =
              [](const model::NomenclatureRequeteDTO& d) {
                // The example gives "article parent=BIBLIO01, 2 composant(s)" between the
                // brackets; a component named twice counts twice. Each line is saved on its own,
                // so a failure at the second component leaves the first in place, and sending the
                // request again would add it once more. That is why the codes of the write steps
                // carry dejaEcrit. SAGE_COMPOSANT has one entry for the look-up in the checks and
                // the reading at the write, and it bears the mark for both.
                return fmt::format(
                    "Contrôles pré-écriture (nomenclature, article parent={}, {} composant(s))",
                    d.articleParent, d.composants.size());
              },
          .controles = validate::Nomenclature,
          .ligneEcriture = "Ajout des composants dans SAGE",
          .operation = sageom::gescom::AjouterNomenclature,
      .doc =
{
.objet = R"md(Ajoute des composants à la nomenclature d'un article : une ligne par composant, écrite et
enregistrée l'une après l'autre, après les lignes que l'article a déjà (rien n'est remplacé ni
retiré). L'article parent doit être marqué « nomenclaturé » dans Sage (`AR_Nomencl` différent de
0) ; l'opération ne change pas cette marque.)md",
.sens = {{"articleParent", "référence de l'article dont la nomenclature reçoit les composants ; obligatoire"},
{"composants", "les composants, écrits dans l'ordre ; au moins un"}},
.sousTables = {{"composants", "Un composant :", {{"article", "référence de l'article composant ; obligatoire, doit exister"},
{"quantite", "quantité (`NO_Qte`), strictement positive"},
{"commentaire", "commentaire de la ligne (`NO_Commentaire`) ; vide : non écrit"}}}},
.regles = R"md(Le même composant peut venir plusieurs fois, et renvoyer la même demande ajoute ses lignes une
seconde fois : rien ne compare les composants entre eux ni avec les lignes présentes.)md",
.codes = {
{{"ARTICLE_PARENT_MANQUANT"}, "« L'article parent est obligatoire. » ; seule erreur de la réponse"},
{{"ARTICLE_PARENT_INCONNU"}, R"md(« L'article parent "KIT9" n'existe pas dans SAGE. » ; seule erreur de la réponse)md"},
{{"SAGE_ARTICLE_PARENT"}, "la recherche ou la lecture de l'article parent échoue (seule erreur des contrôles), ou sa lecture à l'écriture"},
{{"SAGE_AR_NOMENCL"}, "la marque `AR_Nomencl` du parent ne peut pas être lue ; les composants sont contrôlés quand même"},
{{"ARTICLE_NON_NOMENCLATURE"}, R"md(« L'article "TABLE01" n'est pas marqué "nomenclaturé" dans SAGE (AR_Nomencl=0) : activez-le sur la fiche article avant d'ajouter des composants. » ; les composants sont contrôlés quand même)md"},
{{"COMPOSANTS_VIDES"}, "« Au moins un composant est requis. »"},
{{"COMPOSANT_MANQUANT"}, "« Ligne 2 : le code article du composant est obligatoire. » ; seule erreur de la ligne"},
{{"QUANTITE_INVALIDE"}, "« Ligne 2 (VIS) : la quantité doit être strictement positive. »"},
{{"COMPOSANT_INCONNU"}, R"md(« Ligne 2 : le composant "BOULON" n'existe pas dans SAGE. »)md"},
{{"SAGE_COMPOSANT"}, "la recherche d'un composant échoue ; à l'écriture, sa lecture : « ligne 2 (VIS): … »", dejaEcrit},
{{"SAGE_FACTORY_NOMENCLATURE"}, "la fabrique de la nomenclature du parent est inaccessible (relue pour chaque composant)", dejaEcrit},
{{"SAGE_CREATE_LIGNE", "SAGE_SET_COMPOSANT", "SAGE_NO_QTE", "SAGE_NO_COMMENTAIRE"}, "Sage refuse la création de la ligne ou une de ses valeurs : « ligne 2 (VIS): … »", dejaEcrit},
{{"SAGE_WRITE_LIGNE"}, "Sage refuse d'enregistrer la ligne : « ligne 2 (VIS): … »", dejaEcrit},
},
.suite = R"md(Chaque ligne est enregistrée par son propre `Write` : un échec au composant k laisse enregistrés
les composants 1 à k−1, et la réponse ne le dit pas.

Réponse : `identifiant` l'article parent tel que demandé, `message` « 3 composant(s) ajouté(s) à la
nomenclature de BIBLIO01. » (le nombre de composants de la demande).)md",
.exemple = R"md({"methode":"gescom.nomenclature.create","data":{"articleParent":"BIBLIO01","composants":[{"article":"PLANCHE-CHENE","quantite":5,"commentaire":"Étagères"},{"article":"VIS-INOX","quantite":24}]}})md",
.reponse = R"md({"ok":true,"identifiant":"BIBLIO01","message":"2 composant(s) ajouté(s) à la nomenclature de BIBLIO01.","dureeMs":13})md",
},
      },
      Methode<model::TarifClientRequeteDTO>{
          .nom = "gescom.tarifClient.create",
          .ligneControles =
              [](const model::TarifClientRequeteDTO& d) {
                // Gives "article=TABLE01, client=C001" between the brackets for that pair. The
                // price is not printed, so two attempts that differ only by the price look the
                // same in the journal. Values are shown before the checks: with an unknown
                // article, the response speaks of the article alone, and this line still shows
                // which client was asked for. None of the row's codes is marked dejaEcrit, since
                // the save is the last step listed.
                return fmt::format("Contrôles pré-écriture (tarif client, article={}, client={})",
                                   d.articleParent, d.client);
              },
          .controles = validate::TarifClient,
          .ligneEcriture = "Création du tarif client dans SAGE",
          .operation = sageom::gescom::CreerTarifClient,
      .doc =
{
.objet = R"md(Donne à un article un prix de vente propre à un client : un tarif écrit par la fabrique des tarifs
clients de l'article. Un nouveau tarif est toujours créé ; celui que l'article aurait déjà pour ce
client n'est pas cherché, et c'est Sage qui répond à son enregistrement.)md",
.sens = {{"articleParent", "référence de l'article ; obligatoire, doit exister"},
{"client", "numéro du compte client ; obligatoire, doit exister"},
{"prix", "prix du client (`Prix`), strictement positif"},
{"prixTTC", "vrai : le prix est TTC (`PrixTTC`) ; faux ou absent : `PrixTTC` laissé comme Sage le crée"}},
.codes = {
{{"ARTICLE_PARENT_MANQUANT", "ARTICLE_PARENT_INCONNU", "SAGE_ARTICLE_PARENT"}, "comme pour `gescom.nomenclature.create` ; seule erreur de la réponse"},
{{"CLIENT_MANQUANT"}, "« Le code client est obligatoire. »"},
{{"CLIENT_INCONNU"}, R"md(« Le client "C999" n'existe pas dans SAGE. »)md"},
{{"SAGE_CLIENT"}, "la recherche du client échoue (à l'écriture : sa lecture)"},
{{"PRIX_INVALIDE"}, "« Le prix doit être strictement positif. » ; contrôlé quel que soit le client"},
{{"SAGE_FACTORY_TARIF_CLIENT", "SAGE_CREATE"}, "la fabrique des tarifs clients de l'article est inaccessible, ou ne crée pas le tarif"},
{{"SAGE_SET_ARTICLE", "SAGE_SET_CLIENT", "SAGE_PRIX", "SAGE_PRIXTTC"}, "Sage refuse l'article, le client ou une valeur du tarif"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement du tarif (par exemple un second tarif pour le même client)"},
},
.suite = R"md(Réponse : `identifiant` l'article tel que demandé, `message` « Tarif client créé pour TABLE01 /
CDURAND. ».)md",
.exemple = R"md({"methode":"gescom.tarifClient.create","data":{"articleParent":"TABLE01","client":"CDURAND","prix":342,"prixTTC":true}})md",
.reponse = R"md({"ok":true,"identifiant":"TABLE01","message":"Tarif client créé pour TABLE01 / CDURAND.","dureeMs":11})md",
},
      },
      Methode<model::TarifFournisseurRequeteDTO>{
          .nom = "gescom.tarifFournisseur.create",
          .ligneControles =
              [](const model::TarifFournisseurRequeteDTO& d) {
                // Supplier F001 and article PLANCHE-CHENE give "article=PLANCHE-CHENE,
                // fournisseur=F001" between the brackets. Price, delay and minimum quantity are
                // not printed. For the last two, 0 and an absent key come to the same thing, as
                // neither is written to Sage. The record differs from the client price by these
                // fields and has no prixTTC, hence a type and a row of its own rather than a
                // shared one.
                return fmt::format(
                    "Contrôles pré-écriture (tarif fournisseur, article={}, fournisseur={})",
                    d.articleParent, d.fournisseur);
              },
          .controles = validate::TarifFournisseur,
          .ligneEcriture = "Création du tarif fournisseur dans SAGE",
          .operation = sageom::gescom::CreerTarifFournisseur,
      .doc =
{
.objet = R"md(Donne à un article un prix d'achat propre à un fournisseur, avec un délai d'approvisionnement et
une quantité minimale facultatifs ; comme `gescom.tarifClient.create` pour le reste.)md",
.sens = {{"articleParent", "référence de l'article ; obligatoire, doit exister"},
{"fournisseur", "numéro du compte fournisseur ; obligatoire, doit exister"},
{"prix", "prix du fournisseur (`Prix`), strictement positif"},
{"delaiApprovisionnement", "délai d'approvisionnement (`AF_DelaiAppro`) ; 0 ou absent : non écrit ; une valeur négative est transmise telle quelle"},
{"quantiteMinimale", "quantité minimale de commande (`AF_QteMini`) ; 0 ou absent : non écrite ; non contrôlée"}},
.codes = {
{{"ARTICLE_PARENT_MANQUANT", "ARTICLE_PARENT_INCONNU", "SAGE_ARTICLE_PARENT"}, "comme pour `gescom.nomenclature.create` ; seule erreur de la réponse"},
{{"FOURNISSEUR_MANQUANT"}, "« Le code fournisseur est obligatoire. »"},
{{"FOURNISSEUR_INCONNU"}, R"md(« Le fournisseur "F999" n'existe pas dans SAGE. »)md"},
{{"SAGE_FOURNISSEUR"}, "la recherche du fournisseur échoue (à l'écriture : sa lecture)"},
{{"PRIX_INVALIDE"}, "« Le prix doit être strictement positif. » ; contrôlé quel que soit le fournisseur"},
{{"SAGE_FACTORY_TARIF_FOURNISSEUR", "SAGE_CREATE"}, "la fabrique des tarifs fournisseurs de l'article est inaccessible, ou ne crée pas le tarif"},
{{"SAGE_SET_ARTICLE", "SAGE_SET_FOURNISSEUR", "SAGE_PRIX", "SAGE_DELAI_APPRO", "SAGE_QTE_MINI"}, "Sage refuse l'article, le fournisseur ou une valeur du tarif"},
{{"SAGE_WRITE"}, "Sage refuse l'enregistrement du tarif"},
},
.suite = R"md(Réponse : `identifiant` l'article tel que demandé, `message` « Tarif fournisseur créé pour
PLANCHE-CHENE / FMARTIN. ».)md",
.exemple = R"md({"methode":"gescom.tarifFournisseur.create","data":{"articleParent":"PLANCHE-CHENE","fournisseur":"FMARTIN","prix":12.4,"delaiApprovisionnement":10,"quantiteMinimale":50}})md",
.reponse = R"md({"ok":true,"identifiant":"PLANCHE-CHENE","message":"Tarif fournisseur créé pour PLANCHE-CHENE / FMARTIN.","dureeMs":10})md",
},
      },
  };
  // Returned by reference: a copy would duplicate the prose and the function objects of the rows
  // at each call. As the vector is const and static, references and iterators into it stay valid
  // while the program runs, and callers may hold a row without copying it.
  return table;
}

namespace {

// The row that the request names, or the response METHODE_INCONNUE.
template <typename F> model::Reponse avecLaMethode(const model::Requete& requete, F&& suite) {
  // The & matters: plain auto would copy the whole table for each request. It also means that the
  // row passed to suite belongs to the static table and outlives this call.
  const auto& table = methodes();
  // A linear search by exact comparison, case included: "gescom.Article.create" does not find
  // "gescom.article.create". The names of the rows are distinct, so the first match is the only
  // one.
  auto trouvee = std::find_if(table.begin(), table.end(),
                              [&](const Entree& e) { return e.nom == requete.methode; });
  // Has to come before the dereference at the end of the function: the iterator past the last row
  // designates no row.
  if (trouvee == table.end()) {
    // An unknown method stops here, before its data is decoded and before a check line is logged,
    // as both depend on the record type that only a row knows. The name comes from the request, so
    // it goes through texte::guillemets before it enters the message.
    return model::Echec("METHODE_INCONNUE",
                        fmt::format("méthode {} non supportée (voir docs/METHODES.md)",
                                    texte::guillemets(requete.methode)));
  }
  // The response of suite is the response of the request, unchanged. suite runs here, before this
  // function returns, which is what allows the callers to pass lambdas that capture their own
  // parameters by reference.
  return suite(*trouvee);
}

// Tells whether a table of error cases places this code after a save. Mark and code must meet in
// the same entry; where a code has two entries, as SAGE_WRITE does for a bon de fabrication, the
// marked one is enough. A code missing from the table gives false, so a new step added after a
// save needs its entry with dejaEcrit, or its failure will not be recognised by its code.
bool apresEcriture(const std::vector<CasErreur>& table, std::string_view code) {
  // The match is left to couvre and not to a plain comparison, since the tables hold forms such as
  // SAGE_ANALYTIQUE_<n>_WRITE, which is not equal to a real code like SAGE_ANALYTIQUE_2_WRITE.
  // ecrit is tested first, so unmarked entries are passed over without a match being tried.
  return std::any_of(table.begin(), table.end(),
                     [&](const CasErreur& c) { return c.ecrit && couvre(c, code); });
}

} // namespace

// Judges from the response alone, without asking Sage, whether the request may have left something
// written. It leans towards yes: one error that qualifies among several is enough, and a code used
// both before and after a save counts as after. For gescom.document.create, SAGE_DO_PIECE gives
// true through its marked entry, since the document is saved by then, whereas the entry for
// LIGNES_VIDES has no mark and adds nothing. The dejaEcrit marks in the table are therefore part
// of the behaviour, not only of the documentation.
bool ecritureDansSagePossible(const model::Requete& requete, const model::Reponse& reponse) {
  // Success is settled first and needs neither the table nor the errors; what follows deals with
  // failed requests.
  if (reponse.ok) {
    return true;
  }
  const auto& table = methodes();
  // The search is repeated here and not taken from avecLaMethode, because that one turns an
  // unknown name into a response. Here an unknown name is no reason to stop: the row's own codes
  // are then left out and the common ones still apply.
  auto trouvee = std::find_if(table.begin(), table.end(),
                              [&](const Entree& e) { return e.nom == requete.methode; });
  // A failed response that carries no error gives false, since any_of over an empty list finds
  // nothing. With several errors the search ends at the first that qualifies, so their order does
  // not change the answer.
  return std::any_of(reponse.erreurs.begin(), reponse.erreurs.end(), [&](const model::Erreur& e) {
    // The comparison with end() must stay to the left of trouvee->doc: for an unknown method there
    // is no row to read, and the && then skips the access. The common codes come first and are
    // searched whatever the method is.
    return apresEcriture(codesCommuns(), e.code) ||
           (trouvee != table.end() && apresEcriture(trouvee->doc.codes, e.code)) ||
           e.message.find("dans SAGE") != std::string::npos;
  });
}

// Used by the verifier template, whose before-write callback returns this response each time.
// traiter takes it as a reason to stop and hands it back as the answer, so it is reached only once
// decoding and checks have succeeded.
model::Reponse verificationReussie() {
  model::Reponse reponse;
  // Has to be set by hand: echecControles returns a Reponse whose ok it does not touch, so this
  // flag is what separates checks that passed from checks that failed.
  reponse.ok = true;
  // States that nothing was written, because ok alone would read like the answer to a completed
  // write. No piece or identifiant is set, as there is no record to name.
  reponse.message = "Vérification seule : les contrôles sont passés, rien n'a été écrit dans SAGE.";
  return reponse;
}

// Carries a request out whole. journal may be null, in which case logEtape drops the step lines
// and the handling is otherwise the same. avantEcriture may be an empty std::function, which
// traiter tests before calling; if it returns a response, that becomes the answer and the
// operation is not called. For an unknown method the connection, the journal and the callback all
// stay unused.
model::Reponse aiguiller(const sageom::Conn& conn, const model::Requete& requete, Journal journal,
                         const AvantEcriture& avantEcriture) {
  return avecLaMethode(requete, [&](const Entree& e) {
    // e.traiter is the row's erased handler: it calls the template app::traiter with the record
    // type that the row was built from. Data that does not decode gives DATA_INVALIDE and failed
    // checks give their errors, both before avantEcriture is called. A caller can thus rely on the
    // callback meaning that a write is about to begin.
    return e.traiter(conn, requete.data, journal, avantEcriture);
  });
}

// Takes the name alone and not a whole request, because it serves while the request is still being
// parsed: once the method is known, its data can be bound to the right record type. The result is
// a shared_ptr to the common base Liaison, so the parser does not need to know the record type.
std::shared_ptr<json::detail::Liaison> liaisonPour(std::string_view methode) {
  // The same exact comparison as in avecLaMethode, so the record type bound here is the one that
  // the handler of the request will decode into. If the two rules came to differ, data could be
  // bound to one type and asked for as another.
  for (const Entree& e : methodes()) {
    if (e.nom == methode) {
      // liaison points to json::lierA<DTO>, stored by the Entree constructor for the type of that
      // row. The call thus recovers the erased type without a list of names to maintain: a new row
      // gets its binding by being in the table.
      return e.liaison();
    }
  }
  // An unknown method is not an error at this stage: it is reported by avecLaMethode, as
  // METHODE_INCONNUE, when the request is routed. The caller has to test the pointer before using
  // it.
  return nullptr;
}

// Works on the text of data and not on the decoded record, since a record keeps no trace of a key
// for which it has no field. It reports and refuses nothing: the answer is a list, and what to do
// with it is left to the caller. No connection is needed, so it can run apart from the handling.
std::vector<std::string> clesNonLues(const model::Requete& requete) {
  for (const Entree& e : methodes()) {
    if (e.nom == requete.methode) {
      // The shape was derived from the record type by json::formeDe when the table was built. It
      // is therefore the same description for each request of the method, and a field added to the
      // record's list of keys is known here without a change to this function.
      return clesInconnues(e.forme, requete.data.texte());
    }
  }
  // With an unknown method there is no shape to compare with. An empty list thus means that there
  // is nothing to report, not that the keys were read; the unknown name itself is reported by the
  // routing.
  return {};
}

// Routes like aiguiller but takes no before-write callback, because verifier supplies its own,
// which stops the request each time. The note, the write line and the operation are therefore out
// of reach. Decoding, check line and checks run through the same code as for a real request,
// look-ups in Sage included, so a connection is still needed and a failed look-up is reported in
// the same way.
model::Reponse aiguillerVerification(const sageom::Conn& conn, const model::Requete& requete,
                                     Journal journal) {
  // The answer is METHODE_INCONNUE, DATA_INVALIDE, the errors of the checks, or the response of
  // verificationReussie. For compta.collaborateur.create, a request without nom gives
  // NOM_MANQUANT; with the name filled in, the same request gives ok and no identifiant, as nobody
  // was created.
  return avecLaMethode(requete,
                       [&](const Entree& e) { return e.verifier(conn, requete.data, journal); });
}

} // namespace vandrake::app
