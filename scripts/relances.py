#!/usr/bin/env python3
"""Lists the tests that a ctest run retried before they passed, each with its first failure.

Reads the run's output (as printed with outputOnFailure) from the file given, or standard input.
"""
import re
import sys

STATUT = re.compile(r"^\s*(?:\d+/\d+ )?Test\s+#\d+: (\S+) \.*\s*(\*\*\*)?(\S.*?)\s+[\d.]+ sec")


def relances(lignes):
    premieres = {}  # name -> first failure text
    passes = set()
    courant = None  # name whose output follows a failed status
    for ligne in lignes:
        m = STATUT.match(ligne)
        if m:
            nom, echec, statut = m.group(1), m.group(2), m.group(3)
            courant = None
            if echec:
                if nom not in premieres:
                    premieres[nom] = statut
                    courant = nom
            elif statut.startswith("Passed"):
                passes.add(nom)
            continue
        if courant and ("Failure" in ligne or "FAILED" in ligne or "rror" in ligne):
            premieres[courant] = f"{premieres[courant]} — {ligne.strip()}"
            courant = None
    return [(nom, texte) for nom, texte in premieres.items() if nom in passes]


def main():
    source = open(sys.argv[1], encoding="utf-8", errors="replace") if len(sys.argv) > 1 else sys.stdin
    liste = relances(source)
    if not liste:
        print("Aucun essai relancé.")
        return
    print(f"Essais relancés avant de réussir : {len(liste)}")
    for nom, texte in liste:
        print(f"  {nom} : {texte}")


if __name__ == "__main__":
    main()
