#!/usr/bin/python3
"""Validates requests against the JSON Schemas of schemas/ (python3-jsonschema, draft 2020-12).

Every request of the demo, every example of docs/METHODES.md and every request written as a
string literal in the program's black-box tests must pass the schema of its method; a table of
wrong requests must fail it.
"""
import glob
import json
import os
import re
import sys

import jsonschema

racine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")

schemas = {}
for chemin in glob.glob(os.path.join(racine, "schemas", "*.schema.json")):
    schema = json.load(open(chemin, encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    schemas[os.path.basename(chemin)[: -len(".schema.json")]] = jsonschema.Draft202012Validator(schema)


def litteraux(texte):
    """The string literals of a C++ source, adjacent ones joined."""
    jeton = re.compile(r'R"([^(]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"|(//[^\n]*)|(\s+)|(.)', re.S)
    courant, suite = None, []
    for m in jeton.finditer(texte):
        if m.group(2) is not None or m.group(3) is not None:
            morceau = m.group(2) if m.group(2) is not None else bytes(m.group(3), "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
            courant = (courant or "") + morceau
        elif m.group(5) is not None or m.group(4) is not None:
            continue
        else:
            if courant is not None:
                suite.append(courant)
            courant = None
    if courant is not None:
        suite.append(courant)
    return suite


def demandes():
    for chemin in sorted(glob.glob(os.path.join(racine, "demo", "dossiers", "*", "om", "*.json"))):
        yield os.path.relpath(chemin, racine), open(chemin, encoding="utf-8").read()
    reference = open(os.path.join(racine, "docs", "METHODES.md"), encoding="utf-8").read()
    for i, bloc in enumerate(re.findall(r"```json\n(.*?)\n```", reference, re.S)):
        yield f"docs/METHODES.md, exemple {i + 1}", bloc
    for chemin in sorted(glob.glob(os.path.join(racine, "src", "app", "tests", "*.cpp"))):
        for texte in litteraux(open(chemin, encoding="utf-8").read()):
            if '"methode"' in texte:
                yield os.path.relpath(chemin, racine), texte


def verdict(texte):
    """None for a request the schemas do not judge, else the list of schema errors."""
    try:
        demande = json.loads(texte)
    except ValueError:
        return None
    if not isinstance(demande, dict) or demande.get("methode") not in schemas:
        return None
    return [e.message for e in schemas[demande["methode"]].iter_errors(demande.get("data"))]


faux = [
    ("texte pour un entier", "gescom.article.champPersonnalise.declare", {"nom": "C", "taille": "30"}),
    ("entier au-delà de 32 bits", "gescom.article.champPersonnalise.declare", {"nom": "C", "taille": 2147483648}),
    ("nombre pour un texte", "gescom.article.create", {"reference": 12}),
    ("clé inconnue", "compta.client.create", {"code": "C1", "codeClient": "C1"}),
    ("null dans un objet nom → texte", "gescom.article.create", {"infoLibres": {"Couleur": None}}),
    ("objet dans un champ libre", "gescom.document.create", {"lignes": [{"infoLibres": {"X": {"a": 1}}}]}),
    ("ligne qui n'est pas un objet", "compta.ecriture.create", {"lignes": ["411000"]}),
    ("data qui n'est pas un objet", "compta.collaborateur.create", ["M1"]),
]

echecs = 0
vues = 0
for origine, texte in demandes():
    erreurs = verdict(texte)
    if erreurs is None:
        continue
    vues += 1
    if erreurs:
        echecs += 1
        print(f"{origine}: {texte[:120]}\n    {erreurs[0]}")
for cas, methode, data in faux:
    if not list(schemas[methode].iter_errors(data)):
        echecs += 1
        print(f"demande fausse acceptée ({cas}): {methode} {json.dumps(data, ensure_ascii=False)}")
print(f"{vues} demandes et {len(faux)} demandes fausses contre {len(schemas)} schémas : "
      f"{echecs} faute(s)")
sys.exit(1 if echecs else 0)
