/*
 * Checks the SHA-256 function against known hexadecimal digests, then on single bytes that text
 * handling could lose or alter.
 */
#include <gtest/gtest.h>
#include <string>

#include "texte/empreinte.h"

namespace vandrake::texte {
namespace {

// Published test vectors, and lengths on each side of the one- and two-block padding.
TEST(Empreinte, Sha256) {
  // Padding adds one marker byte and an eight-byte length: 55 + 9 = 64 fills one block exactly,
  // while 56 spills into a second.
  const std::pair<std::string, std::string_view> cas[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
       "nopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // A failure prints the input's length, not its text, which may hold a million letters.
  for (const auto& [octets, attendu] : cas) {
    EXPECT_EQ(sha256(octets), attendu) << octets.size() << " octets";
  }
}

TEST(Empreinte, OctetsHautsEtNuls) {
  // The explicit length keeps the null byte; from the bare literal the string would be empty.
  EXPECT_EQ(sha256(std::string("\0", 1)),
            "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
  // These bytes differ only in their top bit, so masking input to seven bits would make the
  // digests equal.
  EXPECT_NE(sha256("\xff"), sha256("\x7f"));
}

} // namespace
} // namespace vandrake::texte
