#include "app/reference.h"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "app/methodes.h"
#include "json/forme.h"
#include "json/json.h"
#include "model/reponse.h"

namespace vandrake::app {
namespace {

using json::Forme;
using Sorte = json::Forme::Sorte;

constexpr std::string_view introduction = R"md(# Méthodes

Chaque fichier de demande est un objet JSON à deux clés : `methode`, le nom de la méthode, et
`data`, ses données ; une troisième, `cle`, facultative, est sa clé d'idempotence (voir plus bas).
Le nom est comparé octet par octet à ceux de cette page (casse comprise,
sans retrait d'espaces) ; un nom absent de la page donne l'erreur `METHODE_INCONNUE`. Les clés de
`data` sont reconnues sans égard à la casse ; une valeur du mauvais type JSON (un texte pour un
entier, un nombre à virgule pour un entier…) donne l'erreur `DATA_INVALIDE`, de même qu'un `data`
absent ou qui n'est pas un objet. Un `data` à `null` garde toutes les valeurs par défaut, que les
contrôles refusent alors champ par champ.

Les tableaux des clés sont tirés des déclarations du programme : le type JSON de chaque clé, et
« omise si vide » pour une clé que l'enregistrement déclare ainsi (elle peut manquer sans rien
changer : une clé absente garde la valeur vide de son type, texte vide, 0, faux ou liste vide). Les
contrôles disent quelles clés sont obligatoires. Un `null` vaut une clé absente, sauf dans un objet
« nom → texte », où il donne `DATA_INVALIDE`. Un entier s'écrit sans virgule ni exposant (`1.0` et
`1e3` donnent `DATA_INVALIDE`) ; « entier (32 bits) » va de -2147483648 à 2147483647.

Le schéma JSON (draft 2020-12) du `data` de chaque méthode est dans `schemas/<méthode>.schema.json`
(`vandrake --schema <méthode>` l'affiche). Il décrit les clés sous leur forme exacte et refuse les
autres : il ne peut pas dire que le programme reconnaît aussi une clé écrite dans une autre casse
(`Reference` pour `reference`), ni qu'il ignore une clé inconnue. `vandrake --verifier CHEMIN.json`
passe une demande par les contrôles de sa méthode contre la société, sans rien écrire (voir
[DEPLOIEMENT.md](DEPLOIEMENT.md)).

Chaque méthode donne les deux lignes de journal qui encadrent ses contrôles : la ligne des
contrôles, telle que l'exemple la donne, et la ligne d'écriture, qui ne vient qu'après des contrôles
sans erreur. Cette page est produite par `vandrake --methodes` (voir `scripts/generer-reference.sh`).

Erreurs communes à toutes les méthodes :

| code | cas |
|---|---|
| `FICHIER_INTROUVABLE` | le fichier de demande est absent ou illisible, ou le chemin ne nomme pas un fichier ordinaire (dossier, tube, périphérique) : un fichier illisible (droits) est journalisé et déplacé dans archives_erreurs, sinon rien n'est déplacé ni journalisé |
| `FICHIER_REFUSE` | le chemin nomme un fichier de la société (fichier `.mae`/`.gcm`, nom réservé du dossier `om` comme `spc.json`, fichier d'un dossier `chat`) : rien n'est déplacé ni journalisé ; ou la demande dépasse 64 Mio (67108864 octets) : elle est refusée sans être lue et archivée en échec |
| `JSON_INVALIDE` | son contenu n'est pas un objet JSON (une marque d'ordre d'octets en tête le rend invalide) |
| `CLE_INVALIDE` | `cle` n'est pas un texte de 1 à 200 octets (texte vide, trop long, nombre, booléen, liste, objet) ; la demande est archivée en échec, aucune clé n'est gardée |
| `CONNEXION_INCONNUE` | pas d'identifiants (`chat/secrets.dat`), pas de fichier société ni de `spc.json` utilisable |
| `CONNEXION_SAGE` | la connexion Sage ne peut pas être ouverte |
| `METHODE_INCONNUE` | le nom de méthode n'est pas dans cette page |
| `DATA_INVALIDE` | `data` ne se décode pas dans l'enregistrement de la méthode (un nombre hors de la portée d'un double dans un champ lu compris ; sous une clé inconnue il est ignoré, et un nombre plus petit que le plus petit double se lit 0) |
| `MEMOIRE_INSUFFISANTE`, `ERREUR_INTERNE` | le traitement de la demande a été interrompu (mémoire épuisée, autre échec imprévu) : la demande est archivée en échec et la suivante est traitée |
| `DEMANDE_EN_COURS` | la demande est traitée par un autre processus Vandrake vivant (sa marque est verrouillée) : elle n'est ni lue, ni journalisée, ni déplacée ; le balayage ne la liste pas. De même quand une autre demande de même `cle` est en cours d'écriture par un processus vivant : la demande reste dans `om`, où un passage suivant lui répond la réponse gardée |
| `CLE_DEJA_UTILISEE` | « la clé "…" a déjà servi le … pour une autre demande » : la clé est gardée pour une demande d'autre `methode` ou d'autre `data` ; rien n'est écrit, la demande est archivée en échec |
| `DEMANDE_INTERROMPUE` | « le traitement précédent de cette demande a été interrompu après le début de l'écriture dans SAGE : vérifiez dans SAGE avant de la déposer à nouveau » : SAGE n'est pas rappelé, la demande est journalisée et archivée en échec, sa marque retirée |
| `RESERVATION_IMPOSSIBLE` | la marque de la demande ne peut pas être créée ou lue (dossier `om` en lecture seule…) : rien n'est écrit dans SAGE, la demande est archivée en échec |

Une demande n'est jamais écrite deux fois. Quand ses contrôles sont passés, juste avant la
première écriture dans SAGE, le programme pose une marque `om/.en-cours/<nom de la demande>`
(créée d'un coup, déjà remplie et verrouillée : `flock` sous Linux, `LockFileEx` et un partage sans
écriture sous Windows) qui porte le processus et l'heure du début, et la garde verrouillée jusqu'à
l'archivage, après lequel il la retire ; en mode fichier unique et dans le travailleur, la marque
reçoit la réponse avant l'archivage et n'est retirée qu'une fois la réponse écrite sur la sortie.
Un processus arrêté entre l'archivage et la réponse laisse ainsi sa réponse dans la marque : le
même chemin renvoyé reçoit cette réponse (code et textes inchangés, le journal dit « Demande déjà
archivée, sa réponse répétée (traitement du processus …, début …) »), puis la marque est retirée ;
la même demande redéposée sous ce nom (mêmes octets) reçoit aussi cette réponse sans rappeler SAGE,
et une autre demande déposée sous ce nom est traitée comme neuve. Un processus qui meurt laisse sa
marque sans verrou : la demande est alors `DEMANDE_INTERROMPUE`. Si l'archivage échoue après la réponse, la marque garde
cette réponse : les passages suivants ne rappellent pas SAGE, réessaient le déplacement, répètent
la réponse gardée (sortie du balayage, ligne du travailleur) et le disent par un avertissement. Une
demande qui échoue avant toute écriture (lecture, décodage, résolution, contrôles) ne pose aucune
marque. Les marques n'apparaissent jamais dans la sortie d'un balayage ni dans les archives, et un
fichier du dossier `.en-cours` donné comme demande est refusé (`FICHIER_REFUSE`).

Une demande peut porter une clé d'idempotence, `"cle"`, un texte de 1 à 200 octets choisi par le
programme d'alimentation (un numéro de commande, un UUID) ; sans elle, rien ne change. Quand une
demande à clé a commencé d'écrire dans SAGE (réussite, échec après le début de l'écriture ou
`DEMANDE_INTERROMPUE`), la société garde la clé, la méthode, l'empreinte SHA-256 de `methode` et de
`data` (sous leur forme JSON compacte), la date et la réponse, dans `om/.cles/` (voir
[DEPLOIEMENT.md](DEPLOIEMENT.md)). Une demande refusée avant toute écriture ne garde rien : la
demande corrigée passe avec la même clé. Une demande ultérieure de la société avec la même clé et
la même empreinte n'écrit rien et ne se connecte pas à SAGE : elle reçoit la réponse gardée (son
`dureeMs` à elle), son journal dit « Demande déjà traitée (clé "…", le …) » et elle est archivée
comme la réponse gardée (succès ou échec). Avec une autre empreinte, elle est refusée
(`CLE_DEJA_UTILISEE`). Deux demandes d'une clé traitées en même temps n'écrivent qu'une fois :
l'autre reçoit `DEMANDE_EN_COURS` ou la réponse gardée. Une clé dont l'écriture a été interrompue
répond `DEMANDE_INTERROMPUE`, quelle que soit la demande.

Les contrôles d'une méthode relèvent toutes les erreurs qu'ils trouvent, dans l'ordre donné. Une
étape d'écriture Sage qui échoue arrête l'opération avec une seule erreur, dont le code commence par
`SAGE_` et dont le message est le texte de Sage.

Rien n'est défait : quand l'échec vient après que Sage a déjà enregistré une partie du travail, le
message (le dernier, pour une liste d'erreurs de Sage) le dit à sa fin, pour que la demande ne soit
pas renvoyée telle quelle (elle doublerait ce qui est écrit) : « (écriture enregistrée dans
SAGE) », « (tiers enregistré dans SAGE) », « (affaire enregistrée dans SAGE) », « (collaborateur
enregistré dans SAGE) » (quand seule la relecture échoue), « (article enregistré dans SAGE) »,
« (document enregistré dans SAGE) » (document de
vente ou d'achat après son traitement, document interne, de stock, de transfert ou de fabrication
après l'enregistrement de son en-tête, transformation dont la liste des documents produits ne
se lit pas après son traitement), « (composants précédents enregistrés dans SAGE) »
(nomenclature), « (règlement N enregistré, non imputé) ».)md";

std::vector<std::string> cles(std::string_view groupe) {
  std::vector<std::string> liste;
  while (!groupe.empty()) {
    std::size_t fin = groupe.find(", ");
    liste.emplace_back(groupe.substr(0, fin));
    groupe = fin == std::string_view::npos ? std::string_view() : groupe.substr(fin + 2);
  }
  return liste;
}

const json::ChampForme* champDe(const Forme& forme, std::string_view cle) {
  auto trouve = std::find_if(forme.champs.begin(), forme.champs.end(),
                             [&](const json::ChampForme& c) { return c.cle == cle; });
  return trouve == forme.champs.end() ? nullptr : &*trouve;
}

std::string typeDe(const Forme& forme, bool tableSeparee) {
  switch (forme.sorte) {
  case Sorte::booleen:
    return "booléen";
  case Sorte::texte:
    return "texte";
  case Sorte::entier:
    return forme.minimum == INT32_MIN && forme.maximum == INT32_MAX ? "entier (32 bits)" : "entier";
  case Sorte::nombre:
    return "nombre";
  case Sorte::libre:
    return "texte, nombre, booléen ou null";
  case Sorte::table:
    return "objet nom → " + typeDe(forme.element.front(), false);
  case Sorte::enregistrement: {
    std::vector<std::string> champs;
    for (const json::ChampForme& c : forme.champs) {
      champs.push_back(fmt::format("`{}` {}", c.cle, typeDe(c.forme, false)));
    }
    return fmt::format("objet {{{}}}", fmt::join(champs, ", "));
  }
  case Sorte::liste:
    break;
  }
  const Forme& element = forme.element.front();
  if (element.sorte == Sorte::enregistrement) {
    return tableSeparee ? "liste d'objets (ci-dessous)"
                        : "liste d'" + typeDe(element, false).replace(0, 5, "objets");
  }
  return "liste de " + typeDe(element, false);
}

// One key table: every key of `forme` given a meaning once, and no other.
Resultat<std::string> tableDesCles(std::string_view methode, const Forme& forme,
                                   const std::vector<Documentation::Sens>& sens,
                                   const std::set<std::string>& separees) {
  std::string sortie = "| clé | type | omise si vide | sens |\n|---|---|---|---|\n";
  std::set<std::string> vues;
  for (const Documentation::Sens& ligne : sens) {
    std::vector<std::string> groupe;
    std::vector<std::string> types;
    std::vector<std::string> omis;
    for (const std::string& cle : cles(ligne.cles)) {
      const json::ChampForme* champ = champDe(forme, cle);
      if (champ == nullptr) {
        return Faute(
            fmt::format("{}: clé {} décrite mais absente de l'enregistrement", methode, cle));
      }
      if (!vues.insert(cle).second) {
        return Faute(fmt::format("{}: clé {} décrite deux fois", methode, cle));
      }
      groupe.push_back(fmt::format("`{}`", cle));
      std::string type = typeDe(champ->forme, separees.contains(cle));
      if (std::find(types.begin(), types.end(), type) == types.end()) {
        types.push_back(type);
      }
      std::string o = champ->omis ? "oui" : "non";
      if (std::find(omis.begin(), omis.end(), o) == omis.end()) {
        omis.push_back(o);
      }
    }
    sortie += fmt::format("| {} | {} | {} | {} |\n", fmt::join(groupe, ", "),
                          fmt::join(types, " / "), fmt::join(omis, " / "), ligne.texte);
  }
  for (const json::ChampForme& champ : forme.champs) {
    if (!vues.contains(champ.cle)) {
      return Faute(fmt::format("{}: clé {} sans description", methode, champ.cle));
    }
  }
  return sortie;
}

const Entree* entree(std::string_view nom) {
  const auto& table = methodes();
  auto trouvee =
      std::find_if(table.begin(), table.end(), [&](const Entree& e) { return e.nom == nom; });
  return trouvee == table.end() ? nullptr : &*trouvee;
}

// The meanings of a row's keys: its own, or those of another row for the keys it has.
std::vector<Documentation::Sens> sensDe(const Entree& e) {
  if (e.doc.sensComme.empty()) {
    return e.doc.sens;
  }
  std::vector<Documentation::Sens> sens;
  if (const Entree* autre = entree(e.doc.sensComme)) {
    for (const Documentation::Sens& ligne : autre->doc.sens) {
      std::vector<std::string> groupe = cles(ligne.cles);
      if (std::all_of(groupe.begin(), groupe.end(),
                      [&](const std::string& c) { return champDe(e.forme, c) != nullptr; })) {
        sens.push_back(ligne);
      }
    }
  }
  return sens;
}

Resultat<std::string> lignesDeJournal(const Entree& e) {
  Resultat<json::Valeur> exemple = json::analyser(e.doc.exemple);
  if (!exemple || exemple->sorte != json::Valeur::Sorte::objet) {
    return Faute(fmt::format("{}: exemple illisible", e.nom));
  }
  for (const json::Membre& m : exemple->membres) {
    if (m.cle == "data") {
      Resultat<std::string> ligne = e.ligneControles(json::ecrireValeur(m.valeur));
      if (!ligne) {
        return ligne.entourer(fmt::format("{}: data de l'exemple", e.nom));
      }
      return fmt::format("Journal de l'exemple : « {} », puis, après des contrôles sans erreur, "
                         "« {} ».\n",
                         *ligne, e.ligneEcriture);
    }
  }
  return Faute(fmt::format("{}: exemple sans data", e.nom));
}

// The example's response is one the program can write: read back and written again, it is the
// same text.
Statut verifierReponse(const Entree& e) {
  model::Reponse reponse;
  if (Statut lue = json::lire(e.doc.reponse, reponse); !lue) {
    return lue.entourer(fmt::format("{}: réponse de l'exemple", e.nom));
  }
  Resultat<std::string> ecrite = json::ecrire(reponse);
  if (!ecrite || *ecrite != e.doc.reponse) {
    return Faute(
        fmt::format("{}: réponse de l'exemple autre que celle que le programme écrit", e.nom));
  }
  return {};
}

// The section of the rows `premiere` to `derniere` (inclusive), which share one text.
Resultat<std::string> section(const std::vector<const Entree*>& rangees) {
  const Entree& e = *rangees.front();
  const Documentation& doc = e.doc;
  std::vector<std::string> noms;
  for (const Entree* r : rangees) {
    noms.push_back(fmt::format("`{}`", r->nom));
  }
  std::string sortie = fmt::format("## {}\n\n{}\n\n", fmt::join(noms, ", "), doc.objet);
  std::set<std::string> separees;
  for (const Documentation::SousTable& s : doc.sousTables) {
    separees.insert(std::string(s.champ));
  }
  Resultat<std::string> table = tableDesCles(e.nom, e.forme, sensDe(e), separees);
  if (!table) {
    return table;
  }
  sortie += *table;
  for (const Documentation::SousTable& s : doc.sousTables) {
    const json::ChampForme* champ = champDe(e.forme, s.champ);
    if (champ == nullptr || champ->forme.sorte != Sorte::liste ||
        champ->forme.element.front().sorte != Sorte::enregistrement) {
      return Faute(fmt::format("{}: {} n'est pas une liste d'objets", e.nom, s.champ));
    }
    Resultat<std::string> sous = tableDesCles(e.nom, champ->forme.element.front(), s.sens, {});
    if (!sous) {
      return sous;
    }
    sortie += fmt::format("\n{}\n\n{}", s.titre, *sous);
  }
  if (!doc.regles.empty()) {
    sortie += fmt::format("\n{}\n", doc.regles);
  }
  sortie += fmt::format("\n| code | cas |\n|---|---|\n{}\n", doc.codes);
  if (!doc.suite.empty()) {
    sortie += fmt::format("\n{}\n", doc.suite);
  }
  for (const Entree* r : rangees) {
    Resultat<std::string> journal = lignesDeJournal(*r);
    if (!journal) {
      return journal;
    }
    if (r == rangees.front() || r->ligneEcriture != e.ligneEcriture) {
      sortie += fmt::format("\n{}", *journal);
    }
  }
  if (Statut reponse = verifierReponse(e); !reponse) {
    return reponse.faute();
  }
  sortie += fmt::format("\n```json\n{}\n```\n\nRéponse de l'exemple :\n\n```json\n{}\n```\n",
                        doc.exemple, doc.reponse);
  return sortie;
}

nlohmann::ordered_json schema(const Forme& forme) {
  using nlohmann::ordered_json;
  switch (forme.sorte) {
  case Sorte::booleen:
    return {{"type", {"boolean", "null"}}};
  case Sorte::texte:
    return {{"type", {"string", "null"}}};
  case Sorte::entier:
    return {{"type", {"integer", "null"}}, {"minimum", forme.minimum}, {"maximum", forme.maximum}};
  case Sorte::nombre:
    return {{"type", {"number", "null"}}};
  case Sorte::libre:
    // Free fields take scalars; the code that uses them refuses the rest.
    return {{"type", {"string", "number", "boolean", "null"}}};
  case Sorte::liste:
    return {{"type", {"array", "null"}}, {"items", schema(forme.element.front())}};
  case Sorte::table: {
    ordered_json valeurs = schema(forme.element.front());
    if (forme.element.front().sorte == Sorte::texte) {
      valeurs = {{"type", "string"}}; // null refused in a map of texts
    }
    return {{"type", {"object", "null"}}, {"additionalProperties", valeurs}};
  }
  case Sorte::enregistrement:
    break;
  }
  ordered_json proprietes = ordered_json::object();
  for (const json::ChampForme& c : forme.champs) {
    proprietes[c.cle] = schema(c.forme);
  }
  return {
      {"type", {"object", "null"}}, {"properties", proprietes}, {"additionalProperties", false}};
}

} // namespace

Resultat<std::string> referenceMethodes() {
  std::string sortie(introduction);
  sortie += "\n";
  const auto& table = methodes();
  for (std::size_t i = 0; i < table.size();) {
    std::vector<const Entree*> rangees{&table[i]};
    while (++i < table.size() && table[i].doc.objet.data() == rangees.front()->doc.objet.data()) {
      rangees.push_back(&table[i]);
    }
    Resultat<std::string> texte = section(rangees);
    if (!texte) {
      return texte;
    }
    sortie += "\n" + *texte;
  }
  return sortie;
}

Resultat<std::string> schemaMethode(std::string_view nom) {
  const Entree* e = entree(nom);
  if (e == nullptr) {
    return Faute(fmt::format("méthode {} inconnue", nom));
  }
  nlohmann::ordered_json racine = {
      {"$schema", "https://json-schema.org/draft/2020-12/schema"},
      {"title", fmt::format("data de {}", nom)},
      {"description", "Clés sous leur forme exacte ; le programme reconnaît aussi une clé écrite "
                      "dans une autre casse et ignore une clé inconnue, ce qu'un schéma ne peut "
                      "pas dire (voir docs/METHODES.md)."}};
  racine.update(schema(e->forme));
  return racine.dump(2) + "\n";
}

} // namespace vandrake::app
