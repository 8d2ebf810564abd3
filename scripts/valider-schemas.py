#!/usr/bin/python3
"""Validates requests and responses against the JSON Schemas of schemas/ (python3-jsonschema,
draft 2020-12).

Every example of docs/METHODES.md must pass the envelope's schema and its method's, and every
example response the response's. The requests of the demo and those written as string literals
in the program's black-box tests include requests refused on purpose: they must pass the
envelope and the types of their method's schema, and may fail it only where the checks refuse
(a required key, an empty text or list, a value not strictly positive, a text outside an
enumeration). Every response that the black-box tests' runs wrote (one file, checks only,
worker, scan) must pass the response's schema, a worker's lines the worker's, the queue's state
(--etat --json) its own. A table of wrong
requests must fail.
"""
import glob
import json
import os
import re
import sys

import jsonschema

racine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
# The outputs of the black-box tests' runs (src/app/tests/arbre.cpp keeps them there).
sorties = sys.argv[2] if len(sys.argv) > 2 else None

schemas = {}
for chemin in glob.glob(os.path.join(racine, "schemas", "*.schema.json")):
    schema = json.load(open(chemin, encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    schemas[os.path.basename(chemin)[: -len(".schema.json")]] = jsonschema.Draft202012Validator(schema)
communs = {nom: schemas.pop(nom) for nom in ("requete", "reponse", "travailleur", "etat")}

# The schema keywords that say what the checks refuse, beyond the JSON types.
controles = {"required", "minLength", "minItems", "exclusiveMinimum", "enum"}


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
        yield os.path.relpath(chemin, racine), open(chemin, encoding="utf-8").read(), False
    reference = open(os.path.join(racine, "docs", "METHODES.md"), encoding="utf-8").read()
    for i, bloc in enumerate(re.findall(r"```json\n(.*?)\n```", reference, re.S)):
        yield f"docs/METHODES.md, exemple {i + 1}", bloc, True
    for chemin in sorted(glob.glob(os.path.join(racine, "src", "app", "tests", "*.cpp"))):
        for texte in litteraux(open(chemin, encoding="utf-8").read()):
            if '"methode"' in texte:
                yield os.path.relpath(chemin, racine), texte, False


def verdict(texte, entier):
    """None for a text the schemas do not judge, else the list of schema errors; a request that
    is not `entier` may fail where the checks refuse."""
    try:
        valeur = json.loads(texte)
    except ValueError:
        return None
    if not isinstance(valeur, dict):
        return None
    if "ok" in valeur:
        return [e.message for e in communs["reponse"].iter_errors(valeur)]
    if valeur.get("methode") not in schemas:
        return None
    erreurs = list(communs["requete"].iter_errors(valeur))
    erreurs += [e for e in schemas[valeur["methode"]].iter_errors(valeur.get("data"))
                if entier or e.validator not in controles]
    return [e.message for e in erreurs]


faux = [
    ("texte pour un entier", "gescom.article.champPersonnalise.declare", {"nom": "C", "taille": "30"}),
    ("entier au-delà de 32 bits", "gescom.article.champPersonnalise.declare", {"nom": "C", "taille": 2147483648}),
    ("nombre pour un texte", "gescom.article.create", {"reference": 12}),
    ("clé inconnue", "compta.client.create", {"code": "C1", "codeClient": "C1"}),
    ("null dans un objet nom → texte", "gescom.article.create", {"infoLibres": {"Couleur": None}}),
    ("objet dans un champ libre", "gescom.document.create", {"lignes": [{"infoLibres": {"X": {"a": 1}}}]}),
    ("ligne qui n'est pas un objet", "compta.ecriture.create", {"lignes": ["411000"]}),
    ("data qui n'est pas un objet", "compta.collaborateur.create", ["M1"]),
    ("data à null", "compta.collaborateur.create", None),
    ("clé obligatoire absente", "compta.collaborateur.create", {"matricule": "M1", "nom": "D"}),
    ("texte obligatoire vide", "gescom.article.create", {"reference": "", "designation": "D", "famille": "F"}),
    ("sens hors énumération", "compta.ecriture.create", {"journal": "VTE", "lignes": [{"compteGeneral": "411000", "sens": "d", "montant": 1}]}),
    ("transformation hors énumération", "gescom.document.transform", {"typeDocumentSource": 10, "pieceSource": "BC1", "transformation": "Livrer"}),
    ("montant nul", "gescom.reglement.create", {"pieceFacture": "FA1", "modeReglement": "Chèque", "montant": 0}),
    ("entier écrit 10.0", "gescom.documentInterne.create", {"type": 1.5, "client": "C", "lignes": [{"article": "A", "quantite": 1}]}),
]

# Envelopes and responses that their schemas must refuse.
faussesCommunes = [
    ("demande sans data", "requete", {"methode": "compta.collaborateur.create"}),
    ("méthode inconnue", "requete", {"methode": "compta.Collaborateur.create", "data": {}}),
    ("réponse sans dureeMs", "reponse", {"ok": True}),
    ("réponse à clé inconnue", "reponse", {"ok": True, "dureeMs": 1, "piéce": "X"}),
    ("ligne du travailleur sans ok ni pret", "travailleur", {"version": "1.2.18"}),
    ("état sans statut", "etat", {"dossier": "d", "date": "x", "attenteMaximaleMinutes": 15, "societes": []}),
]

echecs = 0
vues = 0
for origine, texte, entier in demandes():
    erreurs = verdict(texte, entier)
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
MARQUE = "@@VANDRAKE@@ "
OPTIONS = {"--methodes", "--schema", "--codes", "--version", "--aide", "--help"}


def reponsesEcrites(arguments, sortie):
    """(schema, value) for every answer in the output of one run."""
    if arguments and arguments[0] in OPTIONS or not sortie:
        return
    if arguments and arguments[0] == "--etat":
        if "--json" in arguments:
            yield "etat", json.loads(sortie)
        return
    if arguments and arguments[0] == "--worker":
        for ligne in sortie.splitlines():
            if ligne.startswith(MARQUE):
                yield "travailleur", json.loads(ligne[len(MARQUE):])
        return
    valeur = json.loads(sortie)
    if not arguments:
        for element in valeur:
            yield "balayage", element
            yield "reponse", element["reponse"]
    else:
        yield "reponse", valeur


balayage = jsonschema.Draft202012Validator({
    "type": "object", "required": ["fichier", "reponse"], "additionalProperties": False,
    "properties": {"fichier": {"type": "string"}, "reponse": {"type": "object"}}})
ecrites = 0
for chemin in sorted(glob.glob(os.path.join(sorties, "*.sortie"))) if sorties else []:
    arguments, _, sortie = open(chemin, encoding="utf-8").read().partition("\n")
    try:
        for nom, valeur in reponsesEcrites(json.loads(arguments), sortie):
            ecrites += 1
            validateur = balayage if nom == "balayage" else communs[nom]
            erreurs = [e.message for e in validateur.iter_errors(valeur)]
            if erreurs:
                echecs += 1
                print(f"{os.path.basename(chemin)}: {json.dumps(valeur, ensure_ascii=False)[:160]}\n    {erreurs[0]}")
    except ValueError as e:
        echecs += 1
        print(f"{os.path.basename(chemin)}: sortie illisible ({e}): {sortie[:160]}")
if sorties and ecrites == 0:
    echecs += 1
    print(f"aucune réponse des essais dans {sorties}")

for cas, nom, valeur in faussesCommunes:
    if not list(communs[nom].iter_errors(valeur)):
        echecs += 1
        print(f"{nom} fausse acceptée ({cas}): {json.dumps(valeur, ensure_ascii=False)}")
print(f"{vues} demandes et réponses, {ecrites} réponses des essais, "
      f"{len(faux) + len(faussesCommunes)} fausses contre "
      f"{len(schemas) + len(communs)} schémas : "
      f"{echecs} faute(s)")
sys.exit(1 if echecs else 0)
