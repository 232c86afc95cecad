/*
 * Tests UTF-8 decoding with replacement, the search for ESC, and the decoder that stops at ESC or
 * at an unfinished sequence. Hand-written tables fix the edge cases for both the decoder and a
 * byte-by-byte reference. Seeded random inputs are then decoded on each supported target and
 * compared with that reference, which makes the tables the ground the random tests stand on. Tests
 * that force a target clear the override when they finish.
 */
#include "simd/utf8.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "unicode/utf8_encode.h"

namespace {

using Codepoints = std::vector<uint32_t>;
constexpr uint32_t kFffd = 0xFFFD;

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

// The WHATWG decoder written out independently: one U+FFFD per maximal
// invalid subpart.
Codepoints referenceDecode(const std::vector<uint8_t>& in) {
  Codepoints out;
  uint32_t cp = 0;
  int needed = 0;
  int seen = 0;
  // Range allowed for the next continuation byte. Only the byte right after E0, ED, F0 or F4 gets
  // a narrower range, which shuts out overlong forms, surrogates and values above U+10FFFF; one
  // accepted byte later it is 80..BF again.
  uint8_t lower = 0x80;
  uint8_t upper = 0xBF;
  for (size_t i = 0; i < in.size();) {
    const uint8_t b = in[i];
    if (needed == 0) {
      ++i;
      if (b < 0x80) {
        out.push_back(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0xF;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x7;
      } else {
        out.push_back(kFffd);
      }
      continue;
    }
    // The byte that breaks a sequence is not consumed. E2 82 41 gives one U+FFFD for E2 82, then
    // 41 is read from the start state as 'A'. Clearing needed guarantees progress, since the next
    // turn always advances i.
    if (b < lower || b > upper) {
      cp = needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out.push_back(kFffd);
      continue;  // the byte is read again
    }
    ++i;
    lower = 0x80;
    upper = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      out.push_back(cp);
      cp = needed = seen = 0;
    }
  }
  // Input that ends inside a sequence yields a single U+FFFD, however many of its bytes were read:
  // F0 9F 98 gives one, not three.
  if (needed != 0) out.push_back(kFffd);
  return out;
}

// No input byte adds more than one code point, so a buffer of the input's length is enough, and
// the extra element keeps it non-empty for empty input. The returned count then trims it.
Codepoints decode(const std::vector<uint8_t>& in) {
  Codepoints out(in.size() + 1);
  out.resize(tvt::simd::decodeUtf8Replacing(in.data(), in.size(), out.data()));
  return out;
}

void appendUtf8(std::vector<uint8_t>& out, uint32_t cp) {
  char bytes[tvt::unicode::kMaxUtf8Bytes];
  const size_t n = tvt::unicode::encodeUtf8(cp, bytes);
  out.insert(out.end(), bytes, bytes + n);
}

// Long ASCII runs (the vector path), valid text of every length, and bytes
// that break sequences, mixed at random.
std::vector<uint8_t> randomText(std::mt19937& rng, size_t pieces) {
  std::vector<uint8_t> out;
  for (size_t p = 0; p < pieces; ++p) {
    switch (rng() % 6) {
      case 0:
        // Up to 69 bytes from 0x20 to 0x7E; a length of zero adds nothing.
        for (size_t n = rng() % 70; n > 0; --n) out.push_back(static_cast<uint8_t>(0x20 + rng() % 95));
        break;
      case 1:
        // U+0080 to U+07FF, the two-byte range.
        appendUtf8(out, 0x80 + rng() % 0x780);
        break;
      case 2: {
        uint32_t cp = 0x800 + rng() % 0xF800;
        // Surrogates have no valid UTF-8 form, so a fixed three-byte character takes their place.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x4E00;
        appendUtf8(out, cp);
        break;
      }
      case 3:
        // The largest sum is 0x10000 + 0xFFFFF = 0x10FFFF, the last code point.
        appendUtf8(out, 0x10000 + rng() % 0x100000);
        break;
      case 4:
        out.push_back(static_cast<uint8_t>(rng()));
        break;
      default:
        out.push_back(static_cast<uint8_t>(0x80 + rng() % 0x80));
        break;
    }
  }
  return out;
}

struct DecodeCase {
  std::string input;
  Codepoints expected;
};

TEST(DecodeUtf8Replacing, EdgeCases) {
  const DecodeCase cases[] = {
      {"", {}},
      {"A", {'A'}},
      {"\xe2\x82\xac", {0x20AC}},
      {"\xe2\x82" "A", {kFffd, 'A'}},
      {"\x80", {kFffd}},
      {"\xc0\x80", {kFffd, kFffd}},
      {"\xc1\xbf", {kFffd, kFffd}},
      {"\xe0\x80\xaf", {kFffd, kFffd, kFffd}},
      {"\xe0\xa0\x80", {0x800}},
      {"\xed\xa0\x80", {kFffd, kFffd, kFffd}},
      {"\xed\x9f\xbf", {0xD7FF}},
      {"\xf0\x8f\xbf\xbf", {kFffd, kFffd, kFffd, kFffd}},
      {"\xf0\x90\x80\x80", {0x10000}},
      {"\xf4\x8f\xbf\xbf", {0x10FFFF}},
      {"\xf4\x90\x80\x80", {kFffd, kFffd, kFffd, kFffd}},
      {"\xf5\x80", {kFffd, kFffd}},
      {"\xff", {kFffd}},
      {"\xf0\x9f\x98", {kFffd}},
      {"\xf0\x9f\x98" "A", {kFffd, 'A'}},
      {"\xf1\x80\x80\xe1\x80\xc2", {kFffd, kFffd, kFffd}},
      {std::string(40, 'a') + "\xe2\x82\xac" + std::string(40, 'b'),
       [] {
         Codepoints c(40, 'a');
         c.push_back(0x20AC);
         c.insert(c.end(), 40, 'b');
         return c;
       }()},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(decode(bytesOf(c.input)), c.expected) << c.input;
    // Holding the reference to the same table keeps a shared mistake from passing as agreement in
    // the random tests.
    EXPECT_EQ(referenceDecode(bytesOf(c.input)), c.expected) << c.input;
  }
}

TEST(InvalidSubpartLength, ByLeadAndFollowers) {
  struct Row {
    std::string bytes;
    size_t length;
  };
  // The length covers the longest prefix that could still begin a valid sequence, and at least 1
  // for non-empty input. E0 9F gives 1 because 9F is below A0, E0 A0 41 gives 2, and a complete C2
  // 80 gives 2. Bytes after a full sequence do not count: E1 80 80 80 gives 3.
  const Row rows[] = {
      {"", 0},          {"\x41", 1},         {"\x80", 1},         {"\xc1\x80", 1},
      {"\xf5\x80", 1},  {"\xc2", 1},         {"\xc2\x80", 2},     {"\xc2\x41", 1},
      {"\xe0\x9f", 1},  {"\xe0\xa0", 2},     {"\xe0\xa0\x80", 3}, {"\xe0\xa0\x41", 2},
      {"\xed\xa0", 1},  {"\xed\x9f\x80", 3}, {"\xf0\x8f", 1},     {"\xf0\x90\x80", 3},
      {"\xf0\x90\x80\x80", 4}, {"\xf4\x90", 1}, {"\xf4\x8f\x80\x41", 3}, {"\xe1\x80\x80\x80", 3},
  };
  for (const Row& r : rows) {
    const auto b = bytesOf(r.bytes);
    EXPECT_EQ(tvt::simd::invalidSubpartLength(b.data(), b.size()), r.length) << r.bytes;
  }
}

struct UntilCase {
  std::string input;
  size_t consumed;
  Codepoints expected;
};

TEST(Utf8DecodeUntilControlSeq, StopsAtEscOrCutSequence) {
  // A tail that more bytes could complete is left unconsumed: 'a' E2 82 consumes 1. A tail that
  // can no longer become valid is replaced at once: 'a' E0 80 consumes 3 and writes two U+FFFD. An
  // ESC after E2 82 settles that sequence as broken, so it becomes U+FFFD and decoding stops
  // before the ESC.
  const UntilCase cases[] = {
      {"ab\x1b[m", 2, {'a', 'b'}},
      {"\x1b", 0, {}},
      {"ab", 2, {'a', 'b'}},
      {"a\xe2\x82", 1, {'a'}},
      {"a\xf0\x9f\x98", 1, {'a'}},
      {"a\xf0", 1, {'a'}},
      {"a\xe0\x80", 3, {'a', kFffd, kFffd}},
      {"a\xed\xa0", 3, {'a', kFffd, kFffd}},
      {"a\xe2\x82\xac", 4, {'a', 0x20AC}},
      {"\x80\x80\x80\x80", 4, {kFffd, kFffd, kFffd, kFffd}},
      {"a\xe2\x82\x1b", 3, {'a', kFffd}},
      {"\x0d\x0a\x18\x7f", 4, {0x0D, 0x0A, 0x18, 0x7F}},
      {std::string(64, 'x') + "\x1b", 64, Codepoints(64, 'x')},
  };
  for (const UntilCase& c : cases) {
    const auto in = bytesOf(c.input);
    Codepoints out(in.size() + 1);
    const tvt::simd::DecodeResult r = tvt::simd::utf8DecodeUntilControlSeq(in.data(), in.size(), out.data());
    out.resize(r.written);
    EXPECT_EQ(r.consumed, c.consumed) << c.input;
    EXPECT_EQ(out, c.expected) << c.input;
  }
}

TEST(IndexOfEsc, EveryPositionInLongInput) {
  for (size_t len : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u}) {
    for (size_t at = 0; at < len; ++at) {
      std::vector<uint8_t> in(len, 'a');
      in[at] = 0x1B;
      EXPECT_EQ(tvt::simd::indexOfEsc(in.data(), in.size()), at);
      // A second ESC right behind the first must not change the answer.
      if (at + 1 < len) in[at + 1] = 0x1B;
      EXPECT_EQ(tvt::simd::indexOfEsc(in.data(), in.size()), at);
    }
    // 0x9B has its high bit set and is not ESC, so the search runs to the end and returns the
    // length.
    std::vector<uint8_t> none(len, 0x9B);
    EXPECT_EQ(tvt::simd::indexOfEsc(none.data(), none.size()), len);
  }
}

// Every compiled target the CPU runs gives the reference result.
TEST(Utf8Targets, AllTargetsAgreeWithReference) {
  std::mt19937 rng(1234);
  std::vector<std::vector<uint8_t>> inputs;
  for (int i = 0; i < 300; ++i) inputs.push_back(randomText(rng, 1 + rng() % 40));
  const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
  // With no targets the loop below would pass without checking anything.
  ASSERT_FALSE(targets.empty());
  for (int64_t target : targets) {
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& in : inputs) {
      ASSERT_EQ(decode(in), referenceDecode(in)) << hwy::TargetName(target);
      std::vector<uint8_t> with_esc = in;
      // The offset may equal the input's size, which puts ESC last. The random text can hold an
      // earlier ESC of its own, so the expected index is searched for, and the inserted byte
      // guarantees that search ends.
      with_esc.insert(with_esc.begin() + static_cast<ptrdiff_t>(rng() % (in.size() + 1)), 0x1B);
      size_t esc = 0;
      while (with_esc[esc] != 0x1B) ++esc;
      ASSERT_EQ(tvt::simd::indexOfEsc(with_esc.data(), with_esc.size()), esc)
          << hwy::TargetName(target);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

// Long well-formed runs reach the vector check; one corrupted byte in each
// input lands at every kind of position relative to the blocks.
TEST(Utf8Targets, SparselyCorruptedTextAgreesWithReference) {
  static const char* const kPieces[] = {"a", "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf"};
  std::mt19937 rng(99);
  std::vector<std::vector<uint8_t>> inputs;
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> in;
    for (size_t n = 20 + rng() % 60; n > 0; --n) {
      for (const char* p = kPieces[rng() % 5]; *p; ++p) in.push_back(static_cast<uint8_t>(*p));
    }
    // Every fourth input stays well formed. At least 20 pieces were appended, so the modulus is
    // never zero.
    if (i % 4 != 0) in[rng() % in.size()] = static_cast<uint8_t>(rng());
    inputs.push_back(in);
  }
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (const auto& in : inputs) ASSERT_EQ(decode(in), referenceDecode(in)) << hwy::TargetName(target);
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
