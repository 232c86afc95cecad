/*
 * Checks that printableLength() returns the index of the first C0 control or DEL, or the full
 * length if there is none. One probe value sits in a run of 'x', so the expected result is either
 * its position or the length.
 */
#include "simd/printable_scan.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <vector>

namespace {

// Each boundary code point at each position of inputs around the vector
// widths, on every target the CPU runs.
TEST(PrintableScan, StopsAtTheFirstC0ControlOrDelOnEveryTarget) {
  struct Probe {
    uint32_t cp;
    bool printable;
  };
  // 0x80 and 0x9F count as printable here, although the cell store above refuses 0x9F.
  const Probe probes[] = {{0x00, false}, {0x0A, false}, {0x1B, false}, {0x1F, false}, {0x20, true},
                          {0x7E, true},  {0x7F, false}, {0x80, true},  {0x9F, true},  {0x10FFFF, true}};
  for (int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    for (size_t len : {0u, 1u, 4u, 7u, 8u, 9u, 16u, 17u, 40u}) {
      for (size_t at = 0; at < len; ++at) {
        for (const Probe& probe : probes) {
          std::vector<uint32_t> cps(len, 'x');
          cps[at] = probe.cp;
          ASSERT_EQ(tvt::simd::printableLength(cps.data(), len), probe.printable ? len : at)
              << hwy::TargetName(target) << " len " << len << " at " << at << " cp " << probe.cp;
        }
      }
    }
  }
  hwy::SetSupportedTargetsForTest(0);
}

}  // namespace
