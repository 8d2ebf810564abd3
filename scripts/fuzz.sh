#!/usr/bin/env bash
# Builds the libFuzzer targets (preset linux-fuzz: clang, ASan + UBSan) and runs each for
# DUREE seconds (10 by default) from its seed corpus, as many at once as there are processors;
# any finding stops with status 1 and leaves its input in build/linux-fuzz/trouvailles.
#   bash scripts/fuzz.sh [DUREE] [autres options libFuzzer…]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
duree=${1:-10}
shift || true
options=("$@")
cmake --preset linux-fuzz >/dev/null
cmake --build --preset linux-fuzz --target fuzz_demande fuzz_reponse fuzz_societe fuzz_travailleur
sortie="$racine/build/linux-fuzz"
mkdir -p "$sortie/trouvailles"
# As many targets at once as there are processors, each for DUREE seconds; their outputs in order.
cibles=(demande reponse societe travailleur)
parallele=$(nproc)
lancer() {
  local cible=$1 travail="$sortie/corpus-$1"
  mkdir -p "$travail"
  "$sortie/fuzz/fuzz_$cible" -max_total_time="$duree" -print_final_stats=1 \
    -artifact_prefix="$sortie/trouvailles/$cible-" "${options[@]}" "$travail" "fuzz/corpus/$cible" \
    >"$sortie/fuzz_$cible.log" 2>&1
}
for ((i = 0; i < ${#cibles[@]}; i += parallele)); do
  lot=("${cibles[@]:i:parallele}")
  pids=()
  for cible in "${lot[@]}"; do
    lancer "$cible" &
    pids+=($!)
  done
  statut=0
  for pid in "${pids[@]}"; do wait "$pid" || statut=1; done
  for cible in "${lot[@]}"; do
    echo "== fuzz_$cible ($duree s)"
    cat "$sortie/fuzz_$cible.log"
  done
  [ "$statut" -eq 0 ] || exit 1
done
