// The JSON shape of a record as its field list declares it: keys, JSON types, omission when
// empty. Written out as the method reference and as JSON Schemas.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/json.h"

namespace vandrake::json {

struct ChampForme;

struct Forme {
  enum class Sorte { booleen, texte, entier, nombre, liste, enregistrement, table, libre };

  Sorte sorte = Sorte::libre;
  std::int64_t minimum = 0;       // entier
  std::int64_t maximum = 0;       // entier
  std::vector<Forme> element;     // liste, table: the one shape of their elements
  std::vector<ChampForme> champs; // enregistrement: its fields in declaration order
};

struct ChampForme {
  std::string cle;
  bool omis = false;
  Forme forme;
};

template <typename T> Forme formeDe() {
  using Sorte = Forme::Sorte;
  if constexpr (std::same_as<T, bool>) {
    return {.sorte = Sorte::booleen};
  } else if constexpr (std::same_as<T, std::string>) {
    return {.sorte = Sorte::texte};
  } else if constexpr (detail::Entier<T>) {
    return {.sorte = Sorte::entier,
            .minimum = static_cast<std::int64_t>(std::numeric_limits<T>::min()),
            .maximum = static_cast<std::int64_t>(std::numeric_limits<T>::max())};
  } else if constexpr (std::floating_point<T>) {
    return {.sorte = Sorte::nombre};
  } else if constexpr (std::same_as<T, Valeur> || std::same_as<T, Brut>) {
    return {.sorte = Sorte::libre};
  } else if constexpr (detail::EstOptionnel<T>::value) {
    return formeDe<typename T::value_type>();
  } else if constexpr (detail::EstVecteur<T>::value) {
    return {.sorte = Sorte::liste, .element = {formeDe<typename T::value_type>()}};
  } else if constexpr (detail::EstTable<T>::value) {
    return {.sorte = Sorte::table, .element = {formeDe<typename T::mapped_type>()}};
  } else {
    static_assert(Enregistrement<T>, "type sans correspondance JSON");
    Forme forme{.sorte = Sorte::enregistrement};
    std::apply(
        [&](const auto&... champs) {
          (forme.champs.push_back(
               {std::string(champs.cle), champs.omis,
                formeDe<std::remove_cvref_t<decltype(std::declval<T>().*champs.membre)>>()}),
           ...);
        },
        Champs<T>::liste);
    return forme;
  }
}

} // namespace vandrake::json
