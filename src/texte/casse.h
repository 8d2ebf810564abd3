// Comparison of texts without regard to letter case (Unicode simple case folding).
#pragma once

#include <string>
#include <string_view>

namespace vandrake::texte {

// The simple case folding of one character (statuses C and S); itself when it has none.
char32_t replierCaractere(char32_t c);

// Every character folded; bytes that are not valid UTF-8 are kept unchanged.
std::string replierCasse(std::string_view utf8);

// True when both texts are equal once folded.
bool egauxSansCasse(std::string_view a, std::string_view b);

} // namespace vandrake::texte
