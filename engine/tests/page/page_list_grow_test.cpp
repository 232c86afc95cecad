/*
 * Checks how a page list gains rows one at a time. grow first uses up the spare rows of the last
 * page and returns null; once that page is full it returns the node of a new last page, which may
 * be the oldest page used again when the size limit is reached. The cases follow what such
 * recycling does to content, serials, pins, the viewport and capacity. Counting and failing
 * allocators show when memory is requested and what a refused request leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "page_fixture.h"
#include "page_list_fixture.h"
#include "support/test_allocator.h"

namespace tvt {
namespace {

using testing::nodeCount;
using testing::verifyText;

// The first page holds 575 rows, so 551 calls after the initial 24 return null. The next call adds
// a page with one row.
TEST(PageListGrow, FillsTheLastPageBeforeAddingOne) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  for (int i = 24; i < 575; ++i) {
    const Expected<PageNode*, PageListError> grown = list.grow();
    ASSERT_TRUE(grown.has_value());
    ASSERT_EQ(*grown, nullptr);
  }
  const Expected<PageNode*, PageListError> grown = list.grow();
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(*grown, list.last());
  EXPECT_EQ(list.last()->page.size.rows, 1);
  EXPECT_EQ(list.totalRows(), 576u);
  EXPECT_EQ(verifyText(list), "ok");
}

// Even with a limit of zero the list keeps room for two standard pages. At 1150 rows both are
// full, so the next call drops the oldest 575 and adds one: 576 remain.
TEST(PageListGrow, ZeroLimitKeepsTwoStandardPagesByRecycling) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  testing::growTo(list, 575 * 2);
  PageNode* oldest = list.first();
  // The serial must be read before grow, since the recycled node gets a new, higher one. The
  // smallest serial in the list then belongs to the page that followed it.
  const uint64_t old_serial = oldest->serial;
  testing::markRow(testing::screenPin(list, 0), 'x');
  const Expected<PageNode*, PageListError> grown = list.grow();
  ASSERT_TRUE(grown.has_value());
  EXPECT_EQ(*grown, oldest) << "the first page came back as the last";
  EXPECT_EQ(list.last(), oldest);
  EXPECT_EQ(nodeCount(list), 2u);
  EXPECT_EQ(list.pageSize(), 2 * kStandardPageSize);
  EXPECT_EQ(list.totalRows(), 576u);
  EXPECT_EQ(list.pageSerialMin(), old_serial + 1);
  EXPECT_GT(oldest->serial, list.first()->serial);
  EXPECT_EQ(testing::rowMark(Pin{oldest, 0, 0}), 0u) << "recycled rows are blank";
  EXPECT_EQ(verifyText(list), "ok");
  testing::growBy(list, 575 * 10);
  EXPECT_EQ(nodeCount(list), 2u);
  EXPECT_EQ(verifyText(list), "ok");
}

// Fills the oldest page with text, wrap flags, a style and a grapheme, then compares it byte by
// byte with a new page after recycling. Anything left over from its earlier use shows up as a
// difference.
TEST(PageListGrow, RecycledPageReadsLikeAFreshOne) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  testing::growTo(list, list.first()->page.capacity.rows * 2);
  Page& oldest = list.first()->page;
  for (uint16_t y = 0; y < oldest.size.rows; ++y) {
    Row& row = oldest.getRow(y);
    for (Cell& cell : oldest.getCells(row)) cell.setCodepoint('x');
    row.setWrap(true);
  }
  // Puts two row entries out of order, so each leads to the other's cells. Recycling has to
  // restore the initial order and not just blank the cells.
  std::swap(oldest.getRow(0), oldest.getRow(100));
  Row& styled_row = oldest.getRow(3);
  oldest.getCells(styled_row)[5].setStyleId(oldest.styles.add(oldest.memory, testing::rgbStyle(1, 2, 3)).value());
  styled_row.setStyled(true);
  ASSERT_TRUE(oldest.appendGrapheme(styled_row, oldest.getCells(styled_row)[6], 0x301).has_value());
  ASSERT_EQ(verifyText(list), "ok");

  ASSERT_TRUE(list.grow().has_value());
  ASSERT_EQ(&list.last()->page, &oldest);
  testing::PageBuffer fresh{oldest.capacity};
  // The recycled buffer may be longer than this capacity needs. The common part is compared with
  // the fresh page, and the rest must be zero.
  ASSERT_LE(fresh.page.memory_len, oldest.memory_len);
  EXPECT_EQ(std::memcmp(fresh.page.memory, oldest.memory, fresh.page.memory_len), 0);
  EXPECT_TRUE(std::all_of(oldest.memory + fresh.page.memory_len, oldest.memory + oldest.memory_len,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(verifyText(list), "ok");
}

// The created page starts with one row and grow adds its second: 24 + 1 + 1 = 26. Recycling the
// first page would leave too few rows for the 24 of the active area, so a third page is added
// although the size then passes the limit.
TEST(PageListGrow, AllocatesRatherThanRecycleRowsTheActiveAreaNeeds) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  Capacity two_rows = list.first()->page.capacity;
  two_rows.rows = 2;
  ASSERT_TRUE(list.createPage(two_rows, list.last()).has_value());
  ASSERT_TRUE(list.grow().has_value());  // fills the two-row page
  ASSERT_EQ(list.totalRows(), 26u);
  ASSERT_EQ(verifyText(list), "ok");
  PageNode* first = list.first();
  const Expected<PageNode*, PageListError> grown = list.grow();
  ASSERT_TRUE(grown.has_value());
  EXPECT_NE(*grown, first);
  EXPECT_EQ(list.first(), first);
  EXPECT_EQ(nodeCount(list), 3u);
  EXPECT_GT(list.pageSize(), list.minMaxSize());
  EXPECT_EQ(verifyText(list), "ok");
}

// A pin on the recycled page moves to the top left of the next page and is marked as garbage,
// because its text is gone. The viewport's pin makes the same move but stays valid, and pins on
// other pages do not change.
TEST(PageListGrow, PinsOnARecycledPageBecomeGarbageExceptTheViewport) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  testing::growTo(list, 575 * 2);
  TrackedPin* doomed = list.trackPin(Pin{list.first(), 100, 40}).value();
  TrackedPin* kept = list.trackPin(Pin{list.last(), 3, 4}).value();
  PageNode* survivor = list.last();
  ASSERT_TRUE(list.grow().has_value());
  EXPECT_EQ(doomed->pin().node, survivor);
  EXPECT_EQ(doomed->pin().y, 0);
  EXPECT_EQ(doomed->pin().x, 0);
  EXPECT_TRUE(doomed->pin().garbage);
  EXPECT_FALSE(list.viewportPin()->pin().garbage);
  EXPECT_EQ(list.viewportPin()->pin().node, survivor);
  EXPECT_EQ(kept->pin(), (Pin{survivor, 3, 4}));
  EXPECT_EQ(verifyText(list), "ok");
}

// One viewport offset before a page of 575 rows is recycled, and the state expected after it.
// Offset 600 becomes 25; offset 10 was on the recycled page, so the viewport falls back to the
// top.
struct CachedOffsetCase {
  uint64_t offset;
  ViewportTag viewport;
  std::optional<uint64_t> offset_after;
};

class PageListGrowViewport : public ::testing::TestWithParam<CachedOffsetCase> {};

TEST_P(PageListGrowViewport, RecyclingMovesTheCachedOffset) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 10'000).has_value());
  testing::growTo(list, 575 * 2);
  list.scroll(Scroll::toRow(GetParam().offset));
  ASSERT_EQ(list.viewport(), ViewportTag::Pin);
  ASSERT_TRUE(list.grow().has_value());
  EXPECT_EQ(list.viewport(), GetParam().viewport);
  EXPECT_EQ(list.viewportPinRowOffset(), GetParam().offset_after);
  EXPECT_EQ(verifyText(list), "ok");
}

INSTANTIATE_TEST_SUITE_P(Offsets, PageListGrowViewport,
                         ::testing::Values(CachedOffsetCase{10, ViewportTag::Top, std::nullopt},
                                           CachedOffsetCase{600, ViewportTag::Pin, 25}));

// Once the limit is reached, each new page must come from the oldest one. A million further rows
// may therefore change neither the allocation count, nor the pool's mappings, nor the number of
// pages.
TEST(PageListGrow, SteadyStreamingNeitherAllocatesNorMaps) {
  testing::CountingAllocator counting;
  PageList list{Allocator(counting.get())};
  ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
  // Warm up until the oldest page is being recycled.
  testing::growBy(list, 575 * 40);
  const size_t allocations = counting.allocations();
  const size_t mappings = list.pagePool().mappings();
  const size_t pages = nodeCount(list);
  EXPECT_LE(list.pageSize(), 10'000'000u);
  for (uint32_t line = 0; line < 1'000'000; ++line) {
    ASSERT_TRUE(list.grow().has_value());
    testing::markRow(Pin{list.last(), static_cast<uint16_t>(list.last()->page.size.rows - 1), 0}, 'a' + line % 26);
  }
  EXPECT_EQ(counting.allocations(), allocations);
  EXPECT_EQ(list.pagePool().mappings(), mappings);
  EXPECT_EQ(nodeCount(list), pages);
  // The last line is number 999,999, which leaves 13 when divided by 26, so the mark is 'n'.
  EXPECT_EQ(testing::rowMark(Pin{list.last(), static_cast<uint16_t>(list.last()->page.size.rows - 1), 0}),
            'a' + 999'999u % 26);
  EXPECT_EQ(verifyText(list), "ok");
}

// Recycling keeps the enlarged buffer with its 256 styles rather than going back to the standard
// capacity, so a page that needed more styles does not have to be enlarged again.
TEST(PageListGrow, APageThatGrewForStylesKeepsThatCapacityWhenRecycled) {
  testing::CountingAllocator counting;
  PageList list{Allocator(counting.get())};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  const Expected<PageNode*, PageListError> grown = list.increaseCapacity(list.first(), CapacityField::Styles);
  ASSERT_TRUE(grown.has_value());
  PageNode* grown_node = *grown;
  const Capacity capacity = grown_node->page.capacity;
  ASSERT_EQ(capacity.styles, 256);
  // Counted after the enlargement, so the calls in the loop below must get by without another
  // allocation.
  const size_t allocations = counting.allocations();
  PageNode* recycled = nullptr;
  // The first page is full after 551 calls and the second after 575 more, so the node should
  // return well within 1719 calls. The bound only ends the loop if it never does.
  for (int i = 0; i < 573 * 3 && recycled == nullptr; ++i) {
    const Expected<PageNode*, PageListError> added = list.grow();
    ASSERT_TRUE(added.has_value());
    if (*added == grown_node) recycled = *added;
  }
  ASSERT_NE(recycled, nullptr) << "the grown page was never recycled";
  EXPECT_EQ(list.last(), recycled);
  EXPECT_EQ(recycled->page.capacity, capacity);
  EXPECT_EQ(recycled->page.memory_len, Page::layout(capacity).total_size);
  EXPECT_EQ(counting.allocations(), allocations);
  EXPECT_EQ(verifyText(list), "ok");
}

// The last page is filled with rows, enlarged and then given 640 grapheme clusters. As its rows
// are used up, the next grow has to add a page, and that page takes over the larger grapheme
// budget.
TEST(PageListGrow, NewPagesStartWithTheGraphemeBudgetTheLastPageNeeded) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 100'000'000).has_value());
  while (list.last()->page.size.rows < list.last()->page.capacity.rows) ASSERT_TRUE(list.grow().has_value());
  const Expected<PageNode*, PageListError> grown =
      list.increaseCapacity(list.last(), CapacityField::GraphemeBytes);
  ASSERT_TRUE(grown.has_value());
  Page& full = (*grown)->page;
  // More clusters than half a standard page's grapheme map holds.
  for (uint16_t y = 0; y < 8; ++y) {
    Row& row = full.getRow(y);
    for (uint16_t x = 0; x < 80; ++x) {
      Cell& cell = full.getCells(row)[x];
      cell.setCodepoint('e');
      ASSERT_TRUE(full.appendGrapheme(row, cell, 0x301).has_value());
    }
  }
  const Expected<PageNode*, PageListError> added = list.grow();
  ASSERT_TRUE(added.has_value());
  ASSERT_NE(*added, nullptr);
  EXPECT_EQ((*added)->page.capacity.grapheme_bytes, full.capacity.grapheme_bytes);
  EXPECT_EQ(verifyText(list), "ok");
}

// Four nodes are preallocated: the fifth page needs a new block of nodes.
void fillFourPages(PageList& list) { testing::growTo(list, 575 * 4); }

// The first run counts the allocations needed for four full pages, and the second run refuses the
// one after them. Rows, bytes and nodes must be the same after the failure, and a repeated call
// must work, since only that single request is refused.
TEST(PageListGrow, OutOfMemoryLeavesTheListAsItWas) {
  size_t allocations_before_grow = 0;
  {
    testing::CountingAllocator counting;
    PageList list{Allocator(counting.get())};
    ASSERT_TRUE(list.init(80, 24, 100'000'000).has_value());
    fillFourPages(list);
    allocations_before_grow = counting.allocations();
  }
  testing::FailingAllocator failing(allocations_before_grow + 1);
  PageList list{Allocator(failing.get())};
  ASSERT_TRUE(list.init(80, 24, 100'000'000).has_value());
  fillFourPages(list);
  const uint64_t rows = list.totalRows();
  const uint64_t bytes = list.pageSize();
  const Expected<PageNode*, PageListError> grown = list.grow();
  ASSERT_FALSE(grown.has_value());
  EXPECT_EQ(grown.error(), PageListError::OutOfMemory);
  EXPECT_EQ(list.totalRows(), rows);
  EXPECT_EQ(list.pageSize(), bytes);
  EXPECT_EQ(nodeCount(list), 4u);
  EXPECT_EQ(verifyText(list), "ok");
  ASSERT_TRUE(list.grow().has_value()) << "the next try succeeds";
  EXPECT_EQ(verifyText(list), "ok");
}

}  // namespace
}  // namespace tvt
