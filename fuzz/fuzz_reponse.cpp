// Any response built from fuzzed values serialises or fails cleanly; what serialises reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

#include "json/json.h"
#include "model/reponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  using namespace vandrake;
  // Values are drawn from the input in the order of the calls below, so moving one changes the
  // response that a saved input builds.
  FuzzedDataProvider f(octets, taille);
  model::Reponse r;
  r.ok = f.ConsumeBool();
  r.piece = f.ConsumeRandomLengthString(64);
  r.identifiant = f.ConsumeRandomLengthString(64);
  r.message = f.ConsumeRandomLengthString(256);
  r.dureeMs = f.ConsumeIntegral<std::int64_t>();
  // One draw from 0 to 4 sizes the three lists together: a draw of 3 gives each of them three
  // entries.
  for (int n = f.ConsumeIntegralInRange(0, 4); n > 0; --n) {
    r.ecritures.push_back({f.ConsumeIntegral<std::int32_t>(), f.ConsumeRandomLengthString(16)});
    r.echeances.push_back({f.ConsumeRandomLengthString(16), f.ConsumeFloatingPoint<double>()});
    r.erreurs.push_back({f.ConsumeRandomLengthString(32), f.ConsumeRandomLengthString(128)});
  }
  Resultat<std::string> texte = json::ecrire(r);
  // A response that json::ecrire refuses is an accepted outcome.
  if (texte) {
    model::Reponse relue;
    if (!json::lire(*texte, relue)) {
      std::abort();
    }
  }
  return 0;
}
