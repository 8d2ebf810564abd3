// A nlohmann value read by the strict reader (json/stricte.h), which goes through the text by
// runs of plain bytes; what it does not take is read by the library's parser. The value is the
// one nlohmann::json::parse(texte, nullptr, false) gives, discarded when the text is not JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "json/stricte.h"

namespace vandrake::json {

namespace detail {

// The library's builder of a value, given the numbers' values, its nesting bounded (the strict
// reader recurses: a deeper text goes to the library's parser, which does not).
class ConstructionArbre : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
public:
  static constexpr bool nombresLus = true;
  static constexpr int profondeurMax = 512;

  explicit ConstructionArbre(nlohmann::json& racine) : json_sax_dom_parser(racine, false) {}

  bool start_object(std::size_t n) {
    return ++niveaux_ <= profondeurMax && json_sax_dom_parser::start_object(n);
  }
  bool end_object() {
    --niveaux_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t n) {
    return ++niveaux_ <= profondeurMax && json_sax_dom_parser::start_array(n);
  }
  bool end_array() {
    --niveaux_;
    return json_sax_dom_parser::end_array();
  }

private:
  int niveaux_ = 0;
};

} // namespace detail

inline nlohmann::json lireArbre(std::string_view texte) {
  nlohmann::json valeur;
  detail::ConstructionArbre construction(valeur);
  if (detail::LectureStricte(texte, construction).lire() == detail::IssueStricte::lue) {
    return valeur;
  }
  return nlohmann::json::parse(texte, nullptr, false);
}

} // namespace vandrake::json
