/*
 * Compares the stops a Tabstops object reports, read back column by column, with a separately
 * computed list, at widths on both sides of 512 columns, and checks what a failed allocation
 * leaves behind.
 */
#include "terminal/tabstops.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_allocator.h"

namespace tvt {
namespace {

std::vector<uint64_t> stopsOf(const Tabstops& stops) {
  std::vector<uint64_t> cols;
  for (uint64_t c = 0; c < stops.cols(); ++c) {
    if (stops.get(c)) cols.push_back(c);
  }
  return cols;
}

// The last column never gets a default stop: with 9 columns 8 + 1 < 9 fails and the list is empty,
// while 10 columns give {8}.
std::vector<uint64_t> everyEighth(uint64_t cols) {
  std::vector<uint64_t> expected;
  for (uint64_t c = 8; c + 1 < cols; c += 8) expected.push_back(c);
  return expected;
}

TEST(Tabstops, DefaultLayoutOnNarrowAndWideTerminals) {
  testing::CountingAllocator counting;
  for (uint64_t cols : {0u, 1u, 9u, 10u, 17u, 80u, 512u, 513u, 600u}) {
    auto stops = Tabstops::init(Allocator(counting.get()), cols);
    ASSERT_TRUE(stops);
    EXPECT_EQ(stopsOf(*stops), everyEighth(cols)) << cols;
  }
  // Each round's object is destroyed by here, so a block still counted would be a leak.
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

TEST(Tabstops, EightyColumnsStopAtEightToSeventyTwo) {
  auto stops = Tabstops::init(Allocator(), 80);
  ASSERT_TRUE(stops);
  EXPECT_EQ(stopsOf(*stops), (std::vector<uint64_t>{8, 16, 24, 32, 40, 48, 56, 64, 72}));
}

TEST(Tabstops, HeapPartHoldsColumnsFrom512) {
  auto made = Tabstops::init(Allocator(), 600);
  ASSERT_TRUE(made);
  Tabstops& stops = made.value();
  EXPECT_TRUE(stops.get(592));
  stops.set(597);
  stops.unset(592);
  stops.set(5);
  EXPECT_TRUE(stops.get(597));
  EXPECT_FALSE(stops.get(592));
  EXPECT_TRUE(stops.get(5));
  stops.set(600);  // beyond the last column
  EXPECT_FALSE(stops.get(600));
  stops.clearAll();
  EXPECT_TRUE(stopsOf(stops).empty());
  // The clear above left no stops, so those at 8 to 592 can come only from the reset.
  stops.reset();
  EXPECT_EQ(stopsOf(stops), everyEighth(600));
}

// At 600 columns init needs heap memory, so failing the first allocation is enough to make it
// return an error.
TEST(Tabstops, FailedHeapPartAllocatesNothing) {
  testing::FailingAllocator failing(1);
  auto stops = Tabstops::init(Allocator(failing.get()), 600);
  ASSERT_FALSE(stops);
  EXPECT_EQ(stops.error(), TabstopsError::OutOfMemory);
  EXPECT_EQ(failing.liveBlocks(), 0u);
}

}  // namespace
}  // namespace tvt
