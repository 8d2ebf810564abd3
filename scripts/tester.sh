#!/usr/bin/env bash
# Builds the Linux (sanitizers) and Windows (MinGW, under Wine) targets and runs every test.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"

bash scripts/installer-dependances.sh

cmake --preset linux-test
cmake --build --preset linux-test
ctest --preset linux-test
# Each libFuzzer target briefly, from its seed corpus.
bash scripts/fuzz.sh 10
# The benchmark in its short mode, on the test build: it must run; its times are not judged.
BENCH_CONSTRUCTION="$racine/build/linux-test" bash scripts/bench.sh --court

cmake --preset windows
cmake --build --preset windows
# The release archive (also part of the default build): its test below checks it.
cmake --build --preset windows --target livraison
prefixe="$racine/build/windows/wineprefix"
arreter_wine() { WINEPREFIX="$prefixe" wineserver -k 2>/dev/null || true; }
trap arreter_wine EXIT
# The prefix is made (and the test COM server registered) before test discovery runs.
cmake --build --preset windows --target prefixe-wine
# One server for the whole run, its system processes started away from ctest's pipes: otherwise
# each test program's list is read only once a fresh server has timed out (about 3 s each), and
# the first tests' pipes stay open as long as those processes live.
WINEPREFIX="$prefixe" wineserver -p
"$racine/build/windows/wine-lanceur.sh" cmd /c exit </dev/null >/dev/null 2>&1
# Under Wine a test that fails is retried (up to three times); every retry is listed at the end,
# with its first failure, so that an intermittent fault of ours cannot pass unseen.
sortie="$racine/build/windows/essais.log"
statut=0
ctest --preset windows 2>&1 | tee "$sortie" || statut=$?
python3 scripts/relances.py "$sortie"
exit "$statut"
