/*
 * Checks the scans that measure OSC and APC content against a plain byte loop. For each target the
 * CPU supports, one byte of a filler buffer is replaced at each position in turn, and the returned
 * length must equal the count of leading bytes the matching predicate keeps. The target override
 * outlives the loop, so the test clears it at the end.
 */
#include "simd/string_scan.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <vector>

namespace {

size_t leading(const std::vector<uint8_t>& in, bool (*keep)(uint8_t)) {
  size_t i = 0;
  while (i < in.size() && keep(in[i])) ++i;
  return i;
}

bool oscKeeps(uint8_t b) { return b >= 0x20; }
bool apcKeeps(uint8_t b) { return b < 0x80 && b != 0x18 && b != 0x1A && b != 0x1B; }

// Each byte value at each position of inputs around the vector widths, on
// every target the CPU runs.
TEST(StringScan, EveryStopByteAtEveryPositionOnEveryTarget) {
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (size_t len : {0u, 1u, 16u, 31u, 32u, 33u, 70u}) {
      for (size_t at = 0; at < len; ++at) {
        for (int b = 0; b < 256; ++b) {
          std::vector<uint8_t> in(len, 'G');
          in[at] = static_cast<uint8_t>(b);
          ASSERT_EQ(tvt::simd::oscContentLength(in.data(), len), leading(in, oscKeeps))
              << hwy::TargetName(target) << " len " << len << " at " << at << " byte " << b;
          ASSERT_EQ(tvt::simd::apcContentLength(in.data(), len), leading(in, apcKeeps))
              << hwy::TargetName(target) << " len " << len << " at " << at << " byte " << b;
        }
      }
      // Length 0 never enters the position loop, so this is its only check.
      std::vector<uint8_t> plain(len, 'x');
      EXPECT_EQ(tvt::simd::oscContentLength(plain.data(), len), len);
      EXPECT_EQ(tvt::simd::apcContentLength(plain.data(), len), len);
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
