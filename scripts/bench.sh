#!/usr/bin/env bash
# Banc de mesure : Vandrake (construction Release) et le plancher de bench/plancher.c, par paires
# dans une même passe. Voir --aide.
set -euo pipefail
# Characters, not bytes, counted when padding the columns.
export LC_ALL=C.UTF-8

aide() {
  cat <<'EOF'
usage :
  scripts/bench.sh             toutes les mesures (une dizaine de minutes)
  scripts/bench.sh --court     quelques demandes par cas, sans Wine : vérifie que le banc tourne,
                               sans rien affirmer sur les temps (CI)
  scripts/bench.sh --poser <dossier> <demandes> <enregistrements> <reussite 0|1|2> <latence ms>
                               pose seulement un arbre (pour profiler une mesure à la main)
  scripts/bench.sh --aide      cette aide

Chaque cas est mesuré par paires : à chaque répétition, Vandrake et le plancher tournent l'un
après l'autre (l'ordre alterne d'une répétition à l'autre), chacun sur un arbre neuf ; le banc
affiche la médiane des rapports des paires (Vandrake / plancher) et leur étendue, de sorte qu'une
machine chargée déplace les deux côtés ensemble. Tous les arbres d'un cas sont posés avant sa
première mesure, écrits sur le disque (sync), puis le banc attend BENCH_ATTENTE secondes : ni la
suppression des arbres du cas précédent ni l'écriture des nouveaux ne tombent dans une mesure.
Après chaque passe, le banc vérifie que chaque demande a été traitée des deux côtés et, dans un
cas réussi, archivée en succès (archives/ de Vandrake, archives/ et journal du plancher).

Le plancher de référence est le plancher simple : ni marque (réclamation) ni attente du disque ;
les lignes « plancher marqué » lui font aussi réclamer chaque demande (plancher … 1), les lignes
« synchronisé » font attendre le disque à chaque enregistrement des deux côtés (option
« synchroniser » du simulateur, fdatasync du plancher). Les lignes suivies d'un objectif
l'affichent sans le juger.

Wine : balayage de 500 demandes réussies par vandrake.exe sous Wine et par la construction
Linux, dans la même passe ; le coût par demande de chacun est celui du balayage de 500 moins
celui d'un balayage sans demande de la même société (démarrage de Wine et du programme retiré).

Allocations (avec BENCH_DETAIL=1) : les appels à malloc, calloc, realloc et aux allocations
alignées (operator new y passe) du travailleur, comptés par bench/allocations.c chargé par
LD_PRELOAD, sur 1 000 demandes réussies, société de 10 000, moins ceux de 100 demandes de la même
société, divisés par 900 : le démarrage et la lecture de la société sont retirés. Le compte ne
dépend pas de la charge de la machine ; une seule passe par taille (en mode court, ses tailles :
20 et 2 demandes, société de 50). Construction Linux seulement, sans ASan (qui tient ses
allocations lui-même : la ligne est alors omise).

Mémoire : la pointe (taille résidente, /usr/bin/time) d'un balayage de BENCH_MEMOIRE demandes
(mises à jour réussies : la société garde sa taille) sur celle d'un balayage de 1 000, par paires
(trois au plus), le programme lancé à des adresses fixes (setarch -R) ; puis celle de la
vérification d'une grosse demande rapportée à sa taille.

Variables :
  BENCH_REPETITIONS=N   paires par cas (5 par défaut, 1 en mode court)
  BENCH_ATTENTE=S       secondes d'attente après la pose des arbres d'un cas (5 ; 0 en court)
  BENCH_DETAIL=1        ajoute les µs par demande de chaque côté et la pointe de mémoire
  BENCH_MEMOIRE=N       demandes du grand balayage de la ligne de mémoire (100000)
  BENCH_CONSTRUCTION=D  construction Linux déjà faite à mesurer (sinon linux-release, construite)
  BENCH_WINDOWS=D       construction Windows déjà faite (sinon le préréglage windows, construit)
  BENCH_WINE=0          sans la ligne Wine
EOF
}

racine=$(cd "$(dirname "$0")/.." && pwd)
court=0
case "${1:-}" in
  --aide | --help)
    aide
    exit 0
    ;;
  --court) court=1 ;;
  --poser | "") ;;
  *)
    echo "bench.sh: option inconnue : $1" >&2
    aide >&2
    exit 2
    ;;
esac

construction="${BENCH_CONSTRUCTION:-$racine/build/linux-release}"
if [ -z "${BENCH_CONSTRUCTION:-}" ]; then
  cmake --preset linux-release >/dev/null
  cmake --build --preset linux-release --target vandrake vandrake-secrets >/dev/null
fi
binaire="$construction/src/app/vandrake"
# A program laid out at the same addresses at every launch, where the system allows it.
adressesFixes=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  adressesFixes=(setarch "$(uname -m)" -R)
fi
secrets="$construction/src/secrets/vandrake-secrets"
travail=$(mktemp -d "${TMPDIR:-/tmp}/vandrake-bench.XXXXXX")
trap 'rm -rf "$travail"' EXIT
plancher="$travail/plancher"
cc -O2 -o "$plancher" "$racine/bench/plancher.c"
compteur="$travail/allocations.so"
cc -O2 -shared -fPIC -o "$compteur" "$racine/bench/allocations.c"

# poser <dossier> <demandes> <enregistrements> <reussite 0|1|2> <latence ms> [synchroniser 0|1]
# Un programme copié, une société S de <enregistrements> collaborateurs, ses identifiants et
# <demandes> demandes de création de collaborateur (incomplètes quand reussite vaut 0 ; mises à
# jour des collaborateurs existants, à tour de rôle, quand elle vaut 2, les collaborateurs posés
# portant alors tous les champs que le simulateur enregistre).
poser() {
  local d=$1
  rm -rf "$d"
  mkdir -p "$d/dossiers/S/om" "$d/dossiers/S/chat"
  cp "$binaire" "$d/vandrake"
  python3 - "$d/dossiers/S/om" "$2" "$3" "$4" "$5" "${6:-0}" <<'EOF'
import json, os, sys, time
om, demandes, enregistrements, reussite, latence, synchroniser = sys.argv[1], *map(int, sys.argv[2:])
# Records to update carry every field the stand-in stores for a collaborator: an update changes
# their values, not the shape of the company.
complet = {"Fonction": "", "Service": "", "Vendeur": False, "Acheteur": False} if reussite == 2 else {}
societe = {
    "nom": "S",
    "utilisateurs": [{"nom": "Admin", "motDePasse": "banc"}],
    "compta": {"collaborateurs": [
        {"Matricule": f"E{i:06d}", "Nom": f"Existant{i}", "Prenom": "A",
         "CO_Identite": f"Existant{i}\x1fA"} | complet for i in range(enregistrements)]},
    "gescom": {},
    "options": {"latenceOuverture": latence, "synchroniser": synchroniser == 1},
}
chemin = os.path.join(om, "S.mae")
with open(chemin, "w", encoding="utf-8") as f:
    json.dump(societe, f, indent=2, ensure_ascii=False)
passe = time.time() - 60  # a company file laid well before its first opening
os.utime(chemin, (passe, passe))
for i in range(demandes):
    k = i % max(enregistrements, 1)
    data = [{"matricule": "", "nom": f"Incomplet{i}", "prenom": ""},
            {"matricule": f"M{i:06d}", "nom": f"Nouveau{i}", "prenom": "B", "fonction": "Banc"},
            {"matricule": f"E{k:06d}", "nom": f"Existant{k}", "prenom": "A",
             "fonction": f"Banc {i}"}][reussite]
    with open(os.path.join(om, f"r{i:06d}.json"), "w", encoding="utf-8") as f:
        json.dump({"methode": "compta.collaborateur.create", "data": data}, f)
EOF
  printf '{"login":"Admin","motDePasse":"banc"}' |
    XDG_CONFIG_HOME="$d/configuration" "$secrets" "$d/dossiers/S/chat/secrets.dat" >/dev/null 2>&1
  lister "$d"
}

# lister <dossier> : la liste des demandes en attente de l'arbre, pour le travailleur et le
# plancher.
lister() {
  find "$1/dossiers/S/om" -maxdepth 1 -name 'r*.json' | sort >"$1/liste"
}

# copier <modèle> <dossier> : un arbre neuf, copie d'un arbre posé ; son programme est un second
# lien du même fichier (rien n'y écrit).
copier() {
  mkdir "$2"
  cp -a "$1/dossiers" "$1/configuration" "$2/"
  ln "$1/vandrake" "$2/vandrake"
  lister "$2"
}

# poserGrosse <dossier> <lignes> : un programme copié, une société S qui connaît un client et un
# article, et une seule demande de document de <lignes> lignes (r.json), vérifiée sans écriture.
poserGrosse() {
  local d=$1
  rm -rf "$d"
  mkdir -p "$d/dossiers/S/om" "$d/dossiers/S/chat"
  cp "$binaire" "$d/vandrake"
  python3 - "$d/dossiers/S/om" "$2" <<'EOF'
import json, os, sys
om, lignes = sys.argv[1], int(sys.argv[2])
societe = {
    "nom": "S",
    "utilisateurs": [{"nom": "Admin", "motDePasse": "banc"}],
    "compta": {"comptesG": [{"CG_Num": "411000", "CG_Intitule": "Clients"}],
               "clients": [{"CT_Num": "C1", "CT_Intitule": "Client", "CG_NumPrinc": "411000"}]},
    "gescom": {"familles": [{"FA_CodeFamille": "F", "FA_Intitule": "Famille"}],
               "articles": [{"AR_Ref": "ART01", "AR_Design": "Article", "FA_CodeFamille": "F"}]},
}
with open(os.path.join(om, "S.mae"), "w", encoding="utf-8") as f:
    json.dump(societe, f)
data = {"typeDocument": 10, "reference": "GROSSE", "codeTiers": "C1", "date": "2026-03-02",
        "lignes": [{"article": "ART01", "quantite": i % 7 + 1, "prixVente": 10.5 + i % 100}
                   for i in range(lignes)]}
with open(os.path.join(om, "r.json"), "w", encoding="utf-8") as f:
    json.dump({"methode": "gescom.document.create", "data": data}, f, separators=(",", ":"))
EOF
  printf '{"login":"Admin","motDePasse":"banc"}' |
    XDG_CONFIG_HOME="$d/configuration" "$secrets" "$d/dossiers/S/chat/secrets.dat" >/dev/null 2>&1
}

if [ "${1:-}" = "--poser" ]; then
  shift
  poser "$@"
  trap - EXIT
  rm -rf "$travail"
  exit 0
fi

maintenant() { date +%s%N; }

# executer <dossier> <mode> [reussite] [synchroniser] [marque] : lance le mode ; la durée en ns
# sur la sortie.
executer() {
  local d=$1 mode=$2 debut fin
  debut=$(maintenant)
  case $mode in
    balayage)
      (cd "$d" && XDG_CONFIG_HOME="$d/configuration" /usr/bin/time -f '%M' -o "$d/memoire" \
        ./vandrake >/dev/null) || true ;;
    pointe) # the scan at fixed addresses (see memoireBalayage)
      (cd "$d" && XDG_CONFIG_HOME="$d/configuration" /usr/bin/time -f '%M' -o "$d/memoire" \
        "${adressesFixes[@]}" ./vandrake >/dev/null) || true ;;
    travailleur)
      sed 's/.*/{"fichier":"&"}/' "$d/liste" |
        XDG_CONFIG_HOME="$d/configuration" /usr/bin/time -f '%M' -o "$d/memoire" \
          "$d/vandrake" --worker >/dev/null ;;
    unfichier)
      while read -r f; do
        XDG_CONFIG_HOME="$d/configuration" "$d/vandrake" "$f" >/dev/null || true
      done <"$d/liste" ;;
    plancher) # under /usr/bin/time too, as Vandrake is
      /usr/bin/time -f '%M' -o "$d/memoire" \
        "$plancher" "$d/dossiers/S/om/S.mae" "$d/liste" "$3" "$4" "$5" >/dev/null ;;
  esac
  fin=$(maintenant)
  echo $((fin - debut))
}

# compter <dossier> : les fichiers de demande d'un dossier (0 quand il n'existe pas).
compter() {
  find "$1" -maxdepth 1 -name 'r*.json' 2>/dev/null | wc -l
}

# verifier <dossier> <qui> <demandes> <reussite> : rien en attente, et chaque demande archivée
# là où elle doit l'être ; pour le plancher d'un cas réussi, un enregistrement par demande.
verifier() {
  local d=$1 qui=$2 n=$3 ok=$4 om="$1/dossiers/S/om" attendu=archives trouvees
  [ "$qui" = vandrake ] && [ "$ok" -eq 0 ] && attendu=archives_erreurs
  trouvees=$(compter "$om/$attendu")
  if [ "$(compter "$om")" -ne 0 ] || [ "$trouvees" -ne "$n" ]; then
    echo "banc ($qui): $(compter "$om") demandes en attente, $trouvees sur $n dans $attendu ($d)" >&2
    exit 1
  fi
  if [ "$qui" = plancher ] && [ "$ok" -ne 0 ] &&
    [ "$(wc -l <"$om/S.mae.plancher")" -ne "$n" ]; then
    echo "banc (plancher): $(wc -l <"$om/S.mae.plancher") enregistrements sur $n ($d)" >&2
    exit 1
  fi
}

# colonne <texte> : le texte complété à 62 caractères.
colonne() {
  printf '%s%*s' "$1" $((62 - ${#1})) ''
}

# statistiques <valeurs…> : « médiane minimum maximum ».
statistiques() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
          printf "%.2f %.2f %.2f\n", m, v[1], v[NR] }'
}

# attendre : les arbres d'un cas sur le disque, puis le délai de réutilisation du système de
# fichiers (blocs et inodes libérés par la suppression du cas précédent).
attendre() {
  sync
  sleep "$attente"
}

declare -A medianes parDemande memoires
cas=0
# mesurer <nom> <mode> <demandes> <enregistrements> <reussite> <latence> <synchroniser> <marque>
#   [objectif] : <repetitions> paires Vandrake / plancher sur des arbres neufs posés d'avance ;
# garde la médiane des rapports dans medianes[<nom>] et le temps médian de Vandrake par demande
# dans parDemande[<nom>].
mesurer() {
  local nom=$1 mode=$2 n=$3 r=$4 ok=$5 latence=$6 sync=$7 marque=$8 objectif=${9:-}
  local i v p tv tp modele="$travail/modele"
  local -a rapports=() tempsV=() tempsP=()
  cas=$((cas + 1))
  rm -rf "$travail"/c*
  poser "$modele" "$n" "$r" "$ok" "$latence" "$sync"
  for ((i = 0; i < repetitions; i++)); do
    copier "$modele" "$travail/c$cas-$i-v"
    copier "$modele" "$travail/c$cas-$i-p"
  done
  rm -rf "$modele"
  attendre
  for ((i = 0; i < repetitions; i++)); do
    v="$travail/c$cas-$i-v" p="$travail/c$cas-$i-p"
    if ((i % 2 == 0)); then
      tv=$(executer "$v" "$mode")
      tp=$(executer "$p" plancher "$((ok != 0))" "$sync" "$marque")
    else
      tp=$(executer "$p" plancher "$((ok != 0))" "$sync" "$marque")
      tv=$(executer "$v" "$mode")
    fi
    verifier "$v" vandrake "$n" "$ok"
    verifier "$p" plancher "$n" "$ok"
    rapports+=("$(awk -v a="$tv" -v b="$tp" 'BEGIN { printf "%.4f", a / b }')")
    tempsV+=("$tv") tempsP+=("$tp")
    [ -f "$v/memoire" ] && memoires[$nom]=$(cat "$v/memoire")
  done
  local stats mediane minimum maximum
  stats=$(statistiques "${rapports[@]}")
  read -r mediane minimum maximum <<<"$stats"
  medianes[$nom]=$mediane
  parDemande[$nom]=$(statistiques "${tempsV[@]}" | awk -v n="$n" '{ printf "%.0f", $1 / n }')
  printf '%s %5s × le plancher (%s à %s)' "$(colonne "$nom")" "$mediane" "$minimum" "$maximum"
  [ -n "$objectif" ] && printf '   objectif ≤ %s' "$objectif"
  if [ -n "${BENCH_DETAIL:-}" ]; then
    printf '   [%d µs / demande, plancher %d µs' $((${parDemande[$nom]} / 1000)) \
      "$(statistiques "${tempsP[@]}" | awk -v n="$n" '{ printf "%.0f", $1 / n / 1000 }')"
    [ -n "${memoires[$nom]:-}" ] && printf ', pointe %d Kio' "${memoires[$nom]}"
    printf ']'
  fi
  echo
}

# rapport <nom a> <nom b> : coût médian par demande de a sur celui de b.
rapport() {
  awk -v a="${parDemande[$1]}" -v b="${parDemande[$2]}" 'BEGIN { printf "%.2f", a / b }'
}

# memoireBalayage <petit> <grand> : la pointe de mémoire (taille résidente) d'un balayage de
# <grand> mises à jour réussies sur celle d'un balayage de <petit>, société de $peu, par paires
# (médiane des rapports et leur étendue, médianes des pointes), l'ordre alternant d'une paire à
# l'autre. Les pages du programme comptent pour plus des trois quarts de la pointe : le programme
# est lancé à des adresses fixes, dont la place tirée au hasard déplaçait la pointe de quelque
# 300 Kio d'un lancement à l'autre.
memoireBalayage() {
  local i n d rapports=() petites=() grandes=()
  local paires=$((repetitions < 3 ? repetitions : 3))
  rm -rf "$travail"/m*
  for n in "$1" "$2"; do
    poser "$travail/modele-$n" "$n" "$peu" 2 0
  done
  # One program file for both: how its copy lies in the page cache moves the peak too.
  ln -f "$travail/modele-$1/vandrake" "$travail/modele-$2/vandrake"
  for n in "$1" "$2"; do
    for ((i = 0; i < paires; i++)); do
      copier "$travail/modele-$n" "$travail/m$n-$i"
    done
  done
  rm -rf "$travail"/modele-*
  attendre
  for ((i = 0; i < paires; i++)); do
    for n in $( ((i % 2 == 0)) && echo "$1 $2" || echo "$2 $1"); do
      d="$travail/m$n-$i"
      executer "$d" pointe >/dev/null
      verifier "$d" vandrake "$n" 2
      if [ "$n" = "$1" ]; then
        petites+=("$(cat "$d/memoire")")
      else
        grandes+=("$(cat "$d/memoire")")
      fi
      rm -rf "$d"
    done
    rapports+=("$(awk -v a="${grandes[i]}" -v b="${petites[i]}" 'BEGIN { printf "%.4f", a / b }')")
  done
  local mediane minimum maximum
  read -r mediane minimum maximum <<<"$(statistiques "${rapports[@]}")"
  printf '%s %s (%s à %s)   (%s Kio, %s Kio)\n' \
    "$(colonne "mémoire de pointe du balayage, $2 / $1 mises à jour")" "$mediane" "$minimum" \
    "$maximum" "$(statistiques "${grandes[@]}" | awk '{ printf "%d", $1 }')" \
    "$(statistiques "${petites[@]}" | awk '{ printf "%d", $1 }')"
}

# allocations <petit> <grand> : les allocations par demande du travailleur, demandes réussies,
# société de $beaucoup : celles de <grand> demandes moins celles de <petit>, sur la différence.
allocations() {
  local n d comptes=()
  for n in "$1" "$2"; do
    d="$travail/allocations-$n"
    poser "$d" "$n" "$beaucoup" 1 0
    if ! sed 's/.*/{"fichier":"&"}/' "$d/liste" |
      BENCH_ALLOCATIONS="$d/allocations" LD_PRELOAD="$compteur" \
        XDG_CONFIG_HOME="$d/configuration" "$d/vandrake" --worker >/dev/null 2>&1; then
      echo "allocations par demande : le travailleur ne tourne pas avec le compteur, ligne omise"
      rm -rf "$d"
      return
    fi
    verifier "$d" vandrake "$n" 1
    comptes+=("$(cat "$d/allocations")")
    rm -rf "$d"
  done
  printf '%s %s   (%d et %d en tout)\n' \
    "$(colonne "allocations par demande (travailleur $2, société de $beaucoup)")" \
    "$(awk -v a="${comptes[1]}" -v b="${comptes[0]}" -v n=$(($2 - $1)) \
      'BEGIN { printf "%.1f", (a - b) / n }')" "${comptes[1]}" "${comptes[0]}"
}

# memoireGrosse <lignes> : la pointe de mémoire de la vérification de cette demande, rapportée à
# sa taille ; le simulateur n'y écrit rien, sa société reste de deux enregistrements.
memoireGrosse() {
  local d="$travail/grosse" taille pointe
  poserGrosse "$d" "$1"
  taille=$(stat -c %s "$d/dossiers/S/om/r.json")
  (cd "$d" && XDG_CONFIG_HOME="$d/configuration" /usr/bin/time -f '%M' -o "$d/memoire" \
    ./vandrake --verifier dossiers/S/om/r.json >"$d/reponse.json") || {
    echo "banc: la vérification de la demande de $1 lignes a échoué : $(head -c 300 "$d/reponse.json")" >&2
    exit 1
  }
  pointe=$(($(cat "$d/memoire") * 1024))
  printf '%s %s\n' "$(colonne "pointe de mémoire / taille, demande de $1 lignes ($((taille / 1024)) Kio)")" \
    "$(awk -v a="$pointe" -v b="$taille" 'BEGIN { printf "%.1f", a / b }')"
  rm -rf "$d"
}

# constructionWindows : le dossier de la construction Windows à mesurer (construite au besoin),
# ou rien quand Wine ou MinGW manquent.
constructionWindows() {
  if [ -n "${BENCH_WINDOWS:-}" ]; then
    echo "$BENCH_WINDOWS"
    return
  fi
  command -v wine >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null || return 0
  (cd "$racine" && cmake --preset windows >/dev/null &&
    cmake --build --preset windows --target vandrake vandrake-secrets prefixe-wine >/dev/null) &&
    echo "$racine/build/windows"
}

# balayageSeul <dossier> <commande…> : la durée en ns d'un balayage de l'arbre par la commande,
# lancée dans l'arbre.
balayageSeul() {
  local d=$1 debut fin
  shift
  debut=$(maintenant)
  (cd "$d" && XDG_CONFIG_HOME="$d/configuration" "$@" >/dev/null)
  fin=$(maintenant)
  echo $((fin - debut))
}

# mesurerWine <demandes> : vandrake.exe sous Wine contre la construction Linux, par demande, sur
# un balayage de <demandes> réussies, société de $peu ; le coût par demande de chacun est celui
# du balayage moins celui d'un balayage sans demande.
mesurerWine() {
  local n=$1 windows lanceur i c tl tl0 tw tw0
  local -a rapports=() linux=() wine=()
  windows=$(constructionWindows)
  if [ -z "$windows" ]; then
    echo "Wine : ni Wine ni MinGW-w64, ligne omise"
    return
  fi
  lanceur="$windows/wine-lanceur.sh"
  rm -rf "$travail"/c* "$travail"/w*
  poser "$travail/modele" "$n" "$peu" 1 0
  for ((i = 0; i < repetitions; i++)); do
    for c in l w; do
      copier "$travail/modele" "$travail/w$i-$c"
      copier "$travail/modele" "$travail/w$i-${c}0"
      rm -f "$travail/w$i-${c}0"/dossiers/S/om/r*.json
    done
    rm "$travail/w$i-w/vandrake" "$travail/w$i-w0/vandrake"
    for c in w w0; do
      cp "$windows/src/app/vandrake.exe" "$travail/w$i-$c/"
      printf '{"login":"Admin","motDePasse":"banc"}' |
        "$lanceur" "$windows/src/secrets/vandrake-secrets.exe" \
          "$travail/w$i-$c/dossiers/S/chat/secrets.dat" >/dev/null 2>&1
    done
  done
  rm -rf "$travail/modele"
  attendre
  # The prefix ready and Wine's server kept for the whole measure (it stops 30 s after it): no
  # run pays their start.
  "$lanceur" "$windows/src/app/vandrake.exe" --version >/dev/null
  WINEPREFIX="$windows/wineprefix" wineserver -p 30 2>/dev/null || true
  for ((i = 0; i < repetitions; i++)); do
    tl=$(balayageSeul "$travail/w$i-l" ./vandrake)
    tl0=$(balayageSeul "$travail/w$i-l0" ./vandrake)
    tw=$(balayageSeul "$travail/w$i-w" "$lanceur" ./vandrake.exe)
    tw0=$(balayageSeul "$travail/w$i-w0" "$lanceur" ./vandrake.exe)
    verifier "$travail/w$i-l" vandrake "$n" 1
    verifier "$travail/w$i-w" vandrake "$n" 1
    linux+=("$(((tl - tl0) / n))") wine+=("$(((tw - tw0) / n))")
    rapports+=("$(awk -v a="$((tw - tw0))" -v b="$((tl - tl0))" 'BEGIN { printf "%.4f", a / b }')")
  done
  local mediane minimum maximum
  read -r mediane minimum maximum <<<"$(statistiques "${rapports[@]}")"
  printf '%s %5s × Linux (%s à %s)   objectif ≤ 10' \
    "$(colonne "vandrake.exe sous Wine, par demande, balayage de $n réussies")" "$mediane" \
    "$minimum" "$maximum"
  printf '   [%s ms / demande, Linux %s ms]\n' \
    "$(statistiques "${wine[@]}" | awk '{ printf "%.2f", $1 / 1e6 }')" \
    "$(statistiques "${linux[@]}" | awk '{ printf "%.3f", $1 / 1e6 }')"
  rm -rf "$travail"/w*
}

if [ "$court" -eq 1 ]; then
  petit=20 grand=40 peu=10 beaucoup=50 fichiers=5 latence=50 lignes=5000 wine=0
  repetitions=${BENCH_REPETITIONS:-1} attente=${BENCH_ATTENTE:-0}
  memoirePetit=20 memoireGrand=200
else
  petit=1000 grand=10000 peu=100 beaucoup=10000 fichiers=20 latence=500 lignes=500000
  repetitions=${BENCH_REPETITIONS:-5} attente=${BENCH_ATTENTE:-5} wine=${BENCH_WINE:-1}
  memoirePetit=1000 memoireGrand=${BENCH_MEMOIRE:-100000}
fi

echo "== Banc ($(nproc) cœurs, $(uname -sr), $repetitions paires par cas)"
#       nom                                                     mode        n      société   ok latence sync marque
mesurer "balayage $petit, contrôles en échec" balayage $petit $peu 0 0 0 0
mesurer "balayage $petit réussies, société de $peu" balayage $petit $peu 1 0 0 0
mesurer "balayage $grand réussies, société de $peu" balayage $grand $peu 1 0 0 0
mesurer "balayage $petit réussies, société de $beaucoup" balayage $petit $beaucoup 1 0 0 0 1.7
mesurer "travailleur $petit réussies, société de $peu" travailleur $petit $peu 1 0 0 0
mesurer "travailleur $petit réussies, société de $beaucoup" travailleur $petit $beaucoup 1 0 0 0 1.5
mesurer "travailleur $grand réussies, société de $beaucoup" travailleur $grand $beaucoup 1 0 0 0
mesurer "travailleur $petit mises à jour, société de $beaucoup" travailleur $petit $beaucoup 2 0 0 0
mesurer "travailleur $grand mises à jour, société de $beaucoup" travailleur $grand $beaucoup 2 0 0 0
mesurer "balayage $petit réussies, société de $beaucoup, synchronisé" balayage $petit $beaucoup \
  1 0 1 0
mesurer "travailleur $petit réussies, société de $beaucoup, synchronisé" travailleur $petit \
  $beaucoup 1 0 1 0
mesurer "balayage $petit réussies, société de $peu, plancher marqué" balayage $petit $peu 1 0 0 1
mesurer "balayage $petit réussies, société de $beaucoup, plancher marqué" balayage $petit \
  $beaucoup 1 0 0 1
mesurer "travailleur $petit réussies, société de $beaucoup, plancher marqué" travailleur $petit \
  $beaucoup 1 0 0 1
mesurer "un fichier $fichiers réussies, Open $latence ms" unfichier $fichiers $peu 1 $latence 0 0
mesurer "travailleur $fichiers réussies, Open $latence ms" travailleur $fichiers $peu 1 $latence 0 0
rm -rf "$travail"/c*

if [ "$wine" -eq 1 ]; then
  echo
  echo "== Wine"
  mesurerWine 500
fi

echo
echo "== Rapports"
printf '%s %s\n' "$(colonne "coût par demande, $grand / $petit en attente (balayage)")" \
  "$(rapport "balayage $grand réussies, société de $peu" "balayage $petit réussies, société de $peu")"
printf '%s %s\n' "$(colonne "coût par demande, $grand / $petit en attente (travailleur)")" \
  "$(rapport "travailleur $grand réussies, société de $beaucoup" \
    "travailleur $petit réussies, société de $beaucoup")"
printf '%s %s\n' "$(colonne "coût par demande, société de $beaucoup / $peu (balayage)")" \
  "$(rapport "balayage $petit réussies, société de $beaucoup" "balayage $petit réussies, société de $peu")"
printf '%s %s\n' "$(colonne "coût par demande, société de $beaucoup / $peu (travailleur)")" \
  "$(rapport "travailleur $petit réussies, société de $beaucoup" \
    "travailleur $petit réussies, société de $peu")"
printf '%s %s\n' "$(colonne "un fichier / travailleur, Open $latence ms")" \
  "$(rapport "un fichier $fichiers réussies, Open $latence ms" \
    "travailleur $fichiers réussies, Open $latence ms")"
# pointe <cas> : la mémoire de pointe du travailleur, $grand demandes sur $petit.
pointe() {
  awk -v a="${memoires["travailleur $grand $1, société de $beaucoup"]}" \
    -v b="${memoires["travailleur $petit $1, société de $beaucoup"]}" 'BEGIN { printf "%.2f", a / b }'
}
printf '%s %s\n' "$(colonne "mémoire de pointe du travailleur, $grand / $petit mises à jour")" \
  "$(pointe "mises à jour")"
printf '%s %s\n' "$(colonne "mémoire de pointe du travailleur, $grand / $petit créations")" "$(pointe réussies)"
if [ -n "${BENCH_DETAIL:-}" ]; then
  allocations $((petit / 10)) "$petit"
fi
memoireBalayage "$memoirePetit" "$memoireGrand"
memoireGrosse "$lignes"
