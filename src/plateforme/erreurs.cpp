// Standard error, written in place or, while a worker serves, by a thread of its own: a standard
// error that nobody reads then stops that thread, never the answers.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fmt/format.h>
#include <mutex>
#include <string>
#include <thread>

#include "plateforme/systeme.h"

namespace vandrake::plateforme {
namespace {

// Beyond this, what waits is not being read: the next messages are dropped and counted.
constexpr std::size_t attenteMaximale = 64 * 1024;
// The end's wait for what is still to write, once no byte has gone out for this long.
constexpr auto sansProgresMaximal = std::chrono::seconds(2);

struct Ecrivain {
  std::mutex verrou;
  std::condition_variable signal;
  bool actif = false;
  bool fil = false;
  bool filEnMarche = false;
  std::string attente;
  std::size_t enCours = 0; // bytes of the write under way
  std::size_t perdus = 0;
  std::uint64_t lots = 0; // writes finished, for the end's wait
};

// Never destroyed: the thread may still be in a write when the process ends.
Ecrivain& ecrivain() {
  static Ecrivain* e = new Ecrivain;
  return *e;
}

bool resteAEcrire(const Ecrivain& e) {
  return !e.attente.empty() || e.enCours > 0 || e.perdus > 0;
}

void ecrireEnFond(Ecrivain& e) {
  std::unique_lock verrou(e.verrou);
  e.filEnMarche = true;
  e.signal.notify_all();
  for (;;) {
    e.signal.wait(verrou, [&] { return !e.attente.empty() || e.perdus > 0; });
    std::string lot = std::move(e.attente);
    e.attente.clear();
    if (e.perdus > 0) {
      lot += fmt::format("avertissement: {} message(s) de la sortie d'erreur perdu(s), elle "
                         "n'était pas lue\n",
                         e.perdus);
      e.perdus = 0;
    }
    e.enCours = lot.size();
    verrou.unlock();
    ecrireErreurDirecte(lot);
    verrou.lock();
    e.enCours = 0;
    ++e.lots;
    e.signal.notify_all();
  }
}

} // namespace

void ecrireErreur(std::string_view octets) {
  Ecrivain& e = ecrivain();
  std::unique_lock verrou(e.verrou);
  if (!e.actif) {
    verrou.unlock();
    ecrireErreurDirecte(octets);
    return;
  }
  if (e.attente.size() + e.enCours + octets.size() > attenteMaximale) {
    ++e.perdus;
    return;
  }
  e.attente += octets;
  e.signal.notify_all();
}

ErreursSansAttente::ErreursSansAttente() {
  Ecrivain& e = ecrivain();
  std::unique_lock verrou(e.verrou);
  e.actif = true;
  if (!e.fil) {
    std::thread(ecrireEnFond, std::ref(e)).detach();
    e.fil = true;
    // Under Wine a process that ends while one of its threads is still starting dies of SIGSEGV.
    e.signal.wait(verrou, [&] { return e.filEnMarche; });
  }
}

ErreursSansAttente::~ErreursSansAttente() {
  Ecrivain& e = ecrivain();
  std::unique_lock verrou(e.verrou);
  while (resteAEcrire(e)) {
    const std::uint64_t avant = e.lots;
    if (!e.signal.wait_for(verrou, sansProgresMaximal,
                           [&] { return e.lots != avant || !resteAEcrire(e); })) {
      break; // nobody reads it: what is left is dropped
    }
  }
  e.actif = false;
}

} // namespace vandrake::plateforme
