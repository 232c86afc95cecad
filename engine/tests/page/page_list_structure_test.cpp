/*
 * Checks how a PageList lays out rows over pages, translates points to pins and back, and keeps
 * tracked pins through page removal. Tests either build their own list, often on a counting or
 * failing allocator, or use a fixture grown past its active area so that history exists. Rows go
 * by screen number, counted from the oldest row, and screenPin turns such a number into the
 * expected pin. An allocator is declared before the list that draws on it, because the list
 * returns its memory on destruction. Several tests end with verifyText, which reports "ok" for a
 * consistent list.
 */
#include <gtest/gtest.h>

#include "page_list_fixture.h"
#include "support/test_allocator.h"

namespace tvt {
namespace {

using testing::screenPin;
using testing::verifyText;

TEST(PageListInit, EightyByTwentyFourIsOnePageOf575Rows) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  ASSERT_EQ(testing::nodeCount(list), 1u);
  EXPECT_EQ(list.first()->page.capacity.rows, 575);
  EXPECT_EQ(list.first()->page.size.rows, 24);
  EXPECT_EQ(list.first()->page.size.cols, 80);
  EXPECT_EQ(list.totalRows(), 24u);
  EXPECT_EQ(list.minMaxSize(), 819'200u);
  EXPECT_EQ(list.pageSize(), kStandardPageSize);
  EXPECT_EQ(list.viewport(), ViewportTag::Active);
  EXPECT_EQ(verifyText(list), "ok");
}

// The first page fills to its 575 rows and the second takes the remaining 1000 - 575 = 425.
// Serials rise along the list, and the minimum size is 409,600 bytes above that of the single-page
// list.
TEST(PageListInit, EightyByThousandSpansTwoPages) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 1000, 0).has_value());
  ASSERT_EQ(testing::nodeCount(list), 2u);
  EXPECT_EQ(list.first()->page.size.rows, 575);
  EXPECT_EQ(list.last()->page.size.rows, 425);
  EXPECT_LT(list.first()->serial, list.last()->serial);
  EXPECT_EQ(list.minMaxSize(), 1'228'800u);
  EXPECT_EQ(verifyText(list), "ok");
}

TEST(PageListInit, ReleasesEverythingThroughItsAllocator) {
  testing::CountingAllocator counting;
  {
    // The inner scope destroys the list before the block count is read; the allocator outlives it
    // and can still report.
    PageList list{Allocator(counting.get())};
    ASSERT_TRUE(list.init(300, 100, 1 << 20).has_value());  // 300 columns: page memory from the allocator too
    EXPECT_GT(counting.liveBlocks(), 0u);
  }
  EXPECT_EQ(counting.liveBlocks(), 0u);
  EXPECT_TRUE(counting.misuse().empty());
}

// Each round gives the allocator the next n, so the failure moves through init one allocation at a
// time. The loop ends at the first n that init no longer reaches, which covers new allocations
// without a fixed count here.
TEST(PageListInit, EveryFailedAllocationReportsOutOfMemoryAndLeaksNothing) {
  for (size_t n = 1;; ++n) {
    testing::FailingAllocator failing(n);
    PageList list{Allocator(failing.get())};
    const Expected<void, PageListError> made = list.init(80, 24, 0);
    // Runs after a failed init as well, so deinit has to cope with a half-built list, and the
    // destructor then runs on a list already torn down.
    list.deinit();
    EXPECT_EQ(failing.liveBlocks(), 0u) << "allocation " << n;
    if (made) break;
    EXPECT_EQ(made.error(), PageListError::OutOfMemory);
  }
}

// Valid columns are 0 to 79 and valid rows 0 to 23, so a coordinate equal to the width or height
// gives no pin.
TEST(PageListPin, ColumnAtWidthIsOutside) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  EXPECT_FALSE(list.pin(Point{PointTag::Active, 80, 0}).has_value());
  EXPECT_FALSE(list.pin(Point{PointTag::Active, 0, 24}).has_value());
  const std::optional<Pin> bottom = list.pin(Point{PointTag::Active, 0, 23});
  ASSERT_TRUE(bottom.has_value());
  EXPECT_EQ(bottom->node, list.last());
  EXPECT_EQ(bottom->y, list.last()->page.size.rows - 1);
}

// Screen rows 0 to 499 are history and 500 to 1499 are active. The first page ends at screen row
// 574, so the boundary between history and active lies inside a page, not between two.
class PageListPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(list_.init(80, 1000, 10'000'000).has_value());
    testing::growTo(list_, 1500);  // 500 history rows, three pages
  }
  PageList list_{Allocator()};
};

TEST_F(PageListPoints, RoundTripInEverySpace) {
  struct Case {
    PointTag tag;
    uint32_t y;
  };
  // Takes the first and last rows of the spaces where offsets tend to slip, plus screen row 600,
  // which is past the first page.
  for (const Case c : {Case{PointTag::Screen, 0}, Case{PointTag::Screen, 1499}, Case{PointTag::Screen, 600},
                       Case{PointTag::History, 499}, Case{PointTag::Active, 0}, Case{PointTag::Active, 999},
                       Case{PointTag::Viewport, 5}}) {
    const std::optional<Pin> pin = list_.pin(Point{c.tag, 7, c.y});
    ASSERT_TRUE(pin.has_value()) << static_cast<int>(c.tag) << " " << c.y;
    const std::optional<Point> back = list_.pointFromPin(c.tag, *pin);
    ASSERT_TRUE(back.has_value());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(*back, (Point{c.tag, 7, c.y}));
  }
  EXPECT_EQ(list_.pin(Point{PointTag::Active, 0, 0})->sameRow(screenPin(list_, 500)), true);
}

// Row 499 is the last history row and 500 the first active one, so the two checks sit on either
// side of the boundary.
TEST_F(PageListPoints, HistoryPinHasNoActivePoint) {
  EXPECT_FALSE(list_.pointFromPin(PointTag::Active, screenPin(list_, 499)).has_value());
  EXPECT_TRUE(list_.pointFromPin(PointTag::Active, screenPin(list_, 500)).has_value());
}

TEST_F(PageListPoints, BottomRightOfEachSpace) {
  const std::optional<Pin> history = list_.getBottomRight(PointTag::History);
  ASSERT_TRUE(history.has_value());
  EXPECT_TRUE(history->sameRow(screenPin(list_, 499)));
  EXPECT_EQ(history->x, 79);
  // The viewport follows the active area here, so its bottom is the last row of the screen.
  EXPECT_TRUE(list_.getBottomRight(PointTag::Viewport)->sameRow(screenPin(list_, 1499)));
  EXPECT_TRUE(list_.getBottomRight(PointTag::Screen)->sameRow(screenPin(list_, 1499)));
}

TEST(PageListHistory, NoHistoryHasNoHistoryBottom) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  EXPECT_FALSE(list.getBottomRight(PointTag::History).has_value());
}

TEST_F(PageListPoints, PinWalksAcrossPagesAndReportsOverflow) {
  const Pin start = screenPin(list_, 570, 3);
  // Screen row 575 starts the second page, so going from 570 to 580 crosses a page boundary and
  // must keep column 3.
  const PinWalk down = start.down(10);
  EXPECT_TRUE(down.complete());
  EXPECT_TRUE(down.pin.sameRow(screenPin(list_, 580)));
  EXPECT_EQ(down.pin.x, 3);
  const PinWalk past_end = start.down(2000);
  // Only 929 rows lie below row 570, so 2000 - 929 = 1071 steps remain and the pin stops on the
  // last row.
  EXPECT_EQ(past_end.remaining, 2000u - (1499 - 570));
  EXPECT_TRUE(past_end.pin.sameRow(screenPin(list_, 1499)));
  const PinWalk up = screenPin(list_, 580).up(10);
  EXPECT_TRUE(up.pin.sameRow(screenPin(list_, 570)));
  // Row 600 has 600 rows above it; the other 50 steps are reported and the pin stays on the first
  // row.
  const PinWalk past_top = screenPin(list_, 600).up(650);
  EXPECT_EQ(past_top.remaining, 50u);
  EXPECT_EQ(past_top.pin.node, list_.first());
  EXPECT_EQ(past_top.pin.y, 0);
}

TEST_F(PageListPoints, ErasingTheFirstPageRaisesSerialMinAndMovesItsPins) {
  const Expected<TrackedPin*, PageListError> tracked = list_.trackPin(screenPin(list_, 100, 9));
  ASSERT_TRUE(tracked.has_value());
  // The second node and the first page's row count are read before erasePage, since the first node
  // must not be used afterwards.
  PageNode* second = list_.first()->next;
  const uint64_t erased_rows = list_.first()->page.size.rows;
  list_.erasePage(list_.first());
  // The caller adjusts the row count; here the list is read directly.
  EXPECT_EQ(list_.first(), second);
  EXPECT_EQ(list_.pageSerialMin(), second->serial);
  // A pin on an erased page is not dropped: it goes to the top left of the following page, losing
  // its old row 100 and column 9.
  EXPECT_EQ((*tracked)->pin().node, second);
  EXPECT_EQ((*tracked)->pin().y, 0);
  EXPECT_EQ((*tracked)->pin().x, 0);
  EXPECT_EQ(erased_rows, 575u);
}

TEST(PageListPins, TrackingComesFromThePoolAndIsUndone) {
  testing::CountingAllocator counting;
  PageList list{Allocator(counting.get())};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  // Counted after init, so the comparison below covers only what trackPin itself allocates.
  const size_t allocations = counting.allocations();
  std::vector<TrackedPin*> pins;
  for (uint16_t i = 0; i < 7; ++i) pins.push_back(list.trackPin(Pin{list.first(), i, i}).value());
  EXPECT_EQ(counting.allocations(), allocations) << "eight pins are preallocated, one is the viewport's";
  EXPECT_EQ(list.trackedPinCount(), 8u);
  EXPECT_EQ(verifyText(list), "ok");
  for (TrackedPin* pin : pins) list.untrackPin(pin);
  EXPECT_EQ(list.trackedPinCount(), 1u);
  EXPECT_EQ(verifyText(list), "ok");
}

// A first list measures how many allocations init makes. The second list fails the one after that,
// which is the first that tracking needs once the seven free preallocated pins are used up.
TEST(PageListPins, TrackingWithoutMemoryReportsOutOfMemory) {
  size_t allocations = 0;
  {
    testing::CountingAllocator counting;
    PageList list{Allocator(counting.get())};
    ASSERT_TRUE(list.init(80, 24, 0).has_value());
    allocations = counting.allocations();
  }
  testing::FailingAllocator failing(allocations + 1);
  PageList list{Allocator(failing.get())};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  for (uint16_t i = 0; i < 7; ++i) ASSERT_TRUE(list.trackPin(Pin{list.first(), i, 0}).has_value());
  const Expected<TrackedPin*, PageListError> refused = list.trackPin(Pin{list.first(), 9, 0});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), PageListError::OutOfMemory);
  // The refused pin must leave no trace: seven tracked pins and the viewport's still make eight.
  EXPECT_EQ(list.trackedPinCount(), 8u);
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_TRUE(list.trackPin(Pin{list.first(), 9, 0}).has_value()) << "the next try gets a new block";
}

}  // namespace
}  // namespace tvt
