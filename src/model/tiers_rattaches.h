// Request records of the records that hang under an account: bank accounts, contacts and
// delivery addresses.
#pragma once

#include <string>

#include "json/json.h"

namespace vandrake::model {

// A bank account of a customer or of a supplier (exactly one of the two), matched by IBAN.
struct RibRequeteDTO {
  std::string client;
  std::string fournisseur;
  std::string iban;
  std::string bic;
  std::string banque;
  std::string guichet;
  std::string compte;
  std::string cle;
  std::string intitule;
  std::string commentaire;
};

// A contact of a customer or of a supplier, matched by e-mail, or by name and first name.
struct ContactRequeteDTO {
  std::string client;
  std::string fournisseur;
  std::string nom;
  std::string prenom;
  std::string email;
  std::string fonction;
  std::string telephone;
  std::string portable;
  std::string fax;
};

// A delivery address of a customer, matched by its label.
struct AdresseLivraisonRequeteDTO {
  std::string client;
  std::string intitule;
  std::string contact;
  std::string adresse;
  std::string codePostal;
  std::string ville;
  std::string pays;
  std::string email;
  std::string telephone;
};

} // namespace vandrake::model

namespace vandrake::json {

template <> struct Champs<model::RibRequeteDTO> {
  using D = model::RibRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("client", &D::client, omisSiVide),
      champ("fournisseur", &D::fournisseur, omisSiVide),
      champ("iban", &D::iban),
      champ("bic", &D::bic, omisSiVide),
      champ("banque", &D::banque, omisSiVide),
      champ("guichet", &D::guichet, omisSiVide),
      champ("compte", &D::compte, omisSiVide),
      champ("cle", &D::cle, omisSiVide),
      champ("intitule", &D::intitule, omisSiVide),
      champ("commentaire", &D::commentaire, omisSiVide),
  };
};

template <> struct Champs<model::ContactRequeteDTO> {
  using D = model::ContactRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("client", &D::client, omisSiVide),
      champ("fournisseur", &D::fournisseur, omisSiVide),
      champ("nom", &D::nom),
      champ("prenom", &D::prenom, omisSiVide),
      champ("email", &D::email, omisSiVide),
      champ("fonction", &D::fonction, omisSiVide),
      champ("telephone", &D::telephone, omisSiVide),
      champ("portable", &D::portable, omisSiVide),
      champ("fax", &D::fax, omisSiVide),
  };
};

template <> struct Champs<model::AdresseLivraisonRequeteDTO> {
  using D = model::AdresseLivraisonRequeteDTO;
  static constexpr auto liste = std::tuple{
      champ("client", &D::client),
      champ("intitule", &D::intitule),
      champ("contact", &D::contact, omisSiVide),
      champ("adresse", &D::adresse, omisSiVide),
      champ("codePostal", &D::codePostal, omisSiVide),
      champ("ville", &D::ville, omisSiVide),
      champ("pays", &D::pays, omisSiVide),
      champ("email", &D::email, omisSiVide),
      champ("telephone", &D::telephone, omisSiVide),
  };
};

} // namespace vandrake::json
