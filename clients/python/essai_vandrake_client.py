"""The example client against the built program (VANDRAKE, through VANDRAKE_LANCEUR under Wine)
and against small stand-in workers for what the program cannot be made to do on demand (hang,
stop while answering); and the program's worker itself, its standard error left unread.

    VANDRAKE=build/linux-test/src/app/vandrake python3 -m unittest essai_vandrake_client
"""
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

import vandrake_client as client

ICI = os.path.dirname(os.path.abspath(__file__))
DEMANDES = int(os.environ.get("VANDRAKE_DEMANDES", "5000"))


def programme(dossier):
    """A copy of the built program in `dossier` (its logs go beside it), with its launcher."""
    source = os.environ["VANDRAKE"]
    copie = os.path.join(dossier, os.path.basename(source))
    shutil.copy2(source, copie)
    lanceur = os.environ.get("VANDRAKE_LANCEUR")
    return ([lanceur] if lanceur else []) + [copie]


def absents(dossier, n):
    return [os.path.join(dossier, "dossiers", "A", "om", f"absente-{i:05}.json") for i in range(n)]


class AvecDossier(unittest.TestCase):
    def setUp(self):
        self.dossier = tempfile.mkdtemp(prefix="vandrake-client-")
        self.addCleanup(shutil.rmtree, self.dossier, ignore_errors=True)


class ContreLeProgramme(AvecDossier):
    def test_des_milliers_de_demandes_en_echec_sans_blocage(self):
        # Each missing request costs the worker a warning line on standard error: far more than
        # a pipe holds, which stops a worker whose standard error nobody reads. A copy of the
        # program runs, so that the log each missing request leaves stays in the test's folder.
        chemins = absents(self.dossier, DEMANDES)
        journal = os.path.join(self.dossier, "erreurs.log")
        debut = time.monotonic()
        r = subprocess.run([sys.executable, os.path.join(ICI, "vandrake_client.py"),
                            "--journal", journal, "--delai", "60"]
                           + (["--lanceur", os.environ["VANDRAKE_LANCEUR"]]
                              if os.environ.get("VANDRAKE_LANCEUR") else [])
                           + programme(self.dossier)[-1:] + chemins,
                           capture_output=True, timeout=600, cwd=self.dossier)
        duree = time.monotonic() - debut
        self.assertEqual(r.returncode, 0, r.stderr.decode("utf-8", "replace"))
        lignes = r.stdout.decode("utf-8").splitlines()
        self.assertEqual(len(lignes), len(chemins))
        for chemin, ligne in zip(chemins, lignes):
            reponse = json.loads(ligne)
            self.assertEqual(reponse["erreurs"][0]["code"], "FICHIER_INTROUVABLE", ligne)
            self.assertIn(chemin, reponse["erreurs"][0]["message"])
        with open(journal, "rb") as f:
            erreurs = f.read()
        self.assertGreater(len(erreurs), 64 * 1024)
        self.assertEqual(erreurs.count(b"avertissement: archivage de "), len(chemins))
        self.assertEqual(r.stderr, b"")
        print(f"\n{len(chemins)} demandes en {duree:.1f} s, {len(erreurs)} octets d'erreurs",
              file=sys.stderr)

    def test_le_travailleur_repond_sans_lecteur_de_sa_sortie_d_erreur(self):
        # The setup the client avoids: standard error piped and not read while the requests go.
        chemins = absents(self.dossier, min(DEMANDES, 1500))
        p = subprocess.Popen(programme(self.dossier) + ["--worker"], stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, bufsize=0)
        self.addCleanup(lambda: (p.kill(), p.wait(), p.stdout.close(), p.stderr.close()))

        def ligne(numero):
            lisibles, _, _ = select.select([p.stdout], [], [], 30)
            self.assertTrue(lisibles, f"pas de réponse à la demande {numero}")
            return p.stdout.readline()

        self.assertTrue(ligne(0).startswith(client.MARQUEUR + b'{"pret":true'))
        for numero, chemin in enumerate(chemins, 1):
            p.stdin.write(json.dumps({"fichier": chemin}).encode() + b"\n")
            reponse = json.loads(ligne(numero)[len(client.MARQUEUR):])
            self.assertEqual(reponse["erreurs"][0]["code"], "FICHIER_INTROUVABLE")
        # Read at last: what waited comes out, then how many warnings were dropped.
        p.stdin.close()
        erreurs = p.stderr.read()
        self.assertEqual(p.wait(timeout=60), 0)
        ecrits = erreurs.count(b"avertissement: archivage de ")
        perdus = re.findall(rb"avertissement: ([0-9]+) message\(s\) de la sortie d'erreur "
                            rb"perdu\(s\), elle n'\xc3\xa9tait pas lue\n", erreurs)
        self.assertEqual(len(perdus), 1, erreurs[-500:])
        self.assertEqual(ecrits + int(perdus[0]), len(chemins))
        self.assertTrue(erreurs.endswith(b"\n"))

    def test_un_travailleur_tue_est_relance(self):
        chemins = absents(self.dossier, 60)
        journal = os.path.join(self.dossier, "erreurs.log")
        t = client.Travailleur(programme(self.dossier), journal=journal, delai=60)
        pids, codes = [], []
        for i, chemin in enumerate(chemins):
            if i == 30:
                os.kill(t.pid, signal.SIGKILL)
            try:
                reponse = t.demander(chemin)
                codes.append(reponse["erreurs"][0]["code"])
                self.assertIn(chemin, reponse["erreurs"][0]["message"])
            except client.EchecTravailleur as echec:
                codes.append(echec.code)
            pids.append(t.pid)
        self.assertRegex(t.version, r"^[0-9]+\.[0-9]+\.[0-9]+$")
        self.assertEqual(t.fermer(), 0)
        self.assertIsNone(t.pid)
        # The request sent to the dying worker alone may have no answer; a new worker takes
        # the rest.
        self.assertEqual(codes[:30], ["FICHIER_INTROUVABLE"] * 30)
        self.assertIn(codes[30], ("FICHIER_INTROUVABLE", "TRAVAILLEUR_ARRETE"))
        self.assertEqual(codes[31:], ["FICHIER_INTROUVABLE"] * 29)
        self.assertEqual(len(set(pids[:30])), 1)
        self.assertEqual(len(set(pids[31:])), 1)
        self.assertNotEqual(pids[0], pids[31])


# A worker of the protocol that misbehaves on request: "bloque" is never answered, "meurt" ends
# the process before its answer; it writes noise on both outputs, and its standard error first
# holds more than a pipe.
FAUX = textwrap.dedent(r"""
    import json, os, sys, time
    sys.stderr.write("x" * 200000 + "\n"); sys.stderr.flush()
    if "muet" in sys.argv:
        time.sleep(3600)
    out = sys.stdout.buffer
    out.write(b"bruit\n@@VANDRAKE@@ {\"pret\":true,\"version\":\"0.0\"}\n"); out.flush()
    for ligne in sys.stdin.buffer:
        fichier = json.loads(ligne)["fichier"]
        if "meurt" in fichier:
            os._exit(3)
        if "bloque" in fichier:
            time.sleep(3600)
        sys.stderr.write(f"avertissement: {fichier}\n"); sys.stderr.flush()
        out.write(b"autre ligne\n@@VANDRAKE@@ "
                  + json.dumps({"ok": True, "fichier": fichier, "pid": os.getpid()}).encode()
                  + b"\n")
        out.flush()
""")


class ContreUnFauxTravailleur(AvecDossier):
    def faux(self, *options):
        chemin = os.path.join(self.dossier, "faux.py")
        with open(chemin, "w") as f:
            f.write(FAUX)
        return [sys.executable, chemin, *options]

    def test_reponses_delai_et_arret_en_cours_de_demande(self):
        journal = os.path.join(self.dossier, "erreurs.log")
        cas = [("a", None), ("bloque", "DELAI_DEPASSE"), ("b", None), ("meurt", "TRAVAILLEUR_ARRETE"),
               ("c", None)]
        with client.Travailleur(self.faux(), journal=journal, delai=2) as t:
            pids = []
            for fichier, echec in cas:
                with self.subTest(fichier=fichier):
                    if echec is None:
                        reponse = t.demander(fichier)
                        self.assertEqual(reponse["fichier"], fichier)
                        pids.append(reponse["pid"])
                    else:
                        with self.assertRaises(client.EchecTravailleur) as e:
                            t.demander(fichier)
                        self.assertEqual(e.exception.code, echec)
                        self.assertEqual(e.exception.reponse()["erreurs"][0]["code"], echec)
            self.assertEqual(t.version, "0.0")
        self.assertEqual(len(set(pids)), 3)  # a new worker after each failure
        with open(journal, "rb") as f:
            erreurs = f.read()
        self.assertEqual(erreurs.count(b"x" * 200000), 3)
        self.assertEqual([l for l in erreurs.splitlines() if l.startswith(b"avertissement")],
                         [b"avertissement: a", b"avertissement: b", b"avertissement: c"])

    def test_un_programme_absent(self):
        t = client.Travailleur(os.path.join(self.dossier, "absent"))
        with self.assertRaises(client.EchecTravailleur) as e:
            t.demander("a")
        self.assertEqual(e.exception.code, "TRAVAILLEUR_ARRETE")
        self.assertIn("lancement impossible", str(e.exception))

    def test_un_travailleur_qui_ne_s_annonce_pas(self):
        t = client.Travailleur(self.faux("muet"), delai_demarrage=1)
        with self.assertRaises(client.EchecTravailleur) as e:
            t.demander("a")
        self.assertEqual(e.exception.code, "DELAI_DEPASSE")
        self.assertIsNone(t.pid)
        self.assertIsNone(t.fermer())

    def test_la_commande(self):
        enveloppe = os.path.join(self.dossier, "vandrake")
        with open(enveloppe, "w") as f:
            f.write(f"#!/bin/sh\nexec {sys.executable} {os.path.join(self.dossier, 'faux.py')} \"$@\"\n")
        os.chmod(enveloppe, 0o755)
        self.faux()
        r = subprocess.run([sys.executable, os.path.join(ICI, "vandrake_client.py"),
                            "--delai", "2", enveloppe, "a", "bloque", "b"],
                           capture_output=True, timeout=120, cwd=self.dossier)
        self.assertEqual(r.returncode, 0, r.stderr[-2000:])
        lignes = [json.loads(l) for l in r.stdout.decode().splitlines()]
        self.assertEqual([l.get("fichier") for l in lignes], ["a", None, "b"])
        self.assertEqual(lignes[1]["erreurs"][0]["code"], "DELAI_DEPASSE")
        # Without --journal, the worker's standard error is the command's.
        self.assertEqual(r.stderr.count(b"x" * 200000), 2)


if __name__ == "__main__":
    unittest.main()
