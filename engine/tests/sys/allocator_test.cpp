/*
 * Tests the C entry points tvt_alloc and tvt_free, and the default heap behind tvt::Allocator.
 * Zero-length and null calls must leave the host allocator's counters at zero, while the heap
 * tests look at block addresses and resizing in place.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/test_allocator.h"
#include "sys/allocator.h"
#include "tvt/allocator.h"

namespace {

// The all-ones address stands for a zero-length block; it is not null, so callers can tell it from
// a failed allocation.
void* const kPlaceholder = reinterpret_cast<void*>(~uintptr_t{0});

TEST(TvtAlloc, ZeroLengthGivesThePlaceholderAndAllocatesNothing) {
  EXPECT_EQ(tvt_alloc(nullptr, 0), kPlaceholder);
  tvt::testing::CountingAllocator counting;
  EXPECT_EQ(tvt_alloc(counting.get(), 0), kPlaceholder);
  tvt_free(counting.get(), kPlaceholder, 0);
  tvt_free(nullptr, kPlaceholder, 0);
  EXPECT_EQ(counting.allocations(), 0u);
  EXPECT_EQ(counting.frees(), 0u);
}

TEST(TvtAlloc, GoesThroughTheHostAllocatorWithByteAlignment) {
  tvt::testing::CountingAllocator counting;
  void* block = tvt_alloc(counting.get(), 100);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xab, 100);
  EXPECT_EQ(counting.liveBytes(), 100u);
  tvt_free(counting.get(), block, 100);
  EXPECT_EQ(counting.liveBlocks(), 0u);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(counting.misuse().empty()) << counting.misuse().front();
}

TEST(TvtAlloc, FailureGivesNull) {
  tvt::testing::FailingAllocator failing(1);
  EXPECT_EQ(tvt_alloc(failing.get(), 16), nullptr);
  EXPECT_EQ(failing.liveBlocks(), 0u);
}

TEST(TvtFree, NullPointerDoesNothing) {
  tvt::testing::CountingAllocator counting;
  tvt_free(counting.get(), nullptr, 16);
  EXPECT_EQ(counting.frees(), 0u);
}

TEST(DefaultAllocator, AlignsToAtLeastEightBytes) {
  tvt::Allocator heap;
  // These are logarithms, giving 1, 8, 64 and 4096 bytes; the first is raised to the minimum of 8
  // below.
  for (uint8_t log2 : {0, 3, 6, 12}) {
    void* block = heap.alloc(24, log2);
    ASSERT_NE(block, nullptr);
    size_t align = std::max<size_t>(8, size_t{1} << log2);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % align, 0u) << int{log2};
    heap.free(block, 24, log2);
  }
}

TEST(DefaultAllocator, ResizeAndRemapNeverMoveABlock) {
  tvt::Allocator heap;
  void* block = heap.alloc(64, 3);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(heap.resize(block, 64, 3, 16));
  EXPECT_EQ(heap.remap(block, 16, 3, 8), block);
  // Growth to 1 GiB is refused by both calls, and the block stays valid at 8 bytes, the length the
  // final free names.
  EXPECT_FALSE(heap.resize(block, 8, 3, size_t{1} << 30));
  EXPECT_EQ(heap.remap(block, 8, 3, size_t{1} << 30), nullptr);
  heap.free(block, 8, 3);
}

}  // namespace
