// Members of an object's text already checked as JSON, found without reading the rest of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vandrake::json {

// The text of the member `cle` of the object `objet` (the last of that name, as a parser keeps
// it); none when `objet` is no object or has no such member. `objet` must be valid JSON.
std::optional<std::string_view> membreBrut(std::string_view objet, std::string_view cle);

namespace detail {
// Whether a literal longer than the name names it through its escapes.
bool nommeEchappe(std::string_view litteral, std::string_view cle);
} // namespace detail

// Whether a key's literal (quotes included) names `cle`. An escape is longer than what it stands
// for: a literal of the name's length is the name or another, and a longer one names it only
// through its escapes.
inline bool nomme(std::string_view litteral, std::string_view cle) {
  if (litteral.size() == cle.size() + 2) {
    return litteral.substr(1, cle.size()) == cle;
  }
  return litteral.size() > cle.size() + 2 && detail::nommeEchappe(litteral, cle);
}

// The decoded text of a string's literal (quotes included) checked as JSON; none when it is no
// string.
std::optional<std::string> texteDuLitteral(std::string_view litteral);

} // namespace vandrake::json
