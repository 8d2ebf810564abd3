// Request record of the collaborator method.
#pragma once

#include <string>

#include "json/json.h"

namespace vandrake::model {

// A collaborator, found by its name and first name.
struct CollaborateurRequeteDTO {
  std::string matricule;
  std::string nom;
  std::string prenom;
  std::string fonction;
  std::string service;
  bool vendeur = false;
  bool acheteur = false;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::CollaborateurRequeteDTO> {
  using D = model::CollaborateurRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("matricule", &D::matricule),
      champ("nom", &D::nom),
      champ("prenom", &D::prenom),
      champ("fonction", &D::fonction, omisSiVide),
      champ("service", &D::service, omisSiVide),
      champ("vendeur", &D::vendeur, omisSiVide),
      champ("acheteur", &D::acheteur, omisSiVide),
  };
};

} // namespace vandrake::json
