/*
 * Results are serialised straight into one growing buffer, handed to the sink whenever it reaches
 * the block size and once more at the close.
 */
#include "app/sortie_balayage.h"

#include <utility>

#include "json/json.h"
#include "model/reponse.h"

namespace vandrake::app {

SortieBalayage::SortieBalayage(SortieOctets sortie, std::size_t bloc)
    : sortie_(std::move(sortie)), bloc_(bloc) {
  // The spare quarter (81,920 bytes for the default 65,536) lets an ordinary result cross the
  // limit without reallocating.
  tampon_.reserve(bloc_ + bloc_ / 4);
}

Statut SortieBalayage::ajouter(const model::resultatBalayage& resultat) {
  if (!echec_) {
    return echec_;
  }
  if (!vide_) {
    tampon_ += ',';
  }
  vide_ = false;
  const std::size_t debut = tampon_.size();
  if (Statut ecrit = json::ecrireALaSuite(tampon_, resultat); !ecrit) {
    // Drops what the failed result left behind; the comma before it stays for its replacement.
    tampon_.resize(debut);
    (void)json::ecrireALaSuite(
        tampon_, model::resultatBalayage{resultat.fichier,
                                         model::Echec("SERIALISATION", ecrit.faute().texte())});
  }
  return ecrireSiPlein();
}

Statut SortieBalayage::terminer() {
  if (!echec_) {
    return echec_;
  }
  tampon_ += "]\n";
  return vider();
}

Statut SortieBalayage::ecrireSiPlein() {
  return tampon_.size() < bloc_ ? Statut() : vider();
}

Statut SortieBalayage::vider() {
  echec_ = sortie_(tampon_);
  tampon_.clear();
  return echec_;
}

} // namespace vandrake::app
