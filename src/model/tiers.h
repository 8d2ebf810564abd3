// Request records of the customer and supplier methods: the same account fields, and for a
// customer the choice of leaving an existing account untouched.
#pragma once

#include <string>
#include <tuple>

#include "json/json.h"

namespace vandrake::model {

struct ClientRequeteDTO {
  std::string code;
  std::string compteGeneral;
  std::string intitule;
  std::string siret;
  std::string email;
  std::string telephone;
  std::string adresse;
  std::string codePostal;
  std::string ville;
  std::string pays;
  bool siAbsent = false;
};

struct FournisseurRequeteDTO {
  std::string code;
  std::string compteGeneral;
  std::string intitule;
  std::string siret;
  std::string email;
  std::string telephone;
  std::string adresse;
  std::string codePostal;
  std::string ville;
  std::string pays;
};

} // namespace vandrake::model

namespace vandrake::json {

// The keys that both account records share, in their order.
template <typename D> constexpr auto champsCompteTiers() {
  return std::tuple{
      champ("code", &D::code),
      champ("compteGeneral", &D::compteGeneral),
      champ("intitule", &D::intitule),
      champ("siret", &D::siret, omisSiVide),
      champ("email", &D::email, omisSiVide),
      champ("telephone", &D::telephone, omisSiVide),
      champ("adresse", &D::adresse, omisSiVide),
      champ("codePostal", &D::codePostal, omisSiVide),
      champ("ville", &D::ville, omisSiVide),
      champ("pays", &D::pays, omisSiVide),
  };
}

template <> struct Champs<model::ClientRequeteDTO> {
  using D = model::ClientRequeteDTO;
  static constexpr auto liste = std::tuple_cat(
      champsCompteTiers<D>(), std::tuple{champ("siAbsent", &D::siAbsent, omisSiVide)});
};

template <> struct Champs<model::FournisseurRequeteDTO> {
  static constexpr auto liste = champsCompteTiers<model::FournisseurRequeteDTO>();
};

} // namespace vandrake::json
