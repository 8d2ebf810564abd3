// Request record of the project method: a section of an analytic plan, "Affaires" by default.
#pragma once

#include <string>

#include "json/json.h"

namespace vandrake::model {

struct AffaireRequeteDTO {
  std::string plan;
  std::string numero; // CA_Num
  std::string intitule;
  std::string dateDebut;
  std::string dateFin;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::AffaireRequeteDTO> {
  using D = model::AffaireRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("plan", &D::plan, omisSiVide),       champ("numero", &D::numero),
      champ("intitule", &D::intitule),           champ("dateDebut", &D::dateDebut, omisSiVide),
      champ("dateFin", &D::dateFin, omisSiVide),
  };
};

} // namespace vandrake::json
