#include "page/wyhash.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tvt {
namespace {

std::span<const uint8_t> bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Wyhash, PublishedVectors) {
  struct Case {
    uint64_t seed;
    std::string_view input;
    uint64_t expected;
  };
  const Case cases[] = {
      {0, "", 0x0409638ee2bde459},
      {1, "a", 0xa8412d091b5fe0a9},
      {2, "abc", 0x32dd92e4b2915153},
      {3, "message digest", 0x8619124089a3a16b},
      {4, "abcdefghijklmnopqrstuvwxyz", 0x7a43afb61d7f5f40},
  };
  for (const Case& c : cases) EXPECT_EQ(wyhash(bytes(c.input), c.seed), c.expected) << c.input;
}

std::string sampleInput() {
  std::string input;
  for (int i = 0; i < 150; ++i) input.push_back(static_cast<char>('a' + i * 7 % 26));
  return input;
}

// Inputs that take the 48-byte block rounds, computed with the reference
// one-shot algorithm.
TEST(Wyhash, LongInputs) {
  const std::string input = sampleInput();
  const std::pair<size_t, uint64_t> cases[] = {
      {48, 0x13740de7670ed2f6}, {64, 0x14df5246d0e68bc7}, {96, 0xb8bda0c8d61ecd25}, {150, 0xf9997d2600949797}};
  for (const auto& [len, expected] : cases) {
    EXPECT_EQ(wyhash(bytes(std::string_view(input).substr(0, len)), 0), expected) << len;
  }
}

// Any split of the input hashes like the whole, across the 16- and 48-byte
// boundaries of the algorithm.
TEST(Wyhash, PiecesHashLikeTheirConcatenation) {
  const std::string input = sampleInput();
  for (size_t len : {0, 3, 4, 15, 16, 17, 47, 48, 49, 60, 63, 64, 95, 96, 97, 150}) {
    const std::string_view whole(input.data(), len);
    const uint64_t expected = wyhash(bytes(whole), 0);
    for (size_t cut = 0; cut <= len; ++cut) {
      WyhashBuilder builder(0);
      builder.update(bytes(whole.substr(0, cut)));
      builder.update(bytes(whole.substr(cut)));
      EXPECT_EQ(builder.final(), expected) << len << " cut " << cut;
    }
  }
}

// The four-byte form the offset maps use hashes like the general one.
TEST(Wyhash, FourByteKeysHashLikeTheirBytes) {
  for (uint32_t key : {0u, 1u, 8u, 0x61000u, 0x7FFFFFF8u, 0xFFFFFFFFu, 0x12345678u}) {
    const uint8_t little_endian[4] = {static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8),
                                      static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 24)};
    EXPECT_EQ(wyhashU32(key), wyhash(little_endian, 0)) << key;
  }
}

}  // namespace
}  // namespace tvt
