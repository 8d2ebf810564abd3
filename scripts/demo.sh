#!/usr/bin/env bash
# Démonstration : construit la version Linux, installe une copie fraîche de la société d'exemple
# à côté du programme, protège ses identifiants, fait traiter toutes ses demandes, dans l'ordre de
# leurs noms, par le travailleur (comme le programme d'alimentation) et montre
# où sont allés réponses, journaux et archives, avec un résumé par demande.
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
echo "== Traitement par le travailleur, comme le ferait le programme d'alimentation : $essai/vandrake --worker"
statut=0
python3 - "$essai" > "$essai/reponses.txt" <<'PYTHON' || statut=$?
import json, os, subprocess, sys, glob
essai = sys.argv[1]
marqueur = "@@VANDRAKE@@ "
demandes = sorted(glob.glob(os.path.join(essai, "dossiers", "*", "om", "*.json")))
methodes = {d: json.load(open(d, encoding="utf-8"))["methode"] for d in demandes}
travailleur = subprocess.Popen([os.path.join(essai, "vandrake"), "--worker"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True, encoding="utf-8")

def reponse():
    for ligne in travailleur.stdout:
        if ligne.startswith(marqueur):
            return json.loads(ligne[len(marqueur):])
    raise SystemExit("le travailleur s'est arrêté sans répondre")

print("<", marqueur + json.dumps(reponse(), ensure_ascii=False))
lignes = []
for d in demandes:
    envoi = json.dumps({"fichier": d}, ensure_ascii=False)
    travailleur.stdin.write(envoi + "\n")
    travailleur.stdin.flush()
    r = reponse()
    print(">", envoi)
    print("<", marqueur + json.dumps(r, ensure_ascii=False))
    codes = [e["code"] for e in r.get("erreurs", [])]
    resultat = "ok" if r["ok"] else codes[0] + (f" (+{len(codes) - 1})" if len(codes) > 1 else "")
    lignes.append((os.path.basename(d), methodes[d], resultat, r.get("piece") or r.get("identifiant", ""), r["dureeMs"]))
travailleur.stdin.close()
print("(fin de l'entrée : le travailleur ferme la connexion Sage et s'arrête, code", travailleur.wait(), ")")
print()
print("== Résumé")
largeurs = [max(len(str(l[i])) for l in lignes + [("demande", "méthode", "résultat", "pièce ou identifiant", "ms")]) for i in range(5)]
entete = ("demande", "méthode", "résultat", "pièce ou identifiant", "ms")
for l in [entete] + lignes:
    print("  ".join(str(v).ljust(largeurs[i]) if i < 4 else str(v).rjust(largeurs[i]) for i, v in enumerate(l)))
print(f"{sum(1 for l in lignes if l[2] == 'ok')} réussies, {sum(1 for l in lignes if l[2] != 'ok')} refusées "
      f"(voulues : demandes incomplètes ou déjà présentes), {len(set(methodes.values()))} méthodes")
PYTHON
cat "$essai/reponses.txt"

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
echo "Session complète du travailleur : $essai/reponses.txt"
