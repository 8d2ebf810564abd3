// UTF-8 texts: decoding, validation, UTF-16 conversions and byte-limited cuts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vandrake::texte {

inline constexpr char32_t caractereRemplacement = U'\uFFFD';

// Decodes the character that starts at `pos` and moves `pos` past it. A byte that does not start a
// valid sequence (overlong forms, surrogates and values above U+10FFFF included) is consumed alone
// and gives U+FFFD; the function then returns false. `pos` must be below `texte.size()`.
bool decoderCaractere(std::string_view texte, std::size_t& pos, char32_t& c);

// Appends the UTF-8 form of `c`; a surrogate or a value above U+10FFFF appends U+FFFD.
void ajouterUtf8(std::string& sortie, char32_t c);

// Each byte that is not valid UTF-8 becomes U+FFFD.
std::string utf8Valide(std::string_view texte);

// Conversions between UTF-8 and UTF-16; invalid sequences and lone surrogates become U+FFFD.
std::u16string versUtf16(std::string_view texte);
std::string depuisUtf16(std::u16string_view texte);

// Number of characters; each invalid byte counts as one.
std::size_t nombreCaracteres(std::string_view texte);

// The longest prefix made of whole characters that fits in `maxOctets` bytes.
std::string couperOctets(std::string_view texte, std::size_t maxOctets);

// Unicode white space (U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000 to U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000).
bool estEspace(char32_t c);

// The text without the white space that surrounds it.
std::string_view rogner(std::string_view texte);

} // namespace vandrake::texte
