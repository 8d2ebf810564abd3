// A request file: the envelope, then its data decoded into every method's record. A decoded
// record serialises and reads back; the failure answer of one that does not serialises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json/json.h"
#include "model/affaire.h"
#include "model/article.h"
#include "model/collaborateur.h"
#include "model/document.h"
#include "model/documentinterne.h"
#include "model/ecriture.h"
#include "model/fabrication.h"
#include "model/nomenclature.h"
#include "model/reglement.h"
#include "model/reponse.h"
#include "model/requete.h"
#include "model/stock.h"
#include "model/tarif.h"
#include "model/tiers.h"
#include "model/tiers_rattaches.h"

namespace {

using namespace vandrake;

// Takes one text through decoding, writing and decoding again for a single record type. A text
// that json::lire refuses has its own check: the reason given must fit in an answer that can be
// written.
template <typename DTO> void essayer(std::string_view data) {
  DTO requete{};
  Statut lu = json::lire(data, requete);
  if (!lu) {
    if (!json::ecrire(model::Echec("DATA_INVALIDE", lu.faute().texte()))) {
      std::abort(); // a failure answer must always serialise
    }
    return;
  }
  Resultat<std::string> texte = json::ecrire(requete);
  // json::ecrire may decline a decoded record without ending the run; only text it did produce has
  // to read back. The second reading is checked for success alone: the two records are not
  // compared.
  if (texte) {
    DTO relu{};
    if (!json::lire(*texte, relu)) {
      std::abort(); // what we write, we read
    }
  }
}

// The comma fold calls essayer once per listed type, left to right, on the same text.
template <typename... DTO> void tous(std::string_view data) {
  (essayer<DTO>(data), ...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* octets, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(octets), taille);
  model::RequeteFichier enveloppe;
  Statut lu = json::lire(texte, enveloppe);
  // An unreadable envelope leaves no data to decode, so the run ends once its failure answer has
  // been written.
  if (!lu) {
    if (!json::ecrire(model::Echec("JSON_INVALIDE", lu.faute().texte()))) {
      std::abort();
    }
    return 0;
  }
  using namespace model;
  // The method named in the envelope is not consulted: the same data is tried as each listed
  // record, so one input reaches all these decoders.
  tous<AcompteRequeteDTO, AdresseLivraisonRequeteDTO, AffaireRequeteDTO, ArticleRequeteDTO,
       BonFabricationRequeteDTO, ChampPersonnaliseArticleRequeteDTO, ClientRequeteDTO,
       CollaborateurRequeteDTO, ContactRequeteDTO, DocumentInterneRequeteDTO, DocumentRequeteDTO,
       DocumentTransformRequeteDTO, EcritureRequeteDTO, EmplacementDepotRequeteDTO,
       FabricationEnTeteRequeteDTO, FabricationTransformerRequeteDTO, FournisseurRequeteDTO,
       MouvementStockRequeteDTO, NomenclatureRequeteDTO, ReglementRequeteDTO, RibRequeteDTO,
       TarifClientRequeteDTO, TarifFournisseurRequeteDTO, TransfertDepotRequeteDTO>(
      enveloppe.data.texte());
  return 0;
}
