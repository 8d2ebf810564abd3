// Digests, the same on every build: SHA-256, and FNV-1a on 64 bits where no adversary is to be
// feared and speed counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vandrake::texte {

inline constexpr std::uint64_t fnvDepart = 14695981039346656037ull;

// FNV-1a of `octets`, continued from `depuis` (the digest of what came before).
constexpr std::uint64_t fnv1a64(std::string_view octets, std::uint64_t depuis = fnvDepart) {
  for (const char c : octets) {
    depuis = (depuis ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return depuis;
}

// The SHA-256 digest of `octets`, in 64 lower-case hexadecimal digits.
std::string sha256(std::string_view octets);

} // namespace vandrake::texte
