// A table of check cases run against a company of the stand-in: each case's errors in order,
// the fault rules it needs, and no reference left behind.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sageom/conn.h"
#include "validate/tests/attendues.h"

namespace vandrake::validate {

struct CasControle {
  std::string nom;
  std::function<std::vector<model::Erreur>(const sageom::Conn&)> controler;
  std::vector<Attendue> attendues;
  std::vector<nlohmann::json> regles = {};
};

template <typename AvecSociete> class TableDeControles : public AvecSociete {
protected:
  void verifier(const std::vector<CasControle>& cas) {
    for (const CasControle& c : cas) {
      SCOPED_TRACE(c.nom);
      this->controle_.effacerFautes();
      for (const nlohmann::json& regle : c.regles) {
        this->faute(regle);
      }
      EXPECT_EQ(attendues(c.controler(this->conn())), c.attendues);
      EXPECT_TRUE(this->seulesApplications());
    }
  }
};

} // namespace vandrake::validate
