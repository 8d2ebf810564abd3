/* The floor of a request: only the file work that any program handling it must do.

   plancher <fichier société> <liste des demandes> <reussite 0|1> <synchroniser 0|1> [marque 0|1]

   For each request path of the list (one a line): read the request, read the credentials file of
   its company (../chat/secrets.dat) and look at the company file, create the log folder and its
   log, write the log's lines one write each, close it, move the request into archives/, write one
   response line on standard output. A successful request also appends one record to the company
   file's journal, synced to disk (as a durable commit is) when asked. With "marque", a successful
   request is also claimed before that append as the program claims it: a marker
   om/.en-cours/<name>, made whole and locked in one step (O_TMPFILE, flock, write, linkat), held
   until the request is archived, then removed. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

enum { lignesDuLog = 10 };

static int lireTout(const char* chemin, char* tampon, size_t taille) {
  int d = open(chemin, O_RDONLY | O_CLOEXEC);
  if (d < 0) {
    return -1;
  }
  ssize_t lus = read(d, tampon, taille - 1);
  close(d);
  if (lus < 0) {
    return -1;
  }
  tampon[lus] = '\0';
  return (int)lus;
}

static int ecrireTout(int d, const char* octets, size_t taille) {
  while (taille > 0) {
    ssize_t n = write(d, octets, taille);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return -1;
    }
    octets += n;
    taille -= (size_t)n;
  }
  return 0;
}

/* The claim on a request: an unnamed file of om/.en-cours, locked and filled, then linked under
   the request's name. Its descriptor, or -1. */
static int reserver(const char* om, const char* nom, char* marque, size_t taille) {
  char dossier[8192], lien[64];
  snprintf(dossier, sizeof dossier, "%s/.en-cours", om);
  int d = open(dossier, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (d < 0 && errno == ENOENT && mkdir(dossier, 0777) == 0) {
    d = open(dossier, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  }
  if (d < 0) {
    return -1;
  }
  static const char contenu[] = "{\"processus\":1,\"debut\":\"2026-01-01 00:00:00.000\"}";
  snprintf(lien, sizeof lien, "/proc/self/fd/%d", d);
  snprintf(marque, taille, "%s/%s", dossier, nom);
  if (flock(d, LOCK_EX | LOCK_NB) != 0 || pwrite(d, contenu, sizeof contenu - 1, 0) < 0 ||
      linkat(AT_FDCWD, lien, AT_FDCWD, marque, AT_SYMLINK_FOLLOW) != 0) {
    close(d);
    return -1;
  }
  return d;
}

static int demande(const char* societe, const char* chemin, int reussite, int synchroniser,
                   int marquer) {
  char tampon[65536];
  char copie[4096], om[4096], nom[1024], cible[8192], ligne[8192];
  if (lireTout(chemin, tampon, sizeof tampon) < 0) {
    return -1;
  }
  snprintf(copie, sizeof copie, "%s", chemin);
  snprintf(om, sizeof om, "%s", dirname(copie));
  snprintf(nom, sizeof nom, "%s", strrchr(chemin, '/') ? strrchr(chemin, '/') + 1 : chemin);

  snprintf(cible, sizeof cible, "%s/../chat/secrets.dat", om);
  if (lireTout(cible, tampon, sizeof tampon) < 0) {
    return -1;
  }
  struct stat info;
  if (stat(societe, &info) != 0) {
    return -1;
  }

  snprintf(cible, sizeof cible, "%s/logs", om);
  if (mkdir(cible, 0777) != 0 && errno != EEXIST) {
    return -1;
  }
  snprintf(cible, sizeof cible, "%s/logs/%.*s.log", om, (int)(strlen(nom) - 5), nom);
  int log = open(cible, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (log < 0) {
    return -1;
  }
  for (int i = 0; i < lignesDuLog; ++i) {
    int n = snprintf(ligne, sizeof ligne, "2026-01-01 00:00:00.000 étape %d de %s\n", i, nom);
    if (ecrireTout(log, ligne, (size_t)n) != 0) {
      close(log);
      return -1;
    }
  }
  close(log);

  char marque[8192];
  int reservation = -1;
  if (reussite && marquer && (reservation = reserver(om, nom, marque, sizeof marque)) < 0) {
    return -1;
  }
  if (reussite) {
    snprintf(cible, sizeof cible, "%s.plancher", societe);
    int journal = open(cible, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (journal < 0) {
      return -1;
    }
    int n =
        snprintf(ligne, sizeof ligne,
                 "{\"operations\":[{\"ranger\":\"compta.collaborateurs\",\"champ\":\"CO_Identite\","
                 "\"enregistrement\":{\"Matricule\":\"%s\",\"Nom\":\"%s\"}}]}\n",
                 nom, nom);
    int echec =
        ecrireTout(journal, ligne, (size_t)n) != 0 || (synchroniser && fdatasync(journal) != 0);
    close(journal);
    if (echec) {
      return -1;
    }
  }

  snprintf(cible, sizeof cible, "%s/archives", om);
  if (mkdir(cible, 0777) != 0 && errno != EEXIST) {
    return -1;
  }
  snprintf(cible, sizeof cible, "%s/archives/%s", om, nom);
  if (rename(chemin, cible) != 0) {
    return -1;
  }
  if (reservation >= 0) {
    unlink(marque);
    close(reservation);
  }
  int n = snprintf(ligne, sizeof ligne, "{\"ok\":%s,\"fichier\":\"%s\"}\n",
                   reussite ? "true" : "false", chemin);
  return ecrireTout(STDOUT_FILENO, ligne, (size_t)n);
}

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    fprintf(stderr, "usage: plancher <fichier société> <liste des demandes> <reussite 0|1> "
                    "<synchroniser 0|1> [marque 0|1]\n");
    return 2;
  }
  FILE* liste = fopen(argv[2], "r");
  if (liste == NULL) {
    perror(argv[2]);
    return 1;
  }
  char chemin[4096];
  int statut = 0;
  while (fgets(chemin, sizeof chemin, liste) != NULL) {
    chemin[strcspn(chemin, "\n")] = '\0';
    if (chemin[0] != '\0' &&
        demande(argv[1], chemin, atoi(argv[3]), atoi(argv[4]), argc == 6 && atoi(argv[5])) != 0) {
      perror(chemin);
      statut = 1;
    }
  }
  fclose(liste);
  return statut;
}
