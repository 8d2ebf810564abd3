#!/usr/bin/env python3
"""Arrêts brutaux : tue le programme (SIGKILL) à un instant au hasard pendant un balayage ou un
flux du travailleur, relance un balayage qui draine ce qui reste, puis vérifie qu'aucune demande
n'est perdue ni écrite deux fois dans la société du simulateur. Lance aussi deux balayages à la
fois sur la même arborescence. Un passage sur deux, les demandes portent une clé et, après
l'arrêt, chacune est déposée à nouveau sous un autre nom avec sa clé, comme le ferait un
programme d'alimentation resté sans réponse. Après l'arrêt d'un travailleur, chaque chemin resté
sans réponse est renvoyé à un autre travailleur : aucun ne doit répondre FICHIER_INTROUVABLE.
Borné en temps ; code de sortie 1 à la première faute.

  essai-arret-brutal.py BINAIRE OUTIL_SECRETS [--demandes N] [--duree S] [--graine G]
"""
import argparse, collections, json, os, random, re, shutil, signal, subprocess, sys, tempfile, time

SOCIETE = {"utilisateurs": [{"nom": "Administrateur", "motDePasse": "Mdp-Arret-5150"}],
           "compta": {"comptesG": [{"CG_Num": "411000"}, {"CG_Num": "706000"}],
                      "journaux": [{"JO_Num": "VTE", "JO_NumPiece": 1}]}}


def empreinte(contenu):
    """The company file's content, eight bytes at a time: the journal's first line names the
    file it continues."""
    masque = (1 << 64) - 1
    h = 0x9E3779B97F4A7C15

    def melanger(h, mot):
        h = ((h ^ mot) * 0xFF51AFD7ED558CCD) & masque
        return h ^ (h >> 33)

    fin = len(contenu) - len(contenu) % 8
    for debut in range(0, fin, 8):
        h = melanger(h, int.from_bytes(contenu[debut:debut + 8], "little"))
    h = melanger(h, int.from_bytes(contenu[fin:], "little"))
    return f"mots64:{melanger(h, len(contenu))}"


def cle(valeur):
    if isinstance(valeur, bool):
        return ""
    if isinstance(valeur, (str, int)):
        return str(valeur)
    return ""


def charger_societe(chemin):
    """The stand-in's company as it stands: its file, then the whole lines of its journal when
    the journal continues that file (a torn last line is ignored, as the stand-in does)."""
    with open(chemin, "rb") as f:
        contenu = f.read()
    societe = json.loads(contenu)
    try:
        with open(chemin + ".journal", "rb") as f:
            lignes = f.read().split(b"\n")
    except FileNotFoundError:
        return societe
    entrees = []
    for brute in lignes[:-1]:  # the last piece has no line end: torn or empty
        try:
            entrees.append(json.loads(brute))
        except ValueError:
            break
    if not entrees or entrees[0].get("socle") != empreinte(contenu):
        return societe

    def table(nom):
        moitie, _, reste = nom.partition(".")
        return societe.setdefault(moitie, {}).setdefault(reste, [])

    for entree in entrees[1:]:
        for nom, contenu_table in entree.get("tables", {}).items():
            moitie, _, reste = nom.partition(".")
            societe.setdefault(moitie, {})[reste] = contenu_table
        if "champsLibres" in entree:
            societe["champsLibres"] = entree["champsLibres"]
        for op in entree.get("operations", []):
            # A key of one field ("champ", "cle") or of several ("champs", "cles"); the first
            # field must be present, the others read as empty when absent.
            champs = op.get("champs", [op.get("champ", "")])

            def premier(t, cles):
                return next((i for i, x in enumerate(t) if champs[0] in x and
                             [cle(x.get(c)) for c in champs] == cles), None)

            if "ajouter" in op:
                table(op["ajouter"]).append(op.get("enregistrement", {}))
            elif "ranger" in op:
                t = table(op["ranger"])
                e = op.get("enregistrement", {})
                i = premier(t, [cle(e.get(c)) for c in champs])
                if i is None:
                    t.append(e)
                else:
                    t[i] = e
            else:
                t = table(op["retirer"])
                i = premier(t, op.get("cles", [op.get("cle", "")]))
                if i is not None:
                    del t[i]
    return societe


MARQUEUR = b"@@VANDRAKE@@ "


def demande(i, avec_cle=False):
    d = {"methode": "compta.ecriture.create",
         "data": {"journal": "VTE", "reference": f"R{i:05}", "intitule": f"Demande {i}",
                  "lignes": [{"compteGeneral": "411000", "sens": "D", "montant": 10},
                             {"compteGeneral": "706000", "sens": "C", "montant": 10}]}}
    if avec_cle:
        d["cle"] = f"commande-{i:05}"
    return d


class Arbre:
    def __init__(self, base, binaire, outil, n, lanceur=None, avec_cle=False):
        self.base, self.n, self.avec_cle = base, n, avec_cle
        self.livrees = set()  # the last request whose answer a killed worker wrote
        # Under Wine the launcher runs the Windows program in the same process: a kill of it is
        # a kill of the Windows process.
        self.lanceur = [lanceur] if lanceur else []
        self.env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(base, "config"))
        self.prog = os.path.join(base, "programme")
        self.om = os.path.join(self.prog, "dossiers", "A", "om")
        os.makedirs(self.om)
        os.makedirs(os.path.join(self.prog, "dossiers", "A", "chat"))
        self.binaire = shutil.copy(binaire, os.path.join(self.prog, os.path.basename(binaire)))
        with open(os.path.join(self.om, "A.mae"), "w") as f:
            json.dump(SOCIETE, f)
        ident = json.dumps({"login": "Administrateur", "motDePasse": "Mdp-Arret-5150"})
        subprocess.run(self.lanceur + [outil, os.path.join(self.prog, "dossiers", "A", "chat",
                                                          "secrets.dat")],
                       input=ident.encode(), env=self.env, check=True, capture_output=True)
        self.noms = [f"d{i:05}.json" for i in range(n)]
        for i, nom in enumerate(self.noms):
            self.deposer(nom, i)

    def deposer(self, nom, i):
        with open(os.path.join(self.om, nom), "w") as f:
            json.dump(demande(i, self.avec_cle), f)

    def redeposer(self):
        """Every request dropped again under another name, with its key."""
        self.renvois = [f"e{i:05}.json" for i in range(self.n)]
        for i, nom in enumerate(self.renvois):
            self.deposer(nom, i)

    def lancer(self, arguments, entree=None):
        return subprocess.Popen(self.lanceur + [self.binaire] + arguments, cwd=self.prog, env=self.env,
                                stdin=subprocess.PIPE if entree is not None else subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def balayer(self):
        p = self.lancer([])
        sortie, erreur = p.communicate(timeout=600)
        return p.returncode, sortie, erreur

    def travailleur(self, noms):
        """The answers of an unkilled worker to the paths of `noms`, in order."""
        p = self.lancer(["--worker"], entree=True)
        lignes = "".join(json.dumps({"fichier": os.path.join(self.om, n)}) + "\n" for n in noms)
        sortie, _ = p.communicate(lignes.encode(), timeout=600)
        return reponses_travailleur(sortie)[1:]

    def verifier(self, reponses):
        """Les fautes trouvées : chaque demande une fois, aucune écrite deux fois ; une demande
        archivée en succès est écrite une fois, une demande en échec jamais, et les numéros
        d'écriture sont distincts."""
        fautes = []
        ou = collections.Counter()
        lieux = {}
        renvois = getattr(self, "renvois", [])
        for dossier in ("", "archives", "archives_erreurs"):
            chemin = os.path.join(self.om, dossier)
            for nom in os.listdir(chemin) if os.path.isdir(chemin) else []:
                if nom in lieux or nom[:1] in "de" and nom.endswith(".json"):
                    ou[nom] += 1
                    lieux[nom] = dossier or "om"
        for nom in self.noms + renvois:
            if ou[nom] != 1:
                fautes.append(f"{nom} présent {ou[nom]} fois")
        restes = [n for n in os.listdir(self.om) if n.endswith(".tmp") or ".tmp" in n]
        en_cours = os.path.join(self.om, ".en-cours")
        if os.path.isdir(en_cours):
            # A worker killed between writing an answer and removing its marker leaves the marker
            # with that answer, for a resend of the path that the feeding program, answered, will
            # not make.
            restes += [".en-cours/" + n for n in os.listdir(en_cours)
                       if n != ".reclamations"
                       and not (n in self.livrees and lieux.get(n, "om") != "om"
                                and "reponse" in lire_json(os.path.join(en_cours, n)))]
            restes += [f".en-cours/.reclamations case {k}" for k in reclamations(en_cours)]
        if restes:
            fautes.append(f"fichiers restants : {restes}")
        try:
            societe = charger_societe(os.path.join(self.om, "A.mae"))
        except Exception as e:  # the company file must always load
            return fautes + [f"fichier société illisible : {e}"]
        ecrites = collections.Counter()
        numeros = collections.Counter()
        for e in societe.get("compta", {}).get("ecritures", []):
            ecrites[e.get("EC_Reference") or e.get("EC_RefPiece")] += 1
            numeros[e.get("EC_No")] += 1
        doubles = [n for n, c in numeros.items() if c > 1]
        if doubles:
            fautes.append(f"numéros d'écriture stockés deux fois : {doubles[:10]}")
        for i, nom in enumerate(self.noms):
            ref = "R" + nom[1:6]
            attendu = ecrites[ref] // 2  # two lines per request
            # With its key resent, the request and its resend post once between them.
            fichiers = [nom] + renvois[i:i + 1]
            if any(lieux.get(f) == "archives" for f in fichiers):
                if attendu != 1:
                    fautes.append(f"{fichiers} archivée en succès, écrite {attendu} fois")
            elif any(reponses.get(f) == "DEMANDE_INTERROMPUE" for f in fichiers):
                if attendu > 1:
                    fautes.append(f"{fichiers} interrompue, écrite {attendu} fois")
            elif attendu != 0:
                fautes.append(f"{fichiers} en échec ({[reponses.get(f) for f in fichiers]}), "
                              f"écrite {attendu} fois")
        return fautes


def lire_json(chemin):
    try:
        with open(chemin, "rb") as f:
            return json.load(f)
    except ValueError:
        return {}


def reclamations(en_cours, taille=8192):
    """The slots of the company's shared file of claims that still hold one."""
    try:
        with open(os.path.join(en_cours, ".reclamations"), "rb") as f:
            octets = f.read()
    except FileNotFoundError:
        return []
    cases = (octets[k:k + taille] for k in range(0, len(octets), taille))
    return [k for k, c in enumerate(cases) if c.split(b"\0")[0].strip()]


def reponses_travailleur(sortie):
    """The whole marked lines of a worker's output: its ready object, then one answer per path."""
    return [json.loads(l[len(MARQUEUR):]) for l in sortie.split(b"\n")[:-1]
            if l.startswith(MARQUEUR)]


def code(reponse):
    return (reponse.get("erreurs") or [{"code": "ok"}])[0]["code"]


def codes(sortie):
    reponses = {}
    for r in json.loads(sortie or b"[]"):
        erreurs = r["reponse"].get("erreurs") or [{"code": "ok"}]
        reponses[re.split(r"[\\/]", r["fichier"])[-1]] = erreurs[0]["code"]
    return reponses


def passage(args, mode, avec_cle, graine, bilan):
    base = tempfile.mkdtemp(prefix="arret-")
    try:
        arbre = Arbre(base, args.binaire, args.outil, args.demandes, args.lanceur, avec_cle)
        hasard = random.Random(graine)
        reponses = {}
        if mode == "double":
            a, b = arbre.lancer([]), arbre.lancer([])
            for p in (a, b):
                sortie, _ = p.communicate(timeout=600)
                # A file archived by the other process since the listing is absent, not handled.
                vus = {n: c for n, c in codes(sortie).items() if c != "FICHIER_INTROUVABLE"}
                doubles = set(vus) & set(reponses)
                if doubles:
                    return [f"traitée par les deux processus : "
                            f"{[(d, reponses[d], vus[d]) for d in sorted(doubles)[:5]]}"]
                reponses.update(vus)
                bilan["absentes"] += len(codes(sortie)) - len(vus)
        else:
            if mode == "balayage":
                p = arbre.lancer([])
            else:
                p = arbre.lancer(["--worker"], entree=True)
                lignes = "".join(json.dumps({"fichier": os.path.join(arbre.om, n)}) + "\n"
                                 for n in arbre.noms)
                p.stdin.write(lignes.encode())
                p.stdin.flush()
            time.sleep(hasard.uniform(0, args.fenetre))
            tue = p.poll() is None
            if tue:
                p.send_signal(signal.SIGKILL)
                bilan["tues"] += 1
            sortie, _ = p.communicate()
            if mode == "travailleur":
                # The paths left without an answer, sent again in the same order.
                recues = max(len(reponses_travailleur(sortie)) - 1, 0)
                if tue:
                    arbre.livrees = set(arbre.noms[recues - 1:recues])
                restes = arbre.noms[recues:]
                for nom, r in zip(restes, arbre.travailleur(restes)):
                    reponses[nom] = code(r)
                    if code(r) == "FICHIER_INTROUVABLE":
                        return [f"{nom} renvoyée après l'arrêt : {r}"]
                bilan["renvoyees"] += len(restes)
        if avec_cle:
            arbre.redeposer()
        statut, sortie, erreur = arbre.balayer()
        if statut != 0:
            return [f"balayage de reprise : statut {statut}, {erreur[:300]!r}"]
        reponses.update(codes(sortie))
        bilan["interrompues"] += sum(1 for c in reponses.values() if c == "DEMANDE_INTERROMPUE")
        return arbre.verifier(reponses)
    finally:
        shutil.rmtree(base, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binaire")
    ap.add_argument("outil")
    ap.add_argument("--demandes", type=int, default=300)
    ap.add_argument("--duree", type=float, default=600, help="secondes au plus")
    ap.add_argument("--fenetre", type=float, default=0,
                    help="instant d'arrêt au plus (s) ; par défaut la durée d'un balayage entier")
    ap.add_argument("--graine", type=int, default=int(time.time()))
    ap.add_argument("--lanceur", help="commande qui lance le programme et l'outil (Wine)")
    args = ap.parse_args()
    if not args.fenetre:
        base = tempfile.mkdtemp(prefix="arret-")
        debut = time.monotonic()
        Arbre(base, args.binaire, args.outil, args.demandes, args.lanceur).balayer()
        args.fenetre = time.monotonic() - debut
        shutil.rmtree(base, ignore_errors=True)
    fin = time.monotonic() + args.duree
    bilan = collections.Counter()
    n = 0
    while time.monotonic() < fin or n < 6:
        mode = ("balayage", "travailleur", "double")[n % 3]
        avec_cle = n % 6 >= 3
        fautes = passage(args, mode, avec_cle, args.graine + n, bilan)
        bilan[mode] += 1
        bilan["cles"] += avec_cle
        n += 1
        if fautes:
            print(f"FAUTE passage {n} ({mode}{', clés' if avec_cle else ''}, "
                  f"graine {args.graine + n - 1}) :", *fautes[:10], sep="\n  ")
            return 1
    print(f"{args.demandes} demandes, arrêt dans les {args.fenetre:.2f} s : {n} passages (balayage {bilan['balayage']}, travailleur {bilan['travailleur']}, "
          f"double {bilan['double']} ; {bilan['cles']} avec clés renvoyées), {bilan['tues']} "
          f"arrêts brutaux, {bilan['renvoyees']} chemins renvoyés après l'arrêt d'un travailleur, "
          f"{bilan['interrompues']} demandes interrompues, {bilan['absentes']} absentes au moment "
          f"de leur lecture (deux balayages), aucune faute (graine {args.graine})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
