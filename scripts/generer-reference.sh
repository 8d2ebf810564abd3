#!/usr/bin/env bash
# Regenerates docs/METHODES.md, docs/codes.json and schemas/ from the method table, with the program given (the
# Linux test build by default).
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
programme=${1:-"$racine/build/linux-test/src/app/vandrake"}
"$programme" --methodes > "$racine/docs/METHODES.md"
"$programme" --codes > "$racine/docs/codes.json"
rm -f "$racine"/schemas/*.schema.json
for methode in requete reponse travailleur etat $("$programme" --methodes | sed -n 's/^## //p' | tr -d '`,'); do
  "$programme" --schema "$methode" > "$racine/schemas/$methode.schema.json"
done
