#!/usr/bin/env python3
"""Checks the release archive: exactly the files it must hold, each the same as in the tree (the
programs aside), and both programs in it run from an extracted copy with --version.

    verifier-livraison.py ARCHIVE.zip SOURCES VERSION [--lanceur WINE]
"""
import argparse, os, re, subprocess, sys, tempfile, zipfile

FICHIERS = ["README.md", "CHANGELOG.md", "docs/METHODES.md", "docs/DEPLOIEMENT.md",
            "docs/codes.json", "clients/python/vandrake_client.py"]
PROGRAMMES = ["vandrake.exe", "vandrake-secrets.exe"]


def attendus(sources):
    schemas = sorted("schemas/" + n for n in os.listdir(os.path.join(sources, "schemas"))
                     if n.endswith(".json"))
    return sorted(FICHIERS + PROGRAMMES + schemas)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("archive")
    ap.add_argument("sources")
    ap.add_argument("version")
    ap.add_argument("--lanceur")
    args = ap.parse_args()
    fautes = []
    nom = os.path.basename(args.archive)
    if nom != f"vandrake-{args.version}-win32.zip":
        fautes.append(f"nom de l'archive {nom}")
    with zipfile.ZipFile(args.archive) as archive:
        if archive.testzip() is not None:
            fautes.append("archive corrompue")
        contenu = sorted(n for n in archive.namelist() if not n.endswith("/"))
        if contenu != attendus(args.sources):
            fautes.append(f"contenu {contenu}, attendu {attendus(args.sources)}")
        for n in contenu:
            source = os.path.join(args.sources, n)
            if n not in PROGRAMMES and os.path.isfile(source):
                with open(source, "rb") as f:
                    if archive.read(n) != f.read():
                        fautes.append(f"{n} diffère de l'arbre")
        with tempfile.TemporaryDirectory(prefix="vandrake-livraison-") as dossier:
            archive.extractall(dossier)
            lanceur = [args.lanceur] if args.lanceur else []
            for programme in PROGRAMMES:
                chemin = os.path.join(dossier, programme)
                if not os.path.isfile(chemin):
                    continue
                r = subprocess.run(lanceur + [chemin, "--version"], capture_output=True,
                                   timeout=120)
                sortie = r.stdout.decode("utf-8", "replace")
                attendu = rf"{re.escape(programme[:-4])} {re.escape(args.version)} \(build [0-9-]+\)\n"
                if r.returncode != 0 or not re.fullmatch(attendu, sortie):
                    fautes.append(f"{programme} --version : code {r.returncode}, sortie {sortie!r}, "
                                  f"erreur {r.stderr.decode('utf-8', 'replace')!r}")
    for faute in fautes:
        print(faute)
    print(f"{nom} : {'en faute' if fautes else 'conforme'}")
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main())
