#!/usr/bin/env python3
"""Client of the Vandrake worker (`vandrake --worker`), standard library only.

As a module:

    with Travailleur(r"C:\\Vandrake\\vandrake.exe", journal="vandrake-erreurs.log") as t:
        reponse = t.demander(r"C:\\Vandrake\\dossiers\\Durand\\om\\0001-client.json")

As a command, one answer line per request, in order:

    python3 vandrake_client.py [--delai S] [--journal FICHIER] VANDRAKE DEMANDE.json...

What it takes care of:
- the worker is started on the first request, its ready line read before anything is sent;
- one request at a time, its answer awaited at most `delai` seconds;
- standard error is read all the time into the log: a worker whose standard error nobody reads
  blocks as soon as the pipe is full;
- a worker that exits is started again for the next request; one that does not answer in time is
  killed (a late answer would be taken for the next request's) and started again;
- closing ends the input, so that the worker closes its Sage connection and exits.

A request whose answer did not come (the worker stopped or did not answer in time) gets an answer
made here, with the code TRAVAILLEUR_ARRETE or DELAI_DEPASSE: whether Sage holds part of it is
unknown; send the same file again only as the deployment guide says.
"""

import argparse
import json
import os
import queue
import subprocess
import sys
import threading

MARQUEUR = b"@@VANDRAKE@@ "


class EchecTravailleur(Exception):
    """The request's answer did not come; `code` is TRAVAILLEUR_ARRETE or DELAI_DEPASSE."""

    def __init__(self, code, message):
        super().__init__(message)
        self.code = code

    def reponse(self):
        return {"ok": False, "erreurs": [{"code": self.code, "message": str(self)}]}


class _Processus:
    """One running worker: its process and the two threads that read its outputs."""

    def __init__(self, commande, journal, verrou_journal):
        self.popen = subprocess.Popen(commande, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, bufsize=0)
        self.reponses = queue.Queue()
        self.lecteurs = [
            threading.Thread(target=self._lire_sortie, daemon=True),
            threading.Thread(target=self._lire_erreurs, args=(journal, verrou_journal),
                             daemon=True),
        ]
        for lecteur in self.lecteurs:
            lecteur.start()

    def _lire_sortie(self):
        # Only marked lines are answers; None tells the end of the output.
        for ligne in self.popen.stdout:
            if ligne.startswith(MARQUEUR):
                self.reponses.put(ligne[len(MARQUEUR):])
        self.reponses.put(None)

    def _lire_erreurs(self, journal, verrou):
        for ligne in self.popen.stderr:
            if journal is not None:
                with verrou:
                    journal.write(ligne)
                    journal.flush()

    def attendre(self, delai):
        """The next answer (bytes), or None when the worker's output ended."""
        return self.reponses.get(timeout=delai)

    def envoyer(self, ligne):
        self.popen.stdin.write(ligne)
        self.popen.stdin.flush()

    def arreter(self, delai):
        """Ends the input and waits for the exit; kills the worker if it does not exit in time."""
        try:
            self.popen.stdin.close()
        except OSError:
            pass
        try:
            self.popen.wait(timeout=delai)
        except subprocess.TimeoutExpired:
            self.popen.kill()
            self.popen.wait()
        self._finir()
        return self.popen.returncode

    def tuer(self):
        self.popen.kill()
        self.popen.wait()
        self._finir()

    def _finir(self):
        # A process the worker started may keep its standard error open: the wait is bounded.
        # A stream still being read is left to its thread (closing it would wait on that read).
        try:
            self.popen.stdin.close()
        except OSError:
            pass
        for lecteur, flux in zip(self.lecteurs, (self.popen.stdout, self.popen.stderr)):
            lecteur.join(timeout=5)
            if not lecteur.is_alive():
                flux.close()


class Travailleur:
    """A worker kept for one company: `demander` sends one request file and answers its response.

    `vandrake` is the program's path, or a list when it is run through a launcher. `journal` is a
    path or a binary file that receives the worker's standard error (None drops it; it is read in
    any case). `delai` is the most seconds to wait for one answer, `delai_demarrage` for the ready
    line, `delai_fermeture` for the exit once the input is closed.
    """

    def __init__(self, vandrake, journal=None, delai=300.0, delai_demarrage=60.0,
                 delai_fermeture=30.0):
        self.commande = ([vandrake] if isinstance(vandrake, str) else list(vandrake)) + ["--worker"]
        self.delai = delai
        self.delai_demarrage = delai_demarrage
        self.delai_fermeture = delai_fermeture
        self.version = None
        self._verrou_journal = threading.Lock()
        self._journal_a_fermer = None
        if isinstance(journal, (str, os.PathLike)):
            self._journal_a_fermer = open(journal, "ab")
            journal = self._journal_a_fermer
        self._journal = journal
        self._processus = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.fermer()

    @property
    def pid(self):
        """The running worker's process id; None when none runs."""
        return self._processus.popen.pid if self._processus else None

    def demarrer(self):
        """Starts the worker if none runs and reads its ready line."""
        if self._processus is not None and self._processus.popen.poll() is None:
            return
        self._abandonner()
        try:
            self._processus = _Processus(self.commande, self._journal, self._verrou_journal)
        except OSError as e:
            raise EchecTravailleur("TRAVAILLEUR_ARRETE", f"lancement impossible : {e}") from e
        try:
            ligne = self._processus.attendre(self.delai_demarrage)
        except queue.Empty:
            self._abandonner()
            raise EchecTravailleur("DELAI_DEPASSE", "le travailleur ne s'est pas annoncé prêt en "
                                   f"{self.delai_demarrage:g} s")
        pret = _decoder(ligne)
        if not isinstance(pret, dict) or pret.get("pret") is not True:
            self._abandonner()
            raise EchecTravailleur("TRAVAILLEUR_ARRETE", "le travailleur s'est arrêté au démarrage")
        self.version = pret.get("version")

    def demander(self, fichier, delai=None):
        """The worker's response (a dict) to the request file `fichier`.

        Raises EchecTravailleur when the answer did not come; the next call starts a new worker.
        """
        return json.loads(self.demander_ligne(fichier, delai))

    def demander_ligne(self, fichier, delai=None):
        """The same response as the worker wrote it: its JSON, in bytes, without the marker."""
        self.demarrer()
        ligne = json.dumps({"fichier": str(fichier)}, ensure_ascii=False).encode("utf-8") + b"\n"
        try:
            self._processus.envoyer(ligne)
        except OSError:
            pass  # the end of its output tells it
        try:
            reponse = self._processus.attendre(self.delai if delai is None else delai)
        except queue.Empty:
            self._abandonner()
            raise EchecTravailleur("DELAI_DEPASSE",
                                   f"pas de réponse en {self.delai if delai is None else delai:g} "
                                   "s : travailleur arrêté")
        if not isinstance(_decoder(reponse), dict):
            self._abandonner()
            raise EchecTravailleur("TRAVAILLEUR_ARRETE",
                                   "le travailleur s'est arrêté avant de répondre")
        return reponse.rstrip(b"\r\n")

    def fermer(self):
        """Ends the worker's input, waits for its exit, closes the log the client opened; the
        worker's exit status, None when none was running."""
        code = None
        if self._processus is not None:
            code = self._processus.arreter(self.delai_fermeture)
            self._processus = None
        if self._journal_a_fermer is not None:
            self._journal_a_fermer.close()
            self._journal_a_fermer = None
        return code

    def _abandonner(self):
        if self._processus is not None:
            self._processus.tuer()
            self._processus = None


def _decoder(ligne):
    if ligne is None:
        return None
    try:
        return json.loads(ligne.decode("utf-8"))
    except ValueError:
        return None


def main(arguments=None):
    ap = argparse.ArgumentParser(
        description="Fait traiter des demandes par un travailleur Vandrake, une réponse par ligne.")
    ap.add_argument("--delai", type=float, default=300.0,
                    help="secondes d'attente d'une réponse (300 par défaut)")
    ap.add_argument("--journal", help="fichier qui reçoit la sortie d'erreur du travailleur "
                    "(par défaut, la sortie d'erreur de cette commande)")
    ap.add_argument("--lanceur", help="commande qui lance le programme (par exemple Wine)")
    ap.add_argument("vandrake", help="chemin du programme vandrake")
    ap.add_argument("demandes", nargs="+", help="fichiers de demande, traités dans l'ordre")
    args = ap.parse_args(arguments)

    commande = ([args.lanceur] if args.lanceur else []) + [args.vandrake]
    journal = args.journal if args.journal else sys.stderr.buffer
    sortie = sys.stdout.buffer
    with Travailleur(commande, journal=journal, delai=args.delai) as travailleur:
        for demande in args.demandes:
            try:
                ligne = travailleur.demander_ligne(demande)
            except EchecTravailleur as echec:
                ligne = json.dumps(echec.reponse(), ensure_ascii=False,
                                   separators=(",", ":")).encode("utf-8")
            sortie.write(ligne + b"\n")
            sortie.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
