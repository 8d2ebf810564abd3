#!/usr/bin/env bash
# Banc de mesure : Vandrake (construction Release) et le plancher de bench/plancher.c, côte à côte
# dans une même passe, sur des arbres de demandes posés à neuf pour chaque mesure. Affiche des
# rapports, pas des temps.
#
#   scripts/bench.sh            toutes les mesures (quelques minutes)
#   scripts/bench.sh --court    quelques demandes par cas : vérifie que le banc tourne, sans
#                               rien affirmer sur les temps (CI)
#   BENCH_DETAIL=1 scripts/bench.sh    ajoute les microsecondes par demande
#   BENCH_SYNC=1 scripts/bench.sh      chaque enregistrement attend le disque (fdatasync), pour
#                               Vandrake (option "synchroniser" du simulateur) comme pour le
#                               plancher ; sans, le temps d'un fdatasync, qui varie de 0,15 à 1 ms
#                               d'une passe à l'autre sur une même machine, ne noie pas le reste
#   scripts/bench.sh --poser <dossier> <demandes> <enregistrements> <reussite 0|1|2> <latence ms>
#                               pose seulement un arbre (pour profiler une mesure à la main)
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
court=0
[ "${1:-}" = "--court" ] && court=1

construction="${BENCH_CONSTRUCTION:-$racine/build/linux-release}"
if [ -z "${BENCH_CONSTRUCTION:-}" ]; then
  cmake --preset linux-release >/dev/null
  cmake --build --preset linux-release --target vandrake vandrake-secrets >/dev/null
fi
binaire="$construction/src/app/vandrake"
secrets="$construction/src/secrets/vandrake-secrets"
travail=$(mktemp -d "${TMPDIR:-/tmp}/vandrake-bench.XXXXXX")
trap 'rm -rf "$travail"' EXIT
plancher="$travail/plancher"
cc -O2 -o "$plancher" "$racine/bench/plancher.c"

# poser <dossier> <demandes> <enregistrements> <reussite 0|1|2> <latence ms>
# Un programme copié, une société S de <enregistrements> collaborateurs, ses identifiants et
# <demandes> demandes de création de collaborateur (incomplètes quand reussite vaut 0 ; mises à
# jour des collaborateurs existants, à tour de rôle, quand elle vaut 2, les collaborateurs posés
# portant alors tous les champs que le simulateur enregistre).
poser() {
  local d=$1
  rm -rf "$d"
  mkdir -p "$d/dossiers/S/om" "$d/dossiers/S/chat"
  cp "$binaire" "$d/vandrake"
  python3 - "$d/dossiers/S/om" "$2" "$3" "$4" "$5" <<'EOF'
import json, os, sys, time
om, demandes, enregistrements, reussite, latence = sys.argv[1], *map(int, sys.argv[2:])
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
    "options": {"latenceOuverture": latence,
                "synchroniser": os.environ.get("BENCH_SYNC", "0") == "1"},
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
  find "$d/dossiers/S/om" -maxdepth 1 -name 'r*.json' | sort >"$d/liste"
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
  printf '%-60s %s\n' "pointe de mémoire / taille, demande de $1 lignes ($((taille / 1024)) Kio)" \
    "$(awk -v a="$pointe" -v b="$taille" 'BEGIN { printf "%.1f", a / b }')"
  rm -rf "$d"
}

if [ "${1:-}" = "--poser" ]; then
  shift
  poser "$@"
  trap - EXIT
  rm -rf "$travail"
  exit 0
fi

maintenant() { date +%s%N; }

# executer <dossier> <mode> : lance le mode ; la durée en ns sur la sortie.
executer() {
  local d=$1 mode=$2 debut fin
  debut=$(maintenant)
  case $mode in
    balayage) (cd "$d" && XDG_CONFIG_HOME="$d/configuration" ./vandrake >/dev/null) || true ;;
    travailleur)
      sed 's/.*/{"fichier":"&"}/' "$d/liste" |
        XDG_CONFIG_HOME="$d/configuration" /usr/bin/time -f '%M' -o "$d/memoire" \
          "$d/vandrake" --worker >/dev/null ;;
    unfichier)
      while read -r f; do
        XDG_CONFIG_HOME="$d/configuration" "$d/vandrake" "$f" >/dev/null || true
      done <"$d/liste" ;;
    plancher)
      "$plancher" "$d/dossiers/S/om/S.mae" "$d/liste" "$3" "${BENCH_SYNC:-0}" "$marque" >/dev/null ;;
  esac
  fin=$(maintenant)
  echo $((fin - debut))
}

# Every request handled: nothing left pending and, with <attendues> (the number laid, for
# Vandrake on a successful case), every one archived as a success.
verifier() {
  local d=$1 attendues=${2:-} restantes reussies
  restantes=$(find "$d/dossiers/S/om" -maxdepth 1 -name 'r*.json' | wc -l)
  if [ "$restantes" -ne 0 ]; then
    echo "banc: $restantes demandes non traitées dans $d" >&2
    exit 1
  fi
  [ -n "$attendues" ] || return 0
  reussies=$(find "$d/dossiers/S/om/archives" -maxdepth 1 -name 'r*.json' 2>/dev/null | wc -l)
  if [ "$reussies" -ne "$attendues" ]; then
    echo "banc: $reussies demandes réussies sur $attendues dans $d" >&2
    exit 1
  fi
}

# mesurer <nom> <mode> <demandes> <enregistrements> <reussite> [latence] : Vandrake puis le
# plancher, chacun sur un arbre neuf ; garde le rapport dans rapports[<nom>].
declare -A rapports parDemande memoires
mesure=0
marque=0 # 1: the floor also claims each successful request as the program does
mesurer() {
  local nom=$1 mode=$2 n=$3 r=$4 ok=$5 latence=${6:-0} tv=0 tp=0 t essai
  # Vandrake and the floor take turns; the best of each is kept (the disk's syncs vary).
  for ((essai = 0; essai < repetitions; essai++)); do
    mesure=$((mesure + 1))
    # Both trees laid and on disk before either runs: no removal of a former tree nor flush of
    # pending writes falls in a measure.
    local v="$travail/$mesure-v" p="$travail/$mesure-p"
    poser "$v" "$n" "$r" "$ok" "$latence"
    poser "$p" "$n" "$r" "$ok" 0
    sync
    t=$(executer "$v" "$mode")
    ((tv == 0 || t < tv)) && tv=$t
    t=$(executer "$p" plancher "$ok")
    ((tp == 0 || t < tp)) && tp=$t
    if [ "$ok" -ne 0 ]; then verifier "$v" "$n"; else verifier "$v"; fi
    verifier "$p"
    [ -f "$v/memoire" ] && memoires[$nom]=$(cat "$v/memoire")
    rm -rf "$v" "$p"
  done
  rapports[$nom]=$(awk -v a="$tv" -v b="$tp" 'BEGIN { printf "%.2f", a / b }')
  parDemande[$nom]=$((tv / n))
  printf '%-44s %8s × le plancher' "$nom" "${rapports[$nom]}"
  if [ -n "${BENCH_DETAIL:-}" ]; then
    printf '   (%d µs / demande, plancher %d µs' $((tv / n / 1000)) $((tp / n / 1000))
    [ -n "${memoires[$nom]:-}" ] && printf ', pointe %d Kio' "${memoires[$nom]}"
    printf ')'
  fi
  echo
}

# rapport <nom a> <nom b> : coût par demande de a sur celui de b.
rapport() {
  awk -v a="${parDemande[$1]}" -v b="${parDemande[$2]}" 'BEGIN { printf "%.2f", a / b }'
}

if [ "$court" -eq 1 ]; then
  petit=20 grand=40 peu=10 beaucoup=50 fichiers=5 latence=50 repetitions=1 lignes=5000
else
  petit=1000 grand=10000 peu=100 beaucoup=10000 fichiers=20 latence=500 lignes=500000
  repetitions=${BENCH_REPETITIONS:-3}
fi

echo "== Banc ($(nproc) cœurs, $(uname -sr))"
mesurer "balayage $petit, checks en échec" balayage $petit $peu 0
mesurer "balayage $petit réussies, société de $peu" balayage $petit $peu 1
mesurer "balayage $grand réussies, société de $peu" balayage $grand $peu 1
mesurer "balayage $petit réussies, société de $beaucoup" balayage $petit $beaucoup 1
mesurer "travailleur $petit réussies, société de $peu" travailleur $petit $peu 1
mesurer "travailleur $petit réussies, société de $beaucoup" travailleur $petit $beaucoup 1
mesurer "travailleur $grand réussies, société de $beaucoup" travailleur $grand $beaucoup 1
mesurer "travailleur $petit mises à jour, société de $beaucoup" travailleur $petit $beaucoup 2
mesurer "travailleur $grand mises à jour, société de $beaucoup" travailleur $grand $beaucoup 2
marque=1
mesurer "balayage $petit réussies, société de $peu, plancher marqué" balayage $petit $peu 1
mesurer "balayage $petit réussies, société de $beaucoup, plancher marqué" balayage $petit \
  $beaucoup 1
mesurer "travailleur $petit réussies, société de $beaucoup, plancher marqué" travailleur $petit \
  $beaucoup 1
marque=0
mesurer "un fichier $fichiers réussies, Open $latence ms" unfichier $fichiers $peu 1 $latence
mesurer "travailleur $fichiers réussies, Open $latence ms" travailleur $fichiers $peu 1 $latence

echo
echo "== Rapports"
printf '%-60s %s\n' "coût par demande, $grand / $petit en attente (balayage)" \
  "$(rapport "balayage $grand réussies, société de $peu" "balayage $petit réussies, société de $peu")"
printf '%-60s %s\n' "coût par demande, $grand / $petit en attente (travailleur)" \
  "$(rapport "travailleur $grand réussies, société de $beaucoup" \
    "travailleur $petit réussies, société de $beaucoup")"
printf '%-60s %s\n' "coût par demande, société de $beaucoup / $peu (balayage)" \
  "$(rapport "balayage $petit réussies, société de $beaucoup" "balayage $petit réussies, société de $peu")"
printf '%-60s %s\n' "coût par demande, société de $beaucoup / $peu (travailleur)" \
  "$(rapport "travailleur $petit réussies, société de $beaucoup" \
    "travailleur $petit réussies, société de $peu")"
printf '%-60s %s\n' "un fichier / travailleur, Open $latence ms" \
  "$(rapport "un fichier $fichiers réussies, Open $latence ms" \
    "travailleur $fichiers réussies, Open $latence ms")"
# pointe <cas> : la mémoire de pointe du travailleur, $grand demandes sur $petit.
pointe() {
  awk -v a="${memoires["travailleur $grand $1, société de $beaucoup"]}" \
    -v b="${memoires["travailleur $petit $1, société de $beaucoup"]}" 'BEGIN { printf "%.2f", a / b }'
}
printf '%-60s %s\n' "mémoire de pointe du travailleur, $grand / $petit mises à jour" \
  "$(pointe "mises à jour")"
printf '%-60s %s\n' "mémoire de pointe du travailleur, $grand / $petit créations" "$(pointe réussies)"
memoireGrosse "$lignes"
