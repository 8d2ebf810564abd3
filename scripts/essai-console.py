#!/usr/bin/env python3
"""The program in a Windows console under Wine (a pseudo-terminal made by `script`, which Wine
shows as a console): in code page 850, `--aide` is shown with its accents, and the console is in
code page 850 again once the program has ended.

    essai-console.py WINE-LANCEUR VANDRAKE.EXE
"""
import os, re, subprocess, sys


def main():
    lanceur, programme = sys.argv[1], sys.argv[2]
    chemin = "Z:" + os.path.abspath(programme).replace("/", "\\")  # Wine's Z: is the root
    commande = f'{lanceur} cmd /c "chcp 850 & {chemin} --aide & chcp"'
    r = subprocess.run(["script", "-qec", commande, "/dev/null"], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=120)
    # What the terminal shows: the console's escape sequences and carriage returns taken out.
    ecran = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", r.stdout).replace(b"\r", b"")
    texte = ecran.decode("utf-8", "replace")
    fautes = []
    if "contrôles seuls contre la société" not in texte:
        fautes.append("accents de --aide mal affichés")
    pages = re.findall(r"\b(\d+)\s*$", "\n".join(l for l in texte.splitlines() if "page" in l),
                       re.M)
    if pages != ["850", "850"]:
        fautes.append(f"pages de code avant et après : {pages}")
    for faute in fautes:
        print(faute)
    if fautes:
        print(texte)
    print("console : " + ("en faute" if fautes else "accents affichés, page remise"))
    return 1 if fautes else 0


if __name__ == "__main__":
    sys.exit(main())
