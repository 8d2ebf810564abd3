#!/usr/bin/env bash
# Démonstration : construit la version Linux, installe une copie fraîche de la société d'exemple
# à côté du programme, protège ses identifiants, traite toutes les demandes en attente et montre
# où sont allés réponses, journaux et archives.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"

bash scripts/installer-dependances.sh

cmake --preset linux-release
# The demo needs the program and the credentials tool only.
cmake --build --preset linux-release --target vandrake vandrake-secrets

construction="$racine/build/linux-release"
essai="$racine/build/demo"
rm -rf "$essai"
mkdir -p "$essai"
cp "$construction/src/app/vandrake" "$essai/"
cp -r "$racine/demo/dossiers" "$essai/"

# Sous Linux, la clé de protection des identifiants reste dans le dossier de la démonstration.
export XDG_CONFIG_HOME="$essai/configuration"

# Les identifiants de chaque société sont ceux du premier utilisateur de son fichier société
# (celui du simulateur Sage), protégés maintenant par vandrake-secrets.
for societe in "$essai"/dossiers/*/; do
  for fichierSociete in "$societe"om/*.mae "$societe"om/*.gcm; do
    [ -f "$fichierSociete" ] || continue
    python3 -c '
import json, sys
u = json.load(open(sys.argv[1], encoding="utf-8"))["utilisateurs"][0]
print(json.dumps({"login": u["nom"], "motDePasse": u["motDePasse"]}))
' "$fichierSociete" | "$construction/src/secrets/vandrake-secrets" "${societe}chat/secrets.dat"
    break
  done
done

echo
echo "== Demandes en attente"
find "$essai/dossiers" -path '*/om/*.json' -not -path '*/archives*' | sort | sed "s|$essai/||"

echo
echo "== Traitement de toutes les sociétés : $essai/vandrake"
statut=0
"$essai/vandrake" > "$essai/reponses.json" || statut=$?

echo
echo "== Réponses (code de sortie $statut)"
python3 -c '
import json, os, sys
racine = sys.argv[2]
for item in json.load(open(sys.argv[1], encoding="utf-8")) or []:
    print(os.path.relpath(item["fichier"], racine))
    print("   ", json.dumps(item["reponse"], ensure_ascii=False))
' "$essai/reponses.json" "$essai"

echo
echo "== Où sont allés les fichiers"
for societe in "$essai"/dossiers/*/; do
  om="${societe}om"
  for dossier in archives archives_erreurs logs logs_erreurs; do
    [ -d "$om/$dossier" ] || continue
    echo "${om#$essai/}/$dossier :"
    ls -1 "$om/$dossier" | sed 's/^/    /'
  done
done
for dossier in logs logs_erreurs; do
  [ -d "$essai/$dossier" ] || continue
  echo "$dossier (à côté du programme) :"
  ls -1 "$essai/$dossier" | sed 's/^/    /'
done

journal=$(find "$essai/dossiers" -path '*/om/logs/*collaborateur_*.log' | sort | head -1)
if [ -n "$journal" ]; then
  echo
  echo "== Journal de ${journal#$essai/}"
  cat "$journal"
fi

echo
echo "Les demandes réussies sont dans « archives », celles en échec dans « archives_erreurs » ;"
echo "le journal de chaque demande est dans « logs » (ou « logs_erreurs » en cas d'échec), à côté"
echo "des demandes de la société en mode « mae », à côté du programme sinon."
echo "Réponses complètes : $essai/reponses.json"
