/* An allocation counter, loaded by LD_PRELOAD: every call to malloc, calloc, realloc and the
   aligned allocations (operator new goes through malloc) is counted, then passed on to the C
   library's own. At exit the count is written, as a decimal line, to the file named by
   BENCH_ALLOCATIONS (nothing is written without it).

   cc -O2 -shared -fPIC -o allocations.so allocations.c */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

extern void* __libc_malloc(size_t taille);
extern void* __libc_calloc(size_t nombre, size_t taille);
extern void* __libc_realloc(void* ancien, size_t taille);
extern void* __libc_memalign(size_t alignement, size_t taille);

static unsigned long long compte;

static void compter(void) {
  __atomic_fetch_add(&compte, 1, __ATOMIC_RELAXED);
}

void* malloc(size_t taille) {
  compter();
  return __libc_malloc(taille);
}

void* calloc(size_t nombre, size_t taille) {
  compter();
  return __libc_calloc(nombre, taille);
}

void* realloc(void* ancien, size_t taille) {
  compter();
  return __libc_realloc(ancien, taille);
}

void* memalign(size_t alignement, size_t taille) {
  compter();
  return __libc_memalign(alignement, taille);
}

void* aligned_alloc(size_t alignement, size_t taille) {
  compter();
  return __libc_memalign(alignement, taille);
}

int posix_memalign(void** resultat, size_t alignement, size_t taille) {
  compter();
  if (alignement < sizeof(void*) || (alignement & (alignement - 1)) != 0) {
    return EINVAL;
  }
  void* p = __libc_memalign(alignement, taille);
  if (p == NULL && taille != 0) {
    return ENOMEM;
  }
  *resultat = p;
  return 0;
}

/* The count as a decimal line, written without allocating. */
__attribute__((destructor)) static void ecrire(void) {
  const char* chemin = getenv("BENCH_ALLOCATIONS");
  if (chemin == NULL) {
    return;
  }
  char texte[24];
  size_t n = sizeof texte;
  texte[--n] = '\n';
  unsigned long long v = __atomic_load_n(&compte, __ATOMIC_RELAXED);
  do {
    texte[--n] = (char)('0' + v % 10);
    v /= 10;
  } while (v != 0);
  int d = open(chemin, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (d >= 0) {
    (void)!write(d, texte + n, sizeof texte - n);
    close(d);
  }
}
