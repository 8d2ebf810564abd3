// Whole numbers read from a company file, checked against the range of the type they go into.
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vandrake::simulateur {

// The value of `cle` in `objet`: `defaut` when it is absent, none when it is not a whole number
// that `T` holds (1e78, 2.5, a text).
template <typename T>
std::optional<T> entier(const nlohmann::json& objet, std::string_view cle, T defaut) {
  const auto it = objet.find(cle);
  if (it == objet.end()) {
    return defaut;
  }
  if (it->is_number_unsigned()) {
    const std::uint64_t v = it->template get<std::uint64_t>();
    if (v <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return static_cast<T>(v);
    }
  } else if (it->is_number_integer()) {
    const std::int64_t v = it->template get<std::int64_t>();
    if (v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
        v <= static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
      return static_cast<T>(v);
    }
  }
  return std::nullopt;
}

} // namespace vandrake::simulateur
