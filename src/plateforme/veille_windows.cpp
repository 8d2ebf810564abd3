// No folder watch on Windows: the callers keep to the folder's stamp.
#include "plateforme/veille.h"

namespace vandrake::plateforme {

std::optional<IdVeille> veiller(std::string_view) {
  return std::nullopt;
}

void releverVeilles(const std::function<void(IdVeille, std::string_view)>&) {}

void oublierVeille(IdVeille) {}

} // namespace vandrake::plateforme
