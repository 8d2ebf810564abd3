/*
 * Turns the table of methods into three documents: the Markdown reference page, the JSON catalogue
 * of error codes, and the JSON schema of one method or of a common message. The key types come
 * from the `Forme` descriptions of the records, while the meanings, codes and examples come from
 * the `Documentation` of each table row. Building the page also checks it: a key without a
 * meaning, a meaning without a key, or an example that cannot be read becomes a `Faute` instead of
 * a page. The schemas take their constraints from the same meaning texts, so rewording a meaning
 * can change a schema. Nothing is kept between calls except compiled regular expressions.
 */
#include "app/reference.h"

#include <algorithm>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "app/etat.h"
#include "app/methodes.h"
#include "json/forme.h"
#include "json/json.h"
#include "model/reponse.h"
#include "model/travailleur.h"

namespace vandrake::app {
namespace {

using json::Forme;
using Sorte = json::Forme::Sorte;

// Opens the page and ends on the heading of the common errors, so `referenceMethodes` must put the
// table of common codes directly after it. The text closes with a newline, and the format call
// there adds the blank line that Markdown needs before a table.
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
`1e3` donnent `DATA_INVALIDE`, de même que `10.0` que certains encodeurs JSON écrivent pour 10) ;
« entier (32 bits) » va de -2147483648 à 2147483647.

Le schéma JSON (draft 2020-12) du `data` de chaque méthode est dans `schemas/<méthode>.schema.json`
(`vandrake --schema <méthode>` l'affiche). Il décrit les clés sous leur forme exacte et refuse les
autres : il ne peut pas dire que le programme reconnaît aussi une clé écrite dans une autre casse
(`Reference` pour `reference`), ni qu'il ignore une clé inconnue. Il marque obligatoires les clés
que les contrôles exigent (texte non vide, liste non vide, nombre strictement positif, valeur
d'une énumération) et donne à chaque clé son sens. `schemas/requete.schema.json` décrit
l'enveloppe, `schemas/reponse.schema.json` la réponse, `schemas/travailleur.schema.json` une ligne
du travailleur après sa marque ; `docs/codes.json` est le catalogue des codes d'erreur
(`vandrake --codes`). `vandrake --verifier CHEMIN.json`
passe une demande par les contrôles de sa méthode contre la société, sans rien écrire (voir
[DEPLOIEMENT.md](DEPLOIEMENT.md)).

Chaque méthode donne les deux lignes de journal qui encadrent ses contrôles : la ligne des
contrôles, telle que l'exemple la donne, et la ligne d'écriture, qui ne vient qu'après des contrôles
sans erreur. Cette page est produite par `vandrake --methodes` (voir `scripts/generer-reference.sh`).

Erreurs communes à toutes les méthodes :
)md";

// Follows the table of common codes. Unlike the introduction it has no final newline, as the
// format string of `referenceMethodes` supplies it.
constexpr std::string_view apresCommuns =
    R"md(Une demande n'est jamais écrite deux fois. Chaque société garde un fichier partagé,
`om/.en-cours/.reclamations`, créé par la première inscription : dès qu'un processus regarde une
demande, il verrouille son nom dans ce fichier (un octet loin au-delà de son contenu : verrou de description de fichier sous Linux,
`LockFileEx` sous Windows) et le garde jusqu'à la fin de la demande ; un autre processus reçoit
alors `DEMANDE_EN_COURS`. Quand ses contrôles sont passés, juste avant la première écriture dans
SAGE, le programme inscrit la demande (son nom, le processus, l'heure du début) dans la case qu'il
tient dans ce fichier, lisible par tout processus sans verrou ; en mode fichier unique et dans le
travailleur, la case reçoit la réponse avant l'archivage, et n'est vidée qu'une fois la réponse
écrite sur la sortie. Une case dont le nom n'est plus verrouillé est celle d'un processus mort :
le processus suivant qui regarde ce nom en fait une marque `om/.en-cours/<nom de la demande>`, qui
garde le processus, le début et la réponse éventuelle. Un processus arrêté entre l'archivage et la
réponse laisse ainsi sa réponse : le même chemin renvoyé reçoit cette réponse (code et textes
inchangés, le journal dit « Demande déjà archivée, sa réponse répétée (traitement du processus …,
début …) »), puis la marque est retirée ; la même demande redéposée sous ce nom (mêmes octets)
reçoit aussi cette réponse sans rappeler SAGE, et une autre demande déposée sous ce nom est traitée
comme neuve. Une demande dont le traitement est mort après l'inscription est
`DEMANDE_INTERROMPUE`. Si l'archivage échoue après la réponse, la marque garde cette réponse : les
passages suivants ne rappellent pas SAGE, réessaient le déplacement, répètent la réponse gardée
(sortie du balayage, ligne du travailleur) et le disent par un avertissement. Une demande qui
échoue avant toute écriture (lecture, décodage, résolution, contrôles) n'inscrit rien. Les marques
n'apparaissent jamais dans la sortie d'un balayage ni dans les archives, et un fichier du dossier
`.en-cours` donné comme demande est refusé (`FICHIER_REFUSE`).

Une demande peut porter une clé d'idempotence, `"cle"`, un texte de 1 à 200 octets choisi par le
programme d'alimentation (un numéro de commande, un UUID) ; sans elle, rien ne change. Quand une
demande à clé a commencé d'écrire dans SAGE (réussite, échec après le début de l'écriture ou
`DEMANDE_INTERROMPUE`), la société garde la clé, la méthode, l'empreinte SHA-256 de `methode` et de
`data` (sous leur forme JSON compacte), la date et la réponse, dans `om/.cles/` (voir
[DEPLOIEMENT.md](DEPLOIEMENT.md)). Une demande refusée avant toute écriture ne garde rien, pas
plus qu'un échec d'une étape SAGE qui précède la première écriture (un code absent des « Codes qui
peuvent venir après une écriture » de sa méthode, sans « dans SAGE » dans son message) : la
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
(nomenclature), « (règlement N enregistré dans SAGE, non imputé) ».)md";

// Splits a group of keys on a comma followed by one space, the exact separator expected: "a, b"
// gives "a" and "b", but "a,b" stays one key. An empty group gives an empty list.
std::vector<std::string> cles(std::string_view groupe) {
  std::vector<std::string> liste;
  while (!groupe.empty()) {
    std::size_t fin = groupe.find(", ");
    liste.emplace_back(groupe.substr(0, fin));
    // With "a, b", `fin` is 1 and the rest starts at 3, past the two separator characters. On the
    // last key `find` gives npos: the substr above has taken all that remained, and the empty view
    // ends the loop.
    groupe = fin == std::string_view::npos ? std::string_view() : groupe.substr(fin + 2);
  }
  return liste;
}

// The comparison is exact, case included, so the documentation must spell a key as the record
// declares it. The pointer refers into `forme` and lives no longer than it; null means the record
// has no such key.
const json::ChampForme* champDe(const Forme& forme, std::string_view cle) {
  auto trouve = std::find_if(forme.champs.begin(), forme.champs.end(),
                             [&](const json::ChampForme& c) { return c.cle == cle; });
  return trouve == forme.champs.end() ? nullptr : &*trouve;
}

// The French type shown in a key table, built recursively. `tableSeparee` matters only for a list
// of records: true gives a short pointer to the separate table, false writes the fields of the
// record in place. A map or list must have its element type in `element`, which is read without a
// check.
std::string typeDe(const Forme& forme, bool tableSeparee) {
  switch (forme.sorte) {
  case Sorte::booleen:
    return "booléen";
  case Sorte::texte:
    return "texte";
  case Sorte::entier:
    // The width is named only when both bounds are exactly those of a signed 32-bit integer; other
    // ranges show as a plain integer.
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
      // Nested fields pass false, because a sub-table is announced only for keys of the method's
      // own record; deeper lists of records are written out inline.
      champs.push_back(fmt::format("`{}` {}", c.cle, typeDe(c.forme, false)));
    }
    return fmt::format("objet {{{}}}", fmt::join(champs, ", "));
  }
  // A list leaves the switch because its wording depends on its element, examined below.
  case Sorte::liste:
    break;
  }
  const Forme& element = forme.element.front();
  if (element.sorte == Sorte::enregistrement) {
    // The inner call gives a text such as "objet {`a` texte}"; its first 5 characters are the word
    // "objet", replaced by the plural to give "liste d'objets {`a` texte}". Changing the wording
    // of the record case above means changing this length too.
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
  // Shared by all the rows of the table, so a key repeated in another group is caught as well as
  // one repeated in its own group.
  std::set<std::string> vues;
  for (const Documentation::Sens& ligne : sens) {
    std::vector<std::string> groupe;
    // Types and omission marks are gathered once each, in order of first appearance. A group `a`,
    // `b` where `a` is a text omitted when empty and `b` a number never omitted shows "texte /
    // nombre" and "oui / non"; two texts show "texte" once.
    std::vector<std::string> types;
    std::vector<std::string> omis;
    for (const std::string& cle : cles(ligne.cles)) {
      const json::ChampForme* champ = champDe(forme, cle);
      // A meaning left behind after a field was renamed or removed stops the page here.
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
  // The reverse check: a field added to the record without a meaning fails the page, so the table
  // cannot silently lack a key.
  for (const json::ChampForme& champ : forme.champs) {
    if (!vues.contains(champ.cle)) {
      return Faute(fmt::format("{}: clé {} sans description", methode, champ.cle));
    }
  }
  return sortie;
}

// Finds a row by its exact name, case included; null when there is none. Callers use the pointer
// as a reference into the table and do not own it.
const Entree* entree(std::string_view nom) {
  const auto& table = methodes();
  auto trouvee =
      std::find_if(table.begin(), table.end(), [&](const Entree& e) { return e.nom == nom; });
  return trouvee == table.end() ? nullptr : &*trouvee;
}

// The meanings of a row's keys: its own, or those of another row for the keys it has.
std::vector<Documentation::Sens> sensDe(const Entree& e) {
  // A row that names no other row uses its own meanings, even when that list is empty.
  if (e.doc.sensComme.empty()) {
    return e.doc.sens;
  }
  std::vector<Documentation::Sens> sens;
  // One step only: the other row's own list is read, and its `sensComme` is not followed in turn.
  // An unknown name leaves the list empty, which `tableDesCles` then reports as a missing
  // description if the record has keys.
  if (const Entree* autre = entree(e.doc.sensComme)) {
    for (const Documentation::Sens& ligne : autre->doc.sens) {
      std::vector<std::string> groupe = cles(ligne.cles);
      // A group is kept whole or dropped whole, since its text speaks of all its keys. If the
      // group is "a, b" and this record has only `a`, the line is dropped, and `a` needs another
      // line or the page fails.
      if (std::all_of(groupe.begin(), groupe.end(),
                      [&](const std::string& c) { return champDe(e.forme, c) != nullptr; })) {
        sens.push_back(ligne);
      }
    }
  }
  return sens;
}

// Obtains the log line by giving the example's data to the method's own `ligneControles`, so the
// page shows what the code produces and an example it rejects is an error. The first member named
// exactly "data" is used.
Resultat<std::string> lignesDeJournal(const Entree& e) {
  Resultat<json::Valeur> exemple = json::analyser(e.doc.exemple);
  if (!exemple || exemple->sorte != json::Valeur::Sorte::objet) {
    return Faute(fmt::format("{}: exemple illisible", e.nom));
  }
  for (const json::Membre& m : exemple->membres) {
    if (m.cle == "data") {
      // The parsed value is written back as JSON text because `ligneControles` takes text.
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
  // The comparison is byte for byte, so key order, spacing and number format count. The example
  // must be kept in the compact form that `json::ecrire` gives.
  if (!ecrite || *ecrite != e.doc.reponse) {
    return Faute(
        fmt::format("{}: réponse de l'exemple autre que celle que le programme écrit", e.nom));
  }
  return {};
}

// Said in place of the numeric codes of a Sage process's own list of errors.
constexpr std::string_view codesDeSage = "codes de Sage";

// The phrase for Sage's own codes comes first and without backquotes, as it is prose and not a
// code; the named codes follow, each in backquotes.
std::string colonneCodes(const CasErreur& c) {
  std::vector<std::string> morceaux;
  if (c.deSage) {
    morceaux.emplace_back(codesDeSage);
  }
  for (std::string_view code : c.codes) {
    morceaux.push_back(fmt::format("`{}`", code));
  }
  return fmt::format("{}", fmt::join(morceaux, ", "));
}

std::string tableDesCodes(const std::vector<CasErreur>& table) {
  std::string sortie = "| code | cas |\n|---|---|\n";
  for (const CasErreur& c : table) {
    // `cas` is inserted as it stands, as Markdown: it must fit on one line and hold no bare
    // vertical bar, or the table row would break.
    sortie += fmt::format("| {} | {} |\n", colonneCodes(c), c.cas);
  }
  return sortie;
}

// The codes of the rows answered when Sage may already hold part of the work, each once.
std::vector<std::string> codesApresEcriture(const std::vector<CasErreur>& table) {
  std::vector<std::string> codes;
  // Remembered apart from the codes so that the Sage phrase is added once, after the named codes,
  // however many rows carry it.
  bool deSage = false;
  for (const CasErreur& c : table) {
    if (!c.ecrit) {
      continue;
    }
    deSage = deSage || c.deSage;
    for (std::string_view code : c.codes) {
      // Several rows may give the same code for different cases; the first appearance fixes its
      // place in the list.
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
        codes.emplace_back(code);
      }
    }
  }
  // The phrase travels in the same list as the real codes. `ligneApresEcriture` and
  // `catalogueCodes` recognise it by its text, and each treats it separately.
  if (deSage) {
    codes.emplace_back(codesDeSage);
  }
  return codes;
}

std::string ligneApresEcriture(const std::vector<CasErreur>& table) {
  std::vector<std::string> codes = codesApresEcriture(table);
  if (codes.empty()) {
    return "Aucun code de cette méthode ne vient après une écriture dans SAGE.\n";
  }
  for (std::string& code : codes) {
    // Real codes get backquotes; the Sage phrase stays plain text.
    if (code != codesDeSage) {
      code = fmt::format("`{}`", code);
    }
  }
  return fmt::format("Codes qui peuvent venir après une écriture (une partie du travail est "
                     "alors dans SAGE) : {}.\n",
                     fmt::join(codes, ", "));
}

// One JSON object for each row, with keys in insertion order thanks to `ordered_json`, which keeps
// the generated file stable. `codesDeSage` is present only when true, while `ecrit` is always
// written, so a reader must take a missing `codesDeSage` as false.
nlohmann::ordered_json casEnJson(const std::vector<CasErreur>& table) {
  nlohmann::ordered_json liste = nlohmann::ordered_json::array();
  for (const CasErreur& c : table) {
    nlohmann::ordered_json cas = {{"codes", c.codes}};
    if (c.deSage) {
      cas["codesDeSage"] = true;
    }
    cas["cas"] = c.cas;
    cas["ecrit"] = c.ecrit;
    liste.push_back(std::move(cas));
  }
  return liste;
}

// The section of the rows `premiere` to `derniere` (inclusive), which share one text.
Resultat<std::string> section(const std::vector<const Entree*>& rangees) {
  // The first row speaks for the group: its keys, rules, codes, example and response are the ones
  // printed, and the other rows add their names and sometimes a log line. `rangees` must therefore
  // not be empty.
  const Entree& e = *rangees.front();
  const Documentation& doc = e.doc;
  std::vector<std::string> noms;
  for (const Entree* r : rangees) {
    noms.push_back(fmt::format("`{}`", r->nom));
  }
  std::string sortie = fmt::format("## {}\n\n{}\n\n", fmt::join(noms, ", "), doc.objet);
  // The keys that get their own table further down; the main table then shows only a pointer to it
  // as their type.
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
    // The tests run in this order because each makes the next one valid: the field exists, then it
    // is a list, and only then is its element type read. A sub-table for a map, a list of texts or
    // an absent key fails the page.
    if (champ == nullptr || champ->forme.sorte != Sorte::liste ||
        champ->forme.element.front().sorte != Sorte::enregistrement) {
      return Faute(fmt::format("{}: {} n'est pas une liste d'objets", e.nom, s.champ));
    }
    // The empty set means that a list of records inside a sub-table is described inline: tables go
    // one level deep.
    Resultat<std::string> sous = tableDesCles(e.nom, champ->forme.element.front(), s.sens, {});
    if (!sous) {
      return sous;
    }
    sortie += fmt::format("\n{}\n\n{}", s.titre, *sous);
  }
  if (!doc.regles.empty()) {
    sortie += fmt::format("\n{}\n", doc.regles);
  }
  sortie += fmt::format("\n{}\n{}", tableDesCodes(doc.codes), ligneApresEcriture(doc.codes));
  if (!doc.suite.empty()) {
    sortie += fmt::format("\n{}\n", doc.suite);
  }
  for (const Entree* r : rangees) {
    Resultat<std::string> journal = lignesDeJournal(*r);
    if (!journal) {
      return journal;
    }
    // The log line is computed for each row, so a bad example in a later row still fails the page,
    // but it is printed only for the first row and for those whose write line differs from the
    // first row's.
    if (r == rangees.front() || r->ligneEcriture != e.ligneEcriture) {
      sortie += fmt::format("\n{}", *journal);
    }
  }
  // Checked just before the example is printed, so a response that the program would not write
  // never reaches the page.
  if (Statut reponse = verifierReponse(e); !reponse) {
    return reponse.faute();
  }
  sortie += fmt::format("\n```json\n{}\n```\n\nRéponse de l'exemple :\n\n```json\n{}\n```\n",
                        doc.exemple, doc.reponse);
  return sortie;
}

using Sens = std::vector<Documentation::Sens>;

// Returns the first meaning whose group holds the key, or null. The schemas accept a key without a
// meaning, unlike the page, and merely leave it without description. The pointer refers into
// `sens`.
const Documentation::Sens* sensDeCle(const Sens& sens, std::string_view cle) {
  for (const Documentation::Sens& s : sens) {
    for (const std::string& c : cles(s.cles)) {
      if (c == cle) {
        return &s;
      }
    }
  }
  return nullptr;
}

// What the checks require of a key, as its meaning says it: "; obligatoire", "au moins un(e)",
// "strictement positif", or a list of accepted texts.
struct Exigence {
  // True also whenever one of the two flags below is, or when the meaning lists accepted values:
  // each of these rules out an absent key.
  bool obligatoire = false;
  bool auMoinsUn = false;
  bool positif = false;
};

// Derives the constraints from the French prose of the meaning, so the exact punctuation of that
// prose is part of the contract.
Exigence exigence(const Documentation::Sens& s, const Forme& forme) {
  // The word must open the text or follow "; ", and be followed by the end, a comma or " ;". So
  // "code du tiers ; obligatoire" matches, while "obligatoire si le compte est vide" does not: a
  // conditional requirement cannot be marked required in the schema.
  static const std::regex obligatoire("(^|; )obligatoire($|,| ;)");
  // The stem stops before the ending so that "positif", "positive" and their plurals all match.
  // The phrase must start the text or follow ", " or "; ", so "un nombre strictement positif" does
  // not count.
  static const std::regex positif("(^|[,;] )strictement positi");
  const std::string texte(s.texte);
  Exigence e;
  static const std::regex auMoinsUn("(^|; )au moins une?($|,| ;| :)");
  // The phrase counts only for a list, because `minItems` has no meaning for other types; the next
  // test limits the positive rule to numbers in the same way.
  e.auMoinsUn = forme.sorte == Sorte::liste && std::regex_search(texte, auMoinsUn);
  e.positif = (forme.sorte == Sorte::nombre || forme.sorte == Sorte::entier) &&
              std::regex_search(texte, positif);
  e.obligatoire =
      std::regex_search(texte, obligatoire) || e.auMoinsUn || e.positif || !s.valeurs.empty();
  return e;
}

// Declared ahead because `schemaDeCle` and `schema` call each other, down through nested records.
// The default arguments belong to this declaration and cannot be repeated at the definition.
nlohmann::ordered_json schema(const Forme& forme, const Sens& sens = {},
                              const std::vector<Documentation::SousTable>& sousTables = {});

// The schema of one key of a record, with its meaning and what the checks require of it.
nlohmann::ordered_json schemaDeCle(const json::ChampForme& c, const Sens& sens,
                                   const std::vector<Documentation::SousTable>& sousTables,
                                   bool& obligatoire) {
  nlohmann::ordered_json p = nlohmann::ordered_json::object();
  const Documentation::Sens* s = sensDeCle(sens, c.cle);
  if (s != nullptr) {
    p["description"] = s->texte;
  }
  // Meanings of the fields inside a list of records, taken from the sub-table documented for this
  // key. It stays empty for other keys, whose nested fields then carry neither description nor
  // requirement.
  Sens sousSens;
  for (const Documentation::SousTable& t : sousTables) {
    if (t.champ == c.cle) {
      sousSens = t.sens;
    }
  }
  // Merged after the description, so that the description stays first in the output.
  p.update(schema(c.forme, sousSens));
  obligatoire = false;
  // Without a meaning nothing is known of the checks: the key stays optional and nullable.
  if (s == nullptr) {
    return p;
  }
  const Exigence e = exigence(*s, c.forme);
  obligatoire = e.obligatoire;
  if (!e.obligatoire) {
    return p;
  }
  p["type"] = p["type"][0]; // a required key is not null
  // A required text must not be empty, unless a list of accepted values already says more
  // precisely what is allowed.
  if (c.forme.sorte == Sorte::texte && s->valeurs.empty()) {
    p["minLength"] = 1;
  }
  if (!s->valeurs.empty()) {
    p["enum"] = s->valeurs;
  }
  if (e.auMoinsUn) {
    p["minItems"] = 1;
  }
  // For an integer this stands beside the `minimum` of its type. Both apply, so with a minimum of
  // -2147483648 the smallest accepted value is still 1.
  if (e.positif) {
    p["exclusiveMinimum"] = 0;
  }
  return p;
}

// The schema of what the program reads. Each type also allows null, because a null counts as an
// absent key; `schemaDeCle` narrows this for required keys. `sens` and `sousTables` describe the
// fields of a record and are unused for scalar types.
nlohmann::ordered_json schema(const Forme& forme, const Sens& sens,
                              const std::vector<Documentation::SousTable>& sousTables) {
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
    // The meanings pass through the list to its element, which is how those of a sub-table reach
    // the fields of its records. `sousTables` is not passed on, so documentation stops at one
    // level of nesting.
    return {{"type", {"array", "null"}}, {"items", schema(forme.element.front(), sens)}};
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
  std::vector<std::string> requises;
  for (const json::ChampForme& c : forme.champs) {
    bool obligatoire = false;
    // The call fills `obligatoire` as well as returning the schema, because in JSON Schema a
    // requirement is listed on the enclosing object and not on the key.
    proprietes[c.cle] = schemaDeCle(c, sens, sousTables, obligatoire);
    if (obligatoire) {
      requises.push_back(c.cle);
    }
  }
  ordered_json objet = {{"type", {"object", "null"}}, {"properties", proprietes}};
  if (!requises.empty()) {
    objet["required"] = requises;
  }
  // Stricter than the program, which ignores unknown keys: here a misspelt key is reported.
  objet["additionalProperties"] = false;
  return objet;
}

// The schema of what the program writes: exact types, every key it always writes required.
nlohmann::ordered_json schemaEcrit(const Forme& forme) {
  using nlohmann::ordered_json;
  // Unlike `schema`, no null and no integer bounds: this describes output, where a typed field
  // always holds a value of its type. Only a free field may be null.
  switch (forme.sorte) {
  case Sorte::booleen:
    return {{"type", "boolean"}};
  case Sorte::texte:
    return {{"type", "string"}};
  case Sorte::entier:
    return {{"type", "integer"}};
  case Sorte::nombre:
    return {{"type", "number"}};
  case Sorte::libre:
    return {{"type", {"string", "number", "boolean", "null"}}};
  case Sorte::liste:
    return {{"type", "array"}, {"items", schemaEcrit(forme.element.front())}};
  case Sorte::table:
    return {{"type", "object"}, {"additionalProperties", schemaEcrit(forme.element.front())}};
  case Sorte::enregistrement:
    break;
  }
  ordered_json proprietes = ordered_json::object();
  std::vector<std::string> requises;
  for (const json::ChampForme& c : forme.champs) {
    proprietes[c.cle] = schemaEcrit(c.forme);
    // A field declared omitted when empty can be missing from the output, so requiring it would
    // reject valid responses.
    if (!c.omis) {
      requises.push_back(c.cle);
    }
  }
  return {{"type", "object"},
          {"properties", proprietes},
          {"required", requises},
          {"additionalProperties", false}};
}

// The common opening of the shared schemas. Callers merge the rest into it with `update`, which
// keeps these three keys first.
nlohmann::ordered_json entete(std::string_view titre, std::string_view description) {
  return {{"$schema", "https://json-schema.org/draft/2020-12/schema"},
          {"title", titre},
          {"description", description}};
}

// The schemas of the envelope, of a response and of a worker's line, by their file names.
std::optional<nlohmann::ordered_json> schemaCommun(std::string_view nom) {
  using nlohmann::ordered_json;
  if (nom == "requete") {
    std::vector<std::string_view> noms;
    // The accepted names come from the method table, so a new method enters the envelope schema
    // without an edit here.
    for (const Entree& e : methodes()) {
      noms.push_back(e.nom);
    }
    ordered_json racine = entete(
        "demande", "Un fichier de demande : la méthode et son data, que le schéma "
                   "<methode>.schema.json décrit. Une clé inconnue de l'enveloppe est ignorée.");
    racine.update(
        {{"type", "object"},
         {"properties",
          {{"methode", {{"description", "le nom de la méthode, octet par octet"}, {"enum", noms}}},
           {"cle",
            {{"description", "clé d'idempotence facultative, choisie par le programme "
                             "d'alimentation : une demande de même clé déjà écrite n'est pas "
                             "réécrite ; un texte de 1 à 200 octets en UTF-8 (le schéma compte des "
                             "caractères), null vaut une clé absente"},
             {"type", {"string", "null"}},
             {"minLength", 1},
             {"maxLength", 200}}},
           {"data", {{"description", "les données de la méthode"}, {"type", "object"}}}}},
         {"required", {"methode", "data"}}});
    return racine;
  }
  if (nom == "reponse") {
    ordered_json racine =
        entete("réponse", "La réponse d'une demande, sur une ligne (docs/METHODES.md).");
    // Built from the same field description that serves for writing the response, so a field added
    // to `model::Reponse` appears here by itself. The state schema below works alike.
    racine.update(schemaEcrit(json::formeDe<model::Reponse>()));
    return racine;
  }
  if (nom == "etat") {
    ordered_json racine = entete(
        "état de la file",
        "La sortie de « vandrake --etat --json » : par société, les demandes en attente, les "
        "réclamations, les demandes interrompues non vérifiées, les échecs des dernières 24 h par "
        "code et le volume des archives et des journaux ; statut 0 rien à signaler, 1 à "
        "regarder, 2 à voir maintenant (docs/DEPLOIEMENT.md).");
    racine.update(schemaEcrit(json::formeDe<EtatFile>()));
    return racine;
  }
  if (nom == "travailleur") {
    ordered_json racine = entete(
        "ligne du travailleur",
        "Une ligne de réponse du travailleur, après la marque « @@VANDRAKE@@ » et un blanc : "
        "d'abord l'annonce qu'il est prêt, puis une réponse par demande.");
    // The list of two objects becomes a JSON array; a line must match exactly one of them, the
    // ready announcement or a response.
    racine["oneOf"] = {schemaEcrit(json::formeDe<model::Pret>()),
                       schemaEcrit(json::formeDe<model::Reponse>())};
    return racine;
  }
  // Not an error: `schemaMethode` then looks the name up among the methods.
  return std::nullopt;
}

} // namespace

// Assembles the page in table order. The first fault met in a section is returned in place of the
// text, so there is never a partial page.
Resultat<std::string> referenceMethodes() {
  std::string sortie(introduction);
  sortie += fmt::format("\n{}\n{}\n", tableDesCodes(codesCommuns()), apresCommuns);
  sortie += fmt::format("\nErreurs du travailleur (`--worker`), pour une ligne qui ne nomme pas "
                        "de demande :\n\n{}",
                        tableDesCodes(codesDuTravailleur()));
  const auto& table = methodes();
  for (std::size_t i = 0; i < table.size();) {
    std::vector<const Entree*> rangees{&table[i]};
    // Compares the addresses of the texts, not their contents: rows are grouped only when they are
    // neighbours and share the same `objet` text in memory. If rows 0 and 1 share it and row 2
    // does not, `rangees` holds 0 and 1 and `i` stops at 2. The increment in the condition also
    // moves past a row that stands alone, so the loop always advances.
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

// Cannot return a fault: the code tables are copied as they are, without the checks that the page
// makes on keys and examples.
std::string catalogueCodes() {
  nlohmann::ordered_json methodesJson = nlohmann::ordered_json::object();
  for (const Entree& e : methodes()) {
    std::vector<std::string> apres = codesApresEcriture(e.doc.codes);
    // The Sage phrase is prose for the page, not a code. It is taken out of the list, and the
    // number of elements erased tells whether it was there; a flag of its own then replaces it in
    // the JSON.
    const bool deSage = std::erase(apres, std::string(codesDeSage)) > 0;
    nlohmann::ordered_json methode = {{"codes", casEnJson(e.doc.codes)}, {"apresEcriture", apres}};
    if (deSage) {
      methode["codesDeSageApresEcriture"] = true;
    }
    methodesJson[std::string(e.nom)] = std::move(methode);
  }
  nlohmann::ordered_json catalogue = {
      {"description",
       "Codes d'erreur de Vandrake : ceux de toute demande (communs), ceux du travailleur et ceux "
       "de chaque méthode. cas : quand le code est répondu (Markdown) ; ecrit : SAGE peut déjà "
       "tenir une partie du travail (renvoyer la demande la doublerait) ; codesDeSage : aussi les "
       "codes numériques de la liste d'erreurs d'un traitement Sage ; apresEcriture : les codes "
       "qui "
       "peuvent venir après une écriture (codesDeSageApresEcriture : ceux de Sage aussi) ; <n> : "
       "un "
       "nombre. Produit "
       "par vandrake --codes."},
      {"communs", casEnJson(codesCommuns())},
      {"travailleur", casEnJson(codesDuTravailleur())},
      {"methodes", methodesJson}};
  return catalogue.dump(2) + "\n";
}

// Common names are tried first, so a method called "requete", "reponse", "etat" or "travailleur"
// could not have its schema shown. A name that is neither common nor in the table gives a fault.
Resultat<std::string> schemaMethode(std::string_view nom) {
  if (std::optional<nlohmann::ordered_json> commun = schemaCommun(nom)) {
    return commun->dump(2) + "\n";
  }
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
  nlohmann::ordered_json data = schema(e->forme, sensDe(*e), e->doc.sousTables);
  // `schema` lets a record be null, which suits a nested key; at the top level the type is
  // replaced so that the document must be an object.
  data["type"] = "object";
  racine.update(data);
  return racine.dump(2) + "\n";
}

} // namespace vandrake::app
