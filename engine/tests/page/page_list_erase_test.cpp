/*
 * Checks removal of rows from a page list: erasing history, shifting rows up inside a region, and
 * scrolling the active area clear. Most cases first number the rows through markAllRows, then
 * change the list and read the marks back to see which row went where. Tracked pins and the
 * viewport are followed through the same changes. The cases with 600 rows put a page boundary at
 * screen row 575, where a shift has to copy a row and its styles into another page.
 */
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "page_list_fixture.h"
#include "support/test_allocator.h"

namespace tvt {
namespace {

using testing::markRow;
using testing::rowMark;
using testing::screenPin;
using testing::verifyText;

// Every row of the list holds its screen row number + 1 in column 0.
void markAllRows(PageList& list) {
  // Counting from 1 leaves 0 free to mean a blank row.
  for (uint32_t y = 0; y < list.totalRows(); ++y) markRow(screenPin(list, y), y + 1);
}

uint32_t markAt(const PageList& list, uint32_t y) { return rowMark(screenPin(list, y)); }

// Of 100 rows, 76 are history. The active rows carry marks 77 to 100 and move to the top, so the
// pin at row 90 ends at row 14. The pin at row 30 loses its row and goes to the top left corner.
TEST(PageListEraseRows, WholeHistoryOfOnePageMovesTheActiveRowsUp) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
  testing::growTo(list, 100);
  markAllRows(list);
  TrackedPin* history = list.trackPin(screenPin(list, 30, 5)).value();
  TrackedPin* active = list.trackPin(screenPin(list, 90, 5)).value();
  list.eraseRows(std::nullopt);
  EXPECT_EQ(testing::nodeCount(list), 1u);
  EXPECT_EQ(list.totalRows(), 24u);
  for (uint32_t y = 0; y < 24; ++y) {
    EXPECT_EQ(markAt(list, y), 77 + y);
    EXPECT_TRUE(testing::rowAt(screenPin(list, y)).dirty());
  }
  EXPECT_EQ(history->pin(), (Pin{list.first(), 0, 0}));
  EXPECT_EQ(active->pin(), (Pin{list.first(), 14, 5}));
  EXPECT_EQ(verifyText(list), "ok");
}

// The bottom point is included, so 601 rows go: all 575 of the first page and 26 of the second.
// That leaves 899 rows, the first with mark 602.
TEST(PageListEraseRows, UpToAPointRemovesWholePagesAndPartOfTheNext) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
  testing::growTo(list, 1500);
  markAllRows(list);
  // Saved before the erase, because this page must become the first one.
  PageNode* second = list.first()->next;
  list.eraseRows(Point{PointTag::Screen, 0, 600});
  EXPECT_EQ(list.totalRows(), 899u);
  EXPECT_EQ(list.first(), second);
  EXPECT_EQ(list.pageSerialMin(), second->serial);
  EXPECT_EQ(markAt(list, 0), 602u);
  EXPECT_EQ(markAt(list, 898), 1500u);
  EXPECT_EQ(verifyText(list), "ok");
}

// One viewport position and what is left of it after 600 rows are erased from the top. Offset 700
// becomes 100; offset 100 lies inside the erased rows, so the viewport turns to the top and no
// cached offset remains.
struct ViewportEraseCase {
  uint64_t offset;
  ViewportTag viewport;
  std::optional<uint64_t> offset_after;
};

class PageListEraseViewport : public ::testing::TestWithParam<ViewportEraseCase> {};

TEST_P(PageListEraseViewport, CachedOffsetFollows) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
  testing::growTo(list, 1500);
  list.scroll(Scroll::toRow(GetParam().offset));
  list.eraseRows(Point{PointTag::Screen, 0, 599});
  EXPECT_EQ(list.viewport(), GetParam().viewport);
  EXPECT_EQ(list.viewportPinRowOffset(), GetParam().offset_after);
  EXPECT_EQ(verifyText(list), "ok");
}

INSTANTIATE_TEST_SUITE_P(Offsets, PageListEraseViewport,
                         ::testing::Values(ViewportEraseCase{700, ViewportTag::Pin, 100},
                                           ViewportEraseCase{100, ViewportTag::Top, std::nullopt}));

// Active rows are never erased here: a bottom at row 699 is cut back to the 676 rows of history,
// which leaves mark 677 on top.
TEST(PageListEraseRows, ABottomInTheActiveAreaErasesOnlyTheHistory) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
  testing::growTo(list, 700);
  markAllRows(list);
  list.eraseRows(Point{PointTag::Screen, 0, 699});
  EXPECT_EQ(list.totalRows(), 24u);
  EXPECT_EQ(markAt(list, 0), 677u);
  EXPECT_EQ(verifyText(list), "ok");
  list.eraseRows(Point{PointTag::Active, 0, 3});
  EXPECT_EQ(list.totalRows(), 24u) << "no history: nothing to erase";
  EXPECT_EQ(verifyText(list), "ok");
}

// With the history gone, the top of the list and the top of the active area are the same row, and
// the viewport must then follow the active area.
TEST(PageListEraseRows, TopViewportBecomesActiveWhenNoHistoryRemains) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
  testing::growTo(list, 50);
  list.scroll(Scroll::top());
  list.eraseRows(std::nullopt);
  EXPECT_EQ(list.viewport(), ViewportTag::Active);
}

// A limit of 3 covers rows 5 to 8. Row 5 disappears, the three below it move up by one, and row 8
// turns blank. The pin on row 7 moves along, while the pin on row 9 lies outside the region.
TEST(PageListEraseRowShiftUp, InsideOnePage) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  markAllRows(list);
  TrackedPin* moved = list.trackPin(screenPin(list, 7, 3)).value();
  TrackedPin* outside = list.trackPin(screenPin(list, 9, 3)).value();
  ASSERT_TRUE(list.eraseRowShiftUp(Point{PointTag::Active, 0, 5}, 3).has_value());
  EXPECT_EQ(markAt(list, 4), 5u);
  EXPECT_EQ(markAt(list, 5), 7u);
  EXPECT_EQ(markAt(list, 6), 8u);
  EXPECT_EQ(markAt(list, 7), 9u);
  EXPECT_EQ(markAt(list, 8), 0u) << "the blank row ends at the region's bottom";
  EXPECT_EQ(markAt(list, 9), 10u);
  EXPECT_EQ(moved->pin().y, 6);
  EXPECT_EQ(outside->pin().y, 9);
  EXPECT_EQ(verifyText(list), "ok");
}

// Provides a list of two pages whose boundary falls between screen rows 574 and 575.
class PageListShiftAcrossPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(list_.init(80, 24, 10'000'000).has_value());
    testing::growTo(list_, 600);  // 575 rows in the first page, 25 in the second
    markAllRows(list_);
  }
  PageList list_{Allocator()};
};

// The region runs from row 572 to 577. Row 575 is the first of the second page and must move to
// row 574, the last of the first page, so its style has to be entered in the first page's own set.
TEST_F(PageListShiftAcrossPages, CopiesOneRowOverTheBoundary) {
  Page& second = list_.last()->page;
  const uint16_t style = second.styles.add(second.memory, testing::paletteStyle(3)).value();
  second.getCell(0, 1).setStyleId(style);
  second.getRow(0).setStyled(true);
  TrackedPin* crossing = list_.trackPin(Pin{list_.last(), 0, 2}).value();
  ASSERT_TRUE(list_.eraseRowShiftUp(Point{PointTag::Screen, 0, 572}, 5).has_value());
  for (uint32_t y = 572; y < 577; ++y) EXPECT_EQ(markAt(list_, y), y + 2) << y;
  EXPECT_EQ(markAt(list_, 577), 0u);
  EXPECT_EQ(markAt(list_, 578), 579u);
  const Pin boundary = screenPin(list_, 574);
  EXPECT_EQ(boundary.node, list_.first());
  EXPECT_EQ(list_.first()->page.styles.get(list_.first()->page.memory, testing::cellAt(Pin{boundary.node, boundary.y, 1}).styleId()),
            testing::paletteStyle(3));
  EXPECT_EQ(crossing->pin(), (Pin{list_.first(), 574, 2})) << "a pin on the copied row follows it";
  EXPECT_EQ(verifyText(list_), "ok");
}

// A limit beyond the end stops at the last row: rows 591 to 599 move up and row 599 is blanked.
TEST_F(PageListShiftAcrossPages, PastTheEndBlanksTheLastRow) {
  ASSERT_TRUE(list_.eraseRowShiftUp(Point{PointTag::Screen, 0, 590}, 100).has_value());
  for (uint32_t y = 590; y < 599; ++y) EXPECT_EQ(markAt(list_, y), y + 2);
  EXPECT_EQ(markAt(list_, 599), 0u);
  EXPECT_EQ(verifyText(list_), "ok");
}

// Styles the first page until its style set is full, each used by one cell.
void fillStyles(Page& page) {
  // The low and high byte of i go into the color, so each add asks for a new style rather than
  // finding an old one. Only style ids change in the cells, so the row marks stay as they were.
  for (uint32_t i = 0;; ++i) {
    const Expected<uint16_t, SetError> id =
        page.styles.add(page.memory, testing::rgbStyle(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 9));
    if (!id) return;
    const uint16_t y = static_cast<uint16_t>(i / 80);
    page.getCell(y, static_cast<uint16_t>(i % 80)).setStyleId(*id);
    page.getRow(y).setStyled(true);
  }
}

// Uses a style that fillStyles does not create, so copying this row into the full page needs a
// free place in its style set.
void styleFirstRow(PageNode* node) {
  Page& page = node->page;
  const uint16_t id = page.styles.add(page.memory, testing::paletteStyle(200)).value();
  page.getCell(0, 4).setStyleId(id);
  page.getRow(0).setStyled(true);
}

TEST_F(PageListShiftAcrossPages, AFullDestinationPageIsEnlargedAndTheCopyRetried) {
  fillStyles(list_.first()->page);
  styleFirstRow(list_.last());
  ASSERT_TRUE(list_.eraseRowShiftUp(Point{PointTag::Screen, 0, 572}, 5).has_value());
  EXPECT_EQ(list_.first()->page.capacity.styles, 256);
  for (uint32_t y = 572; y < 577; ++y) EXPECT_EQ(markAt(list_, y), y + 2) << y;
  EXPECT_EQ(markAt(list_, 577), 0u);
  // Looked up after the shift, because enlarging may put another node in place of the first.
  const Pin copied = screenPin(list_, 574, 4);
  EXPECT_EQ(copied.node->page.styles.get(copied.node->page.memory, testing::cellAt(copied).styleId()),
            testing::paletteStyle(200));
  EXPECT_EQ(verifyText(list_), "ok");
}

// The two rows below the erased one have already moved when the copy over the boundary fails. The
// destination row 574 must then be blank and the source row 575 untouched, so mark 576 appears
// once.
TEST(PageListEraseRowShiftUp, AFailedCopyNeverLeavesADuplicatedRow) {
  // Shared by both runs, so that they make the same allocations and the count of the first is
  // valid for the second.
  const auto build = [](PageList& list) {
    ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
    testing::growTo(list, 600);
    markAllRows(list);
    fillStyles(list.first()->page);
    styleFirstRow(list.last());
  };
  size_t allocations = 0;
  {
    testing::CountingAllocator counting;
    PageList list{Allocator(counting.get())};
    build(list);
    allocations = counting.allocations();
  }
  // The enlarged page is the next allocation.
  testing::FailingAllocator failing(allocations + 1);
  PageList list{Allocator(failing.get())};
  build(list);
  const Expected<void, CloneError> shifted = list.eraseRowShiftUp(Point{PointTag::Screen, 0, 572}, 5);
  ASSERT_FALSE(shifted.has_value());
  EXPECT_EQ(shifted.error(), CloneError::StyleSetOutOfMemory);
  EXPECT_EQ(markAt(list, 572), 574u);
  EXPECT_EQ(markAt(list, 573), 575u);
  EXPECT_EQ(markAt(list, 574), 0u) << "the row that could not be copied is not half there";
  EXPECT_EQ(markAt(list, 575), 576u) << "and still in its place";
  EXPECT_EQ(verifyText(list), "ok");
}

// Active rows that hold text, and how many rows the list must grow. The growth is the lowest such
// row plus one: rows 3 and 10 give 11, and an empty screen gives 0.
struct ScrollClearCase {
  std::vector<uint32_t> content_rows;
  uint64_t grown;
};

class PageListScrollClear : public ::testing::TestWithParam<ScrollClearCase> {};

TEST_P(PageListScrollClear, GrowsOncePerRowDownToTheLowestWithContent) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 10'000'000).has_value());
  for (const uint32_t y : GetParam().content_rows) markRow(*list.pin(Point{PointTag::Active, 0, y}), 'x');
  ASSERT_TRUE(list.scrollClear().has_value());
  EXPECT_EQ(list.totalRows(), 24 + GetParam().grown);
  // The text has moved into history, so the whole active area must read as blank.
  for (uint32_t y = 0; y < 24; ++y) EXPECT_EQ(rowMark(*list.pin(Point{PointTag::Active, 0, y})), 0u);
  EXPECT_EQ(verifyText(list), "ok");
}

INSTANTIATE_TEST_SUITE_P(Rows, PageListScrollClear,
                         ::testing::Values(ScrollClearCase{{}, 0}, ScrollClearCase{{0}, 1},
                                           ScrollClearCase{{3, 10}, 11}, ScrollClearCase{{23}, 24}));

}  // namespace
}  // namespace tvt
