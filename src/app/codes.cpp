/*
 * Holds the error codes common to requests and those of the worker, and decides whether a row of
 * such a table covers an answered code. A row is tried through each of its declared codes: a plain
 * one must be equal, a pattern must have digits in its hole. A row marked deSage takes bare
 * numbers as well. The tables are constant data built on first use, and the matching keeps no
 * state.
 */
#include "app/codes.h"

#include <algorithm>

namespace vandrake::app {
namespace {

// An empty text is refused explicitly because all_of is true on an empty range; without that test
// a lone "-" would pass as a number in estCodeDeSage.
bool chiffres(std::string_view texte) {
  return !texte.empty() &&
         std::all_of(texte.begin(), texte.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A declared code against an answered one: "<n>" in the declared code stands for a number.
bool correspond(std::string_view declare, std::string_view code) {
  // Only the first "<n>" is a hole: what follows it, even another "<n>", is compared literally.
  const std::size_t trou = declare.find("<n>");
  if (trou == std::string_view::npos) {
    return declare == code;
  }
  const std::string_view avant = declare.substr(0, trou);
  const std::string_view apres = declare.substr(trou + 3);
  // The strict size test comes first: it leaves at least one byte for the number and keeps the
  // subtraction below from wrapping. With "A<n>B", the code "A12B" has 4 bytes against 2 and
  // leaves "12", which matches; "AB" has 2 against 2 and is refused.
  return code.size() > avant.size() + apres.size() && code.starts_with(avant) &&
         code.ends_with(apres) &&
         chiffres(code.substr(avant.size(), code.size() - avant.size() - apres.size()));
}

// A code of a Sage process's own list of errors: a number.
bool estCodeDeSage(std::string_view code) {
  // One leading minus is dropped, so "-12" and "12" both pass while "--12" and "-" do not.
  if (code.starts_with('-')) {
    code.remove_prefix(1);
  }
  return chiffres(code);
}

} // namespace

// A deSage row accepts a number without looking at its codes. In the other cases the list alone
// decides, so an empty list covers nothing.
bool couvre(const CasErreur& cas, std::string_view code) {
  return (cas.deSage && estCodeDeSage(code)) ||
         std::any_of(cas.codes.begin(), cas.codes.end(),
                     [&](std::string_view d) { return correspond(d, code); });
}

const std::vector<CasErreur>& codesCommuns() {
  // Built once, on the first call, and returned by reference; the string views point to literals,
  // which last as long as the process. Values in a row follow the order of CasErreur's fields: a
  // row that leaves out the third keeps ecrit false, and deSage is false throughout.
  static const std::vector<CasErreur> table = {
      {{"FICHIER_INTROUVABLE"},
       "le fichier de demande est absent ou illisible, ou le chemin ne nomme pas un fichier "
       "ordinaire (dossier, tube, périphérique) : un fichier illisible (droits) est journalisé et "
       "déplacé dans archives_erreurs ; un chemin absent laisse un journal qui ne tient que sa "
       "ligne de résultat, dans logs_erreurs à côté de l'exécutable (rien pour un fichier qu'un "
       "balayage a listé et qu'un autre processus a pris depuis) ; sinon rien n'est déplacé ni "
       "journalisé"},
      {{"FICHIER_REFUSE"},
       "le chemin nomme un fichier de la société (fichier `.mae`/`.gcm`, nom réservé du dossier "
       "`om` comme `spc.json`, fichier d'un dossier `chat`, clé de protection des identifiants "
       "sous Linux, sous tout nom) : rien n'est déplacé ni journalisé ; "
       "ou la demande dépasse 64 Mio (67108864 octets) : elle est refusée sans être lue et "
       "archivée en échec"},
      {{"JSON_INVALIDE"},
       "son contenu n'est pas un objet JSON (une marque d'ordre d'octets en "
       "tête le rend invalide)"},
      {{"CLE_INVALIDE"},
       "`cle` n'est pas un texte de 1 à 200 octets (texte vide, trop long, nombre, booléen, liste, "
       "objet) ; la demande est archivée en échec, aucune clé n'est gardée"},
      {{"CONNEXION_INCONNUE"},
       "pas d'identifiants (`chat/secrets.dat`), pas de fichier société "
       "ni de `spc.json` utilisable"},
      {{"CONNEXION_SAGE"}, "la connexion Sage ne peut pas être ouverte"},
      {{"METHODE_INCONNUE"}, "le nom de méthode n'est pas dans cette page"},
      {{"DATA_INVALIDE"},
       "`data` ne se décode pas dans l'enregistrement de la méthode (un nombre hors de la portée "
       "d'un double dans un champ lu compris ; sous une clé inconnue il est ignoré, et un nombre "
       "plus petit que le plus petit double se lit 0)"},
      {{"MEMOIRE_INSUFFISANTE", "ERREUR_INTERNE"},
       "le traitement de la demande a été interrompu (mémoire épuisée, autre échec imprévu) : la "
       "demande est archivée en échec et la suivante est traitée ; l'interruption a pu venir "
       "après une écriture",
       dejaEcrit},
      {{"DEMANDE_EN_COURS"},
       "la demande est traitée par un autre processus Vandrake vivant (sa marque est "
       "verrouillée) : elle n'est ni lue, ni journalisée, ni déplacée ; le balayage ne la liste "
       "pas. De même quand une autre demande de même `cle` est en cours d'écriture par un "
       "processus vivant : la demande reste dans `om`, où un passage suivant lui répond la "
       "réponse gardée"},
      {{"CLE_DEJA_UTILISEE"},
       "« la clé \"…\" a déjà servi le … pour une autre demande » : la clé est gardée pour une "
       "demande d'autre `methode` ou d'autre `data` ; rien n'est écrit, la demande est archivée "
       "en échec"},
      {{"DEMANDE_INTERROMPUE"},
       "« le traitement précédent de cette demande a été interrompu après le début de l'écriture "
       "dans SAGE : vérifiez dans SAGE avant de la déposer à nouveau » : SAGE n'est pas rappelé, "
       "la demande est journalisée et archivée en échec, sa marque retirée",
       dejaEcrit},
      {{"RESERVATION_IMPOSSIBLE"},
       "la marque de la demande ne peut pas être créée ou lue (dossier `om` en lecture seule…) : "
       "rien n'est écrit dans SAGE, la demande est archivée en échec"},
  };
  return table;
}

const std::vector<CasErreur>& codesDuTravailleur() {
  // Separate from the common table: code that needs both sets has to read both functions.
  static const std::vector<CasErreur> table = {
      {{"DEMANDE_INVALIDE"},
       "la ligne n'est pas `{\"fichier\":\"<chemin>\"}` (la raison du décodeur suit), ou elle "
       "dépasse 1 Mio : rien n'est lu ni écrit, le travailleur continue"},
      {{"SERIALISATION"}, "la réponse ne peut pas être écrite en JSON"},
  };
  return table;
}

} // namespace vandrake::app
