#!/usr/bin/env bash
# Builds the libFuzzer targets (preset linux-fuzz: clang, ASan + UBSan) and runs each for
# DUREE seconds (10 by default) from its seed corpus; any finding stops with status 1 and leaves
# its input in build/linux-fuzz/trouvailles.
#   bash scripts/fuzz.sh [DUREE] [autres options libFuzzer…]
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
duree=${1:-10}
shift || true
cmake --preset linux-fuzz >/dev/null
cmake --build --preset linux-fuzz --target fuzz_demande fuzz_reponse fuzz_societe fuzz_travailleur
sortie="$racine/build/linux-fuzz"
mkdir -p "$sortie/trouvailles"
for cible in demande reponse societe travailleur; do
  travail="$sortie/corpus-$cible"
  mkdir -p "$travail"
  echo "== fuzz_$cible ($duree s)"
  "$sortie/fuzz/fuzz_$cible" -max_total_time="$duree" -print_final_stats=1 \
    -artifact_prefix="$sortie/trouvailles/$cible-" "$@" "$travail" "fuzz/corpus/$cible"
done
