/*
 * Checks how ImageStorage keeps its byte total under a limit, and what eviction, retransmission,
 * limit changes and failed allocations leave behind. Most tests share a fixture whose 10,000,000
 * byte limit holds two 4,000,000 byte images but not three, so a third add forces an eviction.
 * Image age comes from a stepping clock, and placements decide which images are spared. Teardown
 * checks that the tracked pins were released and the pages are still consistent; the allocation
 * test builds its own storage so that it can choose which allocation fails.
 */
#include "kitty/image_storage.h"

#include <gtest/gtest.h>

#include "kitty_fixture.h"
#include "page/page_list_fixture.h"
#include "support/log_capture.h"
#include "support/test_allocator.h"

namespace tvt::kitty {
namespace {

using testing::makeImage;
using testing::place;
using testing::verifyText;

constexpr uint32_t kSide = 1000;                          // 1000 x 1000 RGBA is 4,000,000 bytes
constexpr uint64_t kImageBytes = uint64_t{kSide} * kSide * 4;

struct StorageTest : ::testing::Test {
  StorageTest() : pages(Allocator(counting.get())), storage(Allocator(counting.get())) {
    EXPECT_TRUE(pages.init(10, 5, 0).has_value());
    EXPECT_TRUE(storage.setLimit(pages, 10'000'000).has_value());
  }
  ~StorageTest() override {
    // This must come before the pin count, since placements left by a test still hold tracked
    // pins.
    storage.deinit(pages);
    EXPECT_EQ(pages.trackedPinCount(), 1u);  // the viewport's
    EXPECT_EQ(verifyText(pages), "ok");
  }

  // Takes a clock reading on each call, so an image made later counts as newer unless the test
  // stops the clock. Size is side x side x 4 bytes.
  Image image(uint32_t id, uint32_t side = kSide) { return makeImage(Allocator(counting.get()), clock.clock(), id, side, side); }
  PlacementKey key(uint32_t id, uint32_t placement = 1) { return {id, PlacementIdTag::External, placement}; }
  bool has(uint32_t id) const { return storage.findImage(id) != nullptr; }

  // Declared before pages and storage because both are constructed with its allocator and must be
  // destroyed before it.
  testing::CountingAllocator counting;
  testing::SteppingClock clock;
  PageList pages;
  ImageStorage storage;
};

// Image 1 is older, but its placement protects it, so unplaced image 2 goes instead.
TEST_F(StorageTest, ThirdImageEvictsTheOlderUnplacedOne) {
  ASSERT_TRUE(storage.addImage(pages, image(1)));
  ASSERT_TRUE(storage.addImage(pages, image(2)));
  place(storage, pages, key(1), Point{PointTag::Active, 0, 0});
  ASSERT_TRUE(storage.addImage(pages, image(3)));
  EXPECT_TRUE(has(1));
  EXPECT_FALSE(has(2));
  EXPECT_TRUE(has(3));
  EXPECT_EQ(storage.totalBytes(), 2 * kImageBytes);
}

// With no unplaced image left to take, age decides. Image 1's placement goes with it and its pin
// is released, leaving the viewport's pin and the one for image 2.
TEST_F(StorageTest, WithEveryImagePlacedTheOldestGoesWithItsPlacements) {
  ASSERT_TRUE(storage.addImage(pages, image(1)));
  ASSERT_TRUE(storage.addImage(pages, image(2)));
  place(storage, pages, key(1), Point{PointTag::Active, 0, 0});
  place(storage, pages, key(2), Point{PointTag::Active, 1, 1});
  ASSERT_TRUE(storage.addImage(pages, image(3)));
  EXPECT_FALSE(has(1));
  EXPECT_TRUE(has(2));
  EXPECT_EQ(storage.findPlacement(key(1)), nullptr);
  EXPECT_EQ(pages.trackedPinCount(), 2u);
}

// With the clock stopped, only the id can break the tie. Image 9 was added first, yet 4 is
// evicted, so insertion order does not decide.
TEST_F(StorageTest, EqualTransmitTimesEvictTheLowerIdFirst) {
  clock.step = false;
  ASSERT_TRUE(storage.addImage(pages, image(9)));
  ASSERT_TRUE(storage.addImage(pages, image(4)));
  ASSERT_TRUE(storage.addImage(pages, image(6)));
  EXPECT_FALSE(has(4));
  EXPECT_TRUE(has(6));
  EXPECT_TRUE(has(9));
}

// Eviction goes on until the freed bytes exceed the request. Image 1 frees 4,000,000 of the
// 4,000,000 asked for, which is equal and not more, so image 2 goes too.
TEST_F(StorageTest, FreeingExactlyTheRequiredBytesIsNotEnough) {
  ASSERT_TRUE(storage.addImage(pages, image(1)));
  ASSERT_TRUE(storage.addImage(pages, image(2)));
  // Needs exactly one image's bytes: the first alone frees no more than that.
  EXPECT_EQ(storage.evictImages(pages, kImageBytes).value(), true);
  EXPECT_FALSE(has(1));
  EXPECT_FALSE(has(2));
  EXPECT_EQ(storage.totalBytes(), 0u);
}

TEST_F(StorageTest, ImageLargerThanTheLimitIsRefusedAndEvictsNothing) {
  ASSERT_TRUE(storage.addImage(pages, image(1)));
  // 2000 x 2000 x 4 is 16,000,000 bytes, more than the whole limit, so no eviction could make room
  // and image 1 must stay.
  const auto added = storage.addImage(pages, image(2, 2000));
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error(), StorageError::OutOfMemory);
  EXPECT_TRUE(has(1));
  EXPECT_FALSE(has(2));
  EXPECT_EQ(counting.liveBytes() >= kImageBytes, true);
}

TEST_F(StorageTest, EvictionLogsWhatItDoes) {
  testing::LogCapture log;
  ASSERT_TRUE(storage.addImage(pages, image(1)));
  ASSERT_TRUE(storage.addImage(pages, image(2)));
  ASSERT_TRUE(storage.addImage(pages, image(3)));
  // The request is the excess, 8,000,000 + 4,000,000 - 10,000,000 = 2,000,000, and not the size of
  // the new image. The expected messages run together with no separator.
  EXPECT_EQ(log.joined(),
            "evicting images to make space for 2000000 bytes"
            "evicting image id=1 bytes=4000000");
}

TEST_F(StorageTest, LimitZeroClearsEverythingButKeepsMedia) {
  storage.media = media::kFile | media::kSharedMemory;
  ASSERT_TRUE(storage.addImage(pages, image(storage.nextImageId())));
  place(storage, pages, key(ImageStorage::kFirstImplicitId), Point{PointTag::Active, 0, 0});
  // The counter has moved on by one here, so finding it back at kFirstImplicitId after the limit
  // drops to zero shows that it was reset.
  EXPECT_EQ(storage.nextImageId(), ImageStorage::kFirstImplicitId + 1);
  ASSERT_TRUE(storage.setLimit(pages, 0));
  EXPECT_TRUE(storage.images().empty());
  EXPECT_TRUE(storage.placements().empty());
  EXPECT_EQ(storage.totalBytes(), 0u);
  EXPECT_FALSE(storage.enabled());
  EXPECT_EQ(storage.media, media::kFile | media::kSharedMemory);
  EXPECT_EQ(storage.nextImageId(), ImageStorage::kFirstImplicitId);
  EXPECT_EQ(storage.nextInternalPlacementId(), 0u);
  EXPECT_EQ(pages.trackedPinCount(), 1u);
}

// At 5,000,000 the 8,000,000 stored bytes are 3,000,000 over. Evicting image 1 frees 4,000,000,
// which is enough, so image 2 stays.
TEST_F(StorageTest, LoweringTheLimitEvictsDownToItRaisingEvictsNothing) {
  ASSERT_TRUE(storage.addImage(pages, image(1)));
  ASSERT_TRUE(storage.addImage(pages, image(2)));
  ASSERT_TRUE(storage.setLimit(pages, 20'000'000));
  EXPECT_EQ(storage.images().size(), 2u);
  ASSERT_TRUE(storage.setLimit(pages, 5'000'000));
  EXPECT_FALSE(has(1));
  EXPECT_TRUE(has(2));
  EXPECT_EQ(storage.totalLimit(), 5'000'000u);
}

// Sending id 1 again replaces the image under its placement, and the old 4,000,000 bytes must
// leave the total: only 10 x 10 x 4 = 400 remain.
TEST_F(StorageTest, RetransmissionKeepsPlacementsAndAdjustsBytes) {
  ASSERT_TRUE(storage.addImage(pages, image(1)));
  place(storage, pages, key(1), Point{PointTag::Active, 0, 0});
  ASSERT_TRUE(storage.addImage(pages, image(1, 10)));
  EXPECT_EQ(storage.totalBytes(), 400u);
  EXPECT_NE(storage.findPlacement(key(1)), nullptr);
  EXPECT_EQ(storage.findImage(1)->width, 10u);
}

TEST_F(StorageTest, DeleteIfUnusedKeepsPlacedImages) {
  ASSERT_TRUE(storage.addImage(pages, image(1, 10)));
  ASSERT_TRUE(storage.addImage(pages, image(2, 10)));
  // A virtual placement has no position but still counts as use, so image 1 stays. Id 3 was never
  // stored, and deleting it must change nothing.
  place(storage, pages, key(1), std::nullopt);
  storage.deleteIfUnused(1);
  storage.deleteIfUnused(2);
  storage.deleteIfUnused(3);
  EXPECT_TRUE(has(1));
  EXPECT_FALSE(has(2));
  EXPECT_EQ(storage.totalBytes(), 400u);
}

// The position of the allocation to refuse, counted from 1 through the steps of the test, and
// whether the first image is stored despite it.
struct AllocationCase {
  size_t failing;  // 1 first data, 2 map table, 3 second data, 4 eviction candidates
  bool first_stored;
};

TEST(ImageStorageAllocation, FailuresFreeTheNewImageAndKeepTheStoredOnes) {
  for (const AllocationCase& c : {AllocationCase{2, false}, AllocationCase{4, true}}) {
    testing::SteppingClock clock;
    // Uses a separate allocator so that page allocations do not shift the count of the failing
    // one.
    PageList pages{Allocator()};
    ASSERT_TRUE(pages.init(10, 5, 0).has_value());
    testing::FailingAllocator failing(c.failing);
    {
      const Allocator allocator(failing.get());
      ImageStorage storage{allocator};
      // Each image takes 400 bytes, so the second would bring the total to 800 and has to start an
      // eviction, which makes the fourth allocation.
      ASSERT_TRUE(storage.setLimit(pages, 500));
      const bool first = storage.addImage(pages, makeImage(allocator, clock.clock(), 1, 10, 10)).has_value();
      EXPECT_EQ(first, c.first_stored);
      const auto second = storage.addImage(pages, makeImage(allocator, clock.clock(), 2, 10, 10));
      // Refusing the candidate list must fail the add before anything is evicted, so image 1 and
      // its 400 bytes remain.
      if (c.failing == 4) {
        ASSERT_FALSE(second);
        EXPECT_TRUE(storage.findImage(1) != nullptr);
        EXPECT_EQ(storage.totalBytes(), 400u);
      }
      storage.deinit(pages);
    }
    // Storage is gone by now, so a live block would mean that the image from a failed add was not
    // freed.
    EXPECT_EQ(failing.liveBlocks(), 0u) << c.failing;
  }
}

}  // namespace
}  // namespace tvt::kitty
