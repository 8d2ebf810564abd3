// SHA-256 digests, the same on every build.
#pragma once

#include <string>
#include <string_view>

namespace vandrake::texte {

// The SHA-256 digest of `octets`, in 64 lower-case hexadecimal digits.
std::string sha256(std::string_view octets);

} // namespace vandrake::texte
