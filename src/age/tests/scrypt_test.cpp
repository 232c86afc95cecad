// Our scrypt against the published vectors and against libsodium's, and the
// huge-page work area it runs in.
#include "age/scrypt.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "age/huge_page_area.h"
#include "age/key_derivation.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Two lowercase digits a byte, high half first (0x4a gives "4a"), the form the expected keys are
// written in.
std::string hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

TEST(Scrypt, MatchesThePublishedVectors) {
  struct Case {
    std::string_view passphrase, salt;
    // log2 of N, then r, then p: the RFC's N = 1024, r = 8, p = 16 is written {10, 8, 16}.
    age::ScryptCost cost;
    std::string_view key;
  };
  // RFC 7914, section 12 (the fourth vector takes 1 GiB and is left out).
  const Case cases[] = {
      {"", "", {4, 1, 1},
       "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
       "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"},
      {"password", "NaCl", {10, 8, 16},
       "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
       "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"},
      {"pleaseletmein", "SodiumChloride", {14, 8, 1},
       "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
       "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passphrase);
    // The buffer's size sets how much key is derived: 64 bytes, compared as 128 hex digits.
    Bytes key(64);
    ASSERT_TRUE(age::scrypt(bytes_of(c.passphrase), bytes_of(c.salt), c.cost, key));
    EXPECT_EQ(hex(key), c.key);
  }
}

TEST(Scrypt, Pbkdf2MatchesThePublishedVector) {
  // RFC 7914, section 11, one iteration.
  Bytes key(64);
  // 64 bytes take two SHA-256 outputs of 32, so the second block's counter is checked too.
  age::pbkdf2_sha256(bytes_of("passwd"), bytes_of("salt"), key);
  EXPECT_EQ(hex(key),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
}

TEST(Scrypt, AgreesWithLibsodiumAtAgesCost) {
  ASSERT_TRUE(age::crypto_ready());
  // A fixed seed draws the same inputs on every run, so a failing cost can be reproduced.
  std::mt19937 random(7);
  for (int log2_n = 1; log2_n <= 12; ++log2_n) {
    SCOPED_TRACE(log2_n);
    // Lengths run from 1 to 70, on both sides of HMAC-SHA256's 64-byte block; a longer passphrase
    // is hashed before it is used as the key.
    Bytes passphrase(1 + random() % 70), salt(44);
    for (auto& b : passphrase) b = static_cast<std::uint8_t>(random());
    for (auto& b : salt) b = static_cast<std::uint8_t>(random());
    auto ours = age::scrypt_key(passphrase, salt, log2_n);
    ASSERT_TRUE(ours);
    Bytes theirs(32);
    // libsodium takes N itself, not its logarithm: log2_n = 12 is passed as 4096. The 8 and 1 are
    // the r and p that scrypt_key must be using for the keys to agree.
    ASSERT_EQ(crypto_pwhash_scryptsalsa208sha256_ll(passphrase.data(), passphrase.size(), salt.data(), salt.size(),
                                                    std::uint64_t{1} << log2_n, 8, 1, theirs.data(), theirs.size()),
              0);
    EXPECT_EQ(hex(Bytes(ours->data(), ours->data() + 32)), hex(theirs));
  }
}

// N = 1 and a zero r or p are outside scrypt's definition. With log2_n = 62, N still fits 64 bits,
// but the 128 * r * N bytes of work area would be 2^72, more than a size can hold.
TEST(Scrypt, CostsOutOfRangeAreRefused) {
  Bytes key(32);
  for (const age::ScryptCost cost : {age::ScryptCost{0, 8, 1}, age::ScryptCost{63, 8, 1}, age::ScryptCost{4, 0, 1},
                                     age::ScryptCost{4, 8, 0}, age::ScryptCost{62, 8, 1}}) {
    EXPECT_FALSE(age::scrypt(bytes_of("p"), bytes_of("s"), cost, key)) << cost.log2_n;
  }
}

TEST(HugePageArea, StartsOnAHugePageAndSpansWholeOnes) {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  // One byte over a huge page, so the size must round up to two, 4 MiB.
  auto area = age::HugePageArea::map(kHugePage + 1);
  ASSERT_TRUE(area);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area->data()) % kHugePage, 0u);
  EXPECT_EQ(area->size(), 2 * kHugePage);
  // Writing both ends shows that the whole rounded span is mapped and writable.
  area->data()[0] = 1;
  area->data()[area->size() - 1] = 2;
  EXPECT_FALSE(age::HugePageArea::map(0));
  // This size cannot be rounded up to a whole huge page without wrapping round to a small one.
  EXPECT_FALSE(age::HugePageArea::map(SIZE_MAX));
}

// Lent memory serves one area that fits in it and is wiped when the area
// goes; a larger area, or the next one, is a fresh mapping.
TEST(HugePageArea, LentMemoryServesOneAreaThatFitsAndIsWipedAfterIt) {
  // The 0xAA filling tells untouched bytes from wiped ones, which are zero.
  std::vector<std::uint8_t> memory(1 << 16, 0xAA);
  const age::LentMemory lent(memory);
  // One byte too many for the loan. This request must not use it up either, since the next area
  // still gets it.
  EXPECT_NE(age::HugePageArea::map(memory.size() + 1)->data(), memory.data());
  {
    auto area = age::HugePageArea::map(4096);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->data(), memory.data());
    // An area in lent memory keeps the size asked for, without rounding to a huge page.
    EXPECT_EQ(area->size(), 4096u);
    std::fill(area->data(), area->data() + area->size(), std::uint8_t{0x5C});
    // The first area is still alive here, so the loan is taken.
    auto next = age::HugePageArea::map(4096);
    ASSERT_TRUE(next);
    EXPECT_NE(next->data(), memory.data());
  }
  // Only the 4096 bytes the area covered are wiped; the rest of the lender's memory keeps its
  // contents.
  EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + 4096, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(memory.begin() + 4096, memory.end(), [](std::uint8_t b) { return b == 0xAA; }));
}

// Faulting pages in behind a fill never changes a byte: not those written
// before it started, not those the caller writes meanwhile, and pages that
// no one wrote read as zero.
TEST(FaultInBehind, LeavesEveryByteAsTheCallerWroteIt) {
  constexpr std::size_t kSize = std::size_t{40} << 20;
  auto area = age::HugePageArea::map(kSize);
  ASSERT_TRUE(area);
  std::uint8_t* const data = area->data();
  // Written before the faulting starts, in the last page of the range it covers.
  std::fill(data + kSize - 4096, data + kSize, std::uint8_t{0x3C});
  {
    // The inner block ends this object's life before the checks below read the pages.
    const age::FaultInBehind fault_in(data, kSize);
    for (std::size_t at = 0; at < kSize / 4; ++at) data[at] = static_cast<std::uint8_t>(at * 131);
  }
  // ASSERT stops at the first wrong byte rather than reporting up to ten million of them.
  for (std::size_t at = 0; at < kSize / 4; ++at) ASSERT_EQ(data[at], static_cast<std::uint8_t>(at * 131)) << at;
  EXPECT_TRUE(std::all_of(data + kSize / 4, data + kSize - 4096, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::all_of(data + kSize - 4096, data + kSize, [](std::uint8_t b) { return b == 0x3C; }));
}

// A derivation in lent memory gives the same key as one in its own area.
TEST(Scrypt, LentMemoryGivesTheSameKey) {
  const auto salt = bytes_of("salt");
  // Derived before any memory is lent, so this key comes from an area of its own.
  const auto own = age::scrypt_key(bytes_of("pass"), salt, 10);
  // N = 1024 with r = 8 needs a table of 128 * 8 * 1024 bytes, 1 MiB, so 2 MiB leaves room to
  // spare.
  std::vector<std::uint8_t> memory(std::size_t{2} << 20);
  const age::LentMemory lent(memory);
  const auto in_lent = age::scrypt_key(bytes_of("pass"), salt, 10);
  ASSERT_TRUE(own && in_lent);
  EXPECT_TRUE(std::equal(own->data(), own->data() + own->size(), in_lent->data()));
  // The work area ended with the call, so its traces must be gone while the loan itself still
  // stands.
  EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
