// SHA-256 against the published test vectors, fed whole and in pieces that
// straddle the 64-byte block boundary.

#include "cli/image/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Hashes the string's bytes in one Sha256Hex call, giving the hex text that the published digests
// are compared against.
std::string HexOf(const std::string& text) {
  return Sha256Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Sha256, PublishedVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block's padding.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  // The failure message gives only the message's length, so a 64-byte input does not flood the
  // output.
  for (const Case& c : cases) EXPECT_EQ(HexOf(c.message), c.digest) << c.message.size();
}

TEST(Sha256, PiecesOfAnyLengthGiveTheWholeDigest) {
  const std::string million(1000000, 'a');
  const char* expected = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  EXPECT_EQ(HexOf(million), expected);
  // Pieces of 1, 63, 64 and 65 bytes end just before, on and just after a block boundary; 4099
  // spans several blocks and leaves a partial one.
  for (size_t piece : {1u, 63u, 64u, 65u, 4099u}) {
    Sha256 sha;
    for (size_t at = 0; at < million.size(); at += piece) {
      // The last piece is shorter: with 4099, 1000000 = 243 × 4099 + 3943, so the final Update
      // gets 3943 bytes.
      const size_t n = std::min(piece, million.size() - at);
      sha.Update(reinterpret_cast<const uint8_t*>(million.data()) + at, n);
    }
    EXPECT_EQ(sha.FinishHex(), expected) << "pieces of " << piece;
  }
}

}  // namespace
