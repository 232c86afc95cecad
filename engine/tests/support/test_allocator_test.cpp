/*
 * Drives the counting and failing allocators through the tvt::Allocator wrapper and checks their
 * ledger. The cases are matched calls, size changes in place, calls with wrong sizes, and one
 * injected failure.
 */
#include "support/test_allocator.h"

#include <gtest/gtest.h>

#include "sys/allocator.h"

namespace {

TEST(CountingAllocator, TracksLiveBlocks) {
  tvt::testing::CountingAllocator counting;
  tvt::Allocator alloc(counting.get());
  int* a = alloc.create<int>(1);
  double* b = alloc.allocArray<double>(4);
  EXPECT_EQ(counting.allocations(), 2u);
  EXPECT_EQ(counting.liveBlocks(), 2u);
  EXPECT_EQ(counting.liveBytes(), sizeof(int) + 4 * sizeof(double));
  alloc.destroy(a);
  alloc.freeArray(b, 4);
  EXPECT_EQ(counting.frees(), 2u);
  EXPECT_EQ(counting.liveBlocks(), 0u);
  EXPECT_TRUE(counting.misuse().empty());
}

TEST(CountingAllocator, FollowsResizeAndRemap) {
  tvt::testing::CountingAllocator counting;
  tvt::Allocator alloc(counting.get());
  // The last argument is a base-2 logarithm, so 3 asks for 8-byte alignment.
  void* block = alloc.alloc(64, 3);
  ASSERT_TRUE(alloc.resize(block, 64, 3, 32));
  EXPECT_EQ(counting.liveBytes(), 32u);
  ASSERT_EQ(alloc.remap(block, 32, 3, 16), block);
  EXPECT_EQ(counting.liveBytes(), 16u);
  // The free must name the current length, 16, and not the original 64.
  alloc.free(block, 16, 3);
  EXPECT_TRUE(counting.misuse().empty());
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

TEST(CountingAllocator, ReportsMismatchedLengthAndAlignment) {
  tvt::testing::CountingAllocator counting;
  tvt::Allocator alloc(counting.get());
  void* block = alloc.alloc(64, 3);
  // The first call has the wrong length and the second the wrong alignment. Each adds one misuse
  // line and leaves the block live, so the matching free below still works.
  alloc.free(block, 48, 3);
  alloc.free(block, 64, 4);
  ASSERT_EQ(counting.misuse().size(), 2u);
  EXPECT_EQ(counting.liveBlocks(), 1u);  // a mismatched free is not carried out
  alloc.free(block, 64, 3);
  EXPECT_EQ(counting.liveBlocks(), 0u);
  // A stack address was never handed out, so the resize is refused by the ledger before the heap
  // sees it.
  int stranger = 0;
  EXPECT_FALSE(alloc.resize(&stranger, 4, 2, 2));
  EXPECT_EQ(counting.misuse().size(), 3u);
}

TEST(FailingAllocator, FailsExactlyTheNthAllocation) {
  tvt::testing::FailingAllocator failing(3);
  tvt::Allocator alloc(failing.get());
  void* blocks[5];
  for (void*& b : blocks) b = alloc.alloc(8, 0);
  EXPECT_NE(blocks[0], nullptr);
  EXPECT_NE(blocks[1], nullptr);
  EXPECT_EQ(blocks[2], nullptr);
  EXPECT_NE(blocks[3], nullptr);
  EXPECT_NE(blocks[4], nullptr);
  EXPECT_EQ(failing.failures(), 1u);
  // Five requests minus the refused third leave four blocks.
  EXPECT_EQ(failing.liveBlocks(), 4u);
  for (void* b : blocks) alloc.free(b, 8, 0);
  EXPECT_EQ(failing.liveBlocks(), 0u);
}

}  // namespace
