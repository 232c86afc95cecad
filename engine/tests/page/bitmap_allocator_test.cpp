/*
 * Checks a chunk allocator whose bitmap, with a set bit for each free chunk, lies in front of the
 * chunks themselves. Requests count chunks and results are byte offsets from the base, which the
 * fixture turns into chunk numbers. Some tests read or overwrite the bitmap words to pin down
 * placement.
 */
#include "page/bitmap_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvt {
namespace {

// An allocator over a region of its own, four bitmap words (256 chunks).
class BitmapTest : public ::testing::Test {
 protected:
  static constexpr BitmapLayout kLayout = GraphemeAllocator::layout(256 * 16);
  // The region starts 8 bytes past the base, hence the extra word: 4128 / 8 + 1 = 517. Using
  // uint64_t keeps the bitmap aligned. Members initialise in declaration order, so storage must
  // precede base_ and alloc_.
  std::vector<uint64_t> storage_ = std::vector<uint64_t>(kLayout.size / 8 + 1, 0);
  uint8_t* base_ = reinterpret_cast<uint8_t*>(storage_.data());
  GraphemeAllocator alloc_ = GraphemeAllocator::init(base_, 8, kLayout);

  uint64_t chunk(uint32_t offset) const { return alloc_.chunkIndex(offset); }
  uint64_t* words() { return reinterpret_cast<uint64_t*>(base_ + 8); }
  // On failure returns all ones, which matches no chunk number, so the caller's comparison fails
  // as well.
  uint64_t take(uint64_t n) {
    const std::optional<uint32_t> offset = alloc_.alloc(base_, n);
    EXPECT_TRUE(offset.has_value()) << n;
    return offset ? chunk(*offset) : ~uint64_t{0};
  }
};

TEST_F(BitmapTest, LayoutHasOneChunkPerBit) {
  EXPECT_EQ(kLayout.word_count, 4u);
  EXPECT_EQ(kLayout.size, 4 * 8 + 256 * 16u);
  EXPECT_EQ(alloc_.freeChunks(base_), 256u);
  EXPECT_EQ(*alloc_.alloc(base_, 1), 8u + 32u) << "chunks follow the bitmap";
}

TEST_F(BitmapTest, FirstFitWithinAWord) {
  EXPECT_EQ(take(1), 0u);
  EXPECT_EQ(take(3), 1u);
  EXPECT_EQ(take(1), 4u);
  alloc_.free(base_, alloc_.chunkOffset(1), 3);
  EXPECT_EQ(take(2), 1u) << "lowest run that fits";
  EXPECT_EQ(take(2), 5u) << "the one-chunk gap at 3 is too short";
}

TEST_F(BitmapTest, ShortRunsNeverCrossAWordBoundary) {
  EXPECT_EQ(take(60), 0u);
  EXPECT_EQ(take(5), 64u) << "four free chunks at the top of word 0 are not enough";
  EXPECT_EQ(take(4), 60u);
}

TEST_F(BitmapTest, LongRunsSpanWords) {
  EXPECT_EQ(take(10), 0u);
  EXPECT_EQ(take(100), 10u) << "top 54 bits of word 0 and 46 of word 1";
  EXPECT_EQ(words()[0], 0u);
  EXPECT_EQ(words()[1], ~uint64_t{0} << 46);
  // Takes chunks 110 to 249, leaving six: a request for 7 fails and one for 6 starts at 250.
  EXPECT_EQ(take(140), 110u);
  EXPECT_FALSE(alloc_.alloc(base_, 7).has_value());
  EXPECT_EQ(take(6), 250u);
  alloc_.free(base_, alloc_.chunkOffset(10), 100);
  EXPECT_EQ(words()[0], ~uint64_t{0} << 10);
  EXPECT_EQ(alloc_.freeChunks(base_), 100u);
}

TEST_F(BitmapTest, LongRunRestartsAtTheWordThatBrokeIt) {
  words()[1] = ~uint64_t{1};  // chunk 64 taken
  // From word 0 a run of 130 would need word 1 whole; it restarts at word 1.
  EXPECT_EQ(take(130), 65u);
}

TEST_F(BitmapTest, WholeRegionAndBeyond) {
  EXPECT_FALSE(alloc_.alloc(base_, 257).has_value());
  EXPECT_EQ(take(256), 0u);
  EXPECT_FALSE(alloc_.alloc(base_, 1).has_value());
  EXPECT_EQ(alloc_.freeChunks(base_), 0u);
}

TEST_F(BitmapTest, ZeroChunksTakeNothing) {
  // Zero chunks still give an offset rather than a failure, and it can be freed with the same
  // count.
  ASSERT_TRUE(alloc_.alloc(base_, 0).has_value());
  alloc_.free(base_, *alloc_.alloc(base_, 0), 0);
  EXPECT_EQ(alloc_.freeChunks(base_), 256u);
}

}  // namespace
}  // namespace tvt
