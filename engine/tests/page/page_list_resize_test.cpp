/*
 * Checks resizing a PageList, mainly with reflow off: columns are cut, widened in place or copied
 * to wider pages, and rows are added or removed with regard to history, trailing blanks and the
 * cursor. The size helper builds the options, and two tests switch reflow on afterwards. Each test
 * resizes, runs verifyText and compares rows, pins or counts. putRows counts from the top of the
 * list, history included, while activeRows shows just the screen.
 */
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "page_list_fixture.h"
#include "page_list_text.h"
#include "support/test_allocator.h"

namespace tvt {
namespace {

using testing::activeRows;
using testing::allRows;
using testing::putRows;
using testing::screenPin;
using testing::verifyText;

// An unset column or row count leaves that dimension as it is.
ResizeOptions size(std::optional<uint16_t> cols, std::optional<uint16_t> rows,
                   std::optional<ResizeCursor> cursor = std::nullopt) {
  return ResizeOptions{cols, rows, cursor, false};
}

// Cells past column 4 are lost, while the wrap mark of row 0 stays. The W takes columns 3 and 4,
// so it just fits. The pin in column 8 is clamped to 4 and keeps its row.
TEST(PageListResize, ShrinkingColumnsCutsCellsAndClampsPins) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(10, 3, 0).has_value());
  putRows(list, 0, {"abcdefghij|", "klmnopqrst", "uvW"});
  const Expected<TrackedPin*, PageListError> pin = list.trackPin(screenPin(list, 1, 8));
  ASSERT_TRUE(pin.has_value());
  const Capacity capacity = list.first()->page.capacity;
  ASSERT_TRUE(list.resize(size(5, std::nullopt)).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.cols(), 5);
  EXPECT_EQ(list.first()->page.capacity, capacity) << "shrinking keeps the page";
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"abcde|", "klmno", "uvW"}));
  EXPECT_EQ((*pin)->pin().x, 4);
  EXPECT_EQ((*pin)->pin().y, 1);
}

// The page keeps room for 10 columns while the list is 4 wide, so growing back needs no new page.
// The regained columns must be blank; the old letters may not reappear.
TEST(PageListResize, ShrinkingThenGrowingColumnsWidensInPlaceWithBlanks) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(10, 2, 0).has_value());
  putRows(list, 0, {"abcdefghij", "0123456789"});
  PageNode* node = list.first();
  ASSERT_TRUE(list.resize(size(4, std::nullopt)).has_value());
  ASSERT_TRUE(list.resize(size(10, std::nullopt)).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.first(), node) << "the page had the columns already";
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"abcd", "0123"}));
}

// Pages built for 10 columns cannot hold 300, so the rows move to others and the pins must follow
// by screen position. The lower pin is past the end of its text, where it must be kept as well.
TEST(PageListResize, GrowingColumnsPastCapacityCopiesRowsAndPins) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(10, 5, 0).has_value());
  testing::growTo(list, 2000);
  putRows(list, 0, {"first"});
  putRows(list, 1999, {"last"});
  const Expected<TrackedPin*, PageListError> top = list.trackPin(screenPin(list, 0, 3));
  const Expected<TrackedPin*, PageListError> bottom = list.trackPin(screenPin(list, 1999, 9));
  ASSERT_TRUE(top && bottom);
  ASSERT_TRUE(list.resize(size(300, std::nullopt)).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.totalRows(), 2000u);
  const std::vector<std::string> rows = allRows(list);
  EXPECT_EQ(rows.front(), "first");
  EXPECT_EQ(rows.back(), "last");
  EXPECT_EQ(list.pointFromPin(PointTag::Screen, (*top)->pin()), (Point{PointTag::Screen, 3, 0}));
  EXPECT_EQ(list.pointFromPin(PointTag::Screen, (*bottom)->pin()), (Point{PointTag::Screen, 9, 1999}));
}

// A spacer belongs in the last column alone. At width 8 column 3 is in mid-row, so it becomes a
// plain blank, while the wrap mark stays because nothing is rewrapped.
TEST(PageListResize, GrowingColumnsTurnsASpacerHeadAtTheOldEdgeNarrow) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(4, 2, 0).has_value());
  putRows(list, 0, {"abc>|", "W"});
  ASSERT_TRUE(list.resize(size(8, std::nullopt)).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"abc|", "W"}));
}

TEST(PageListResize, GrowingColumnsWithoutMemoryKeepsTheOldWidth) {
  size_t allocations = 0;
  {
    // Declared before the list, so that it outlives the list and can take its memory back. This
    // run counts the allocations of the setup.
    testing::CountingAllocator counting;
    PageList list{Allocator(counting.get())};
    ASSERT_TRUE(list.init(10, 5, 0).has_value());
    testing::growTo(list, 2000);
    allocations = counting.allocations();
  }
  size_t failed = 0;
  // The setup repeats the counted one, so the refusal falls within the resize, at its first to
  // fourth allocation. A failed resize must leave width, row count and text as they were.
  for (size_t extra = 1; extra <= 4; ++extra) {
    testing::FailingAllocator refusing(allocations + extra);
    PageList list{Allocator(refusing.get())};
    ASSERT_TRUE(list.init(10, 5, 0).has_value());
    testing::growTo(list, 2000);
    putRows(list, 1000, {"middle"});
    const Expected<void, PageListError> resized = list.resize(size(300, std::nullopt));
    EXPECT_EQ(verifyText(list), "ok") << "failing allocation " << extra;
    // A resize that needs fewer allocations succeeds and is passed over; the check after the loop
    // makes sure that at least one failed.
    if (resized) continue;
    ++failed;
    EXPECT_EQ(list.cols(), 10);
    EXPECT_EQ(list.totalRows(), 2000u);
    EXPECT_EQ(allRows(list)[1000], "middle");
  }
  EXPECT_GT(failed, 0u);
}

struct RowGrowCase {
  const char* name;
  std::optional<ResizeCursor> cursor;
  std::vector<std::string> active_after;
};

// Two rows of history lie above a screen of three. With the cursor on row 1, pulling them back
// would move it down the screen, so two blank rows are added at the bottom instead.
TEST(PageListResize, GrowingRowsPullsHistoryBackOnlyWithTheCursorOnTheLastRow) {
  const RowGrowCase cases[] = {
      {"cursor on the last row", ResizeCursor{0, 2}, {"h1", "h2", "a", "b", "c"}},
      {"no cursor", std::nullopt, {"h1", "h2", "a", "b", "c"}},
      {"cursor above the last row", ResizeCursor{0, 1}, {"a", "b", "c", "", ""}},
  };
  for (const RowGrowCase& c : cases) {
    PageList list{Allocator()};
    ASSERT_TRUE(list.init(8, 3, 1 << 20).has_value());
    testing::growBy(list, 2);
    putRows(list, 0, {"h1", "h2", "a", "b", "c"});
    ASSERT_TRUE(list.resize(size(std::nullopt, 5, c.cursor)).has_value()) << c.name;
    EXPECT_EQ(verifyText(list), "ok") << c.name;
    EXPECT_EQ(activeRows(list), c.active_after) << c.name;
  }
}

TEST(PageListResize, GrowingRowsWithoutHistoryAddsBlankRows) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(8, 3, 0).has_value());
  putRows(list, 0, {"a", "b", "c"});
  ASSERT_TRUE(list.resize(size(std::nullopt, 6, ResizeCursor{0, 2})).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.totalRows(), 6u);
  EXPECT_EQ(activeRows(list), (std::vector<std::string>{"a", "b", "c", "", "", ""}));
}

struct RowShrinkCase {
  const char* name;
  uint16_t cursor_y;
  uint64_t total_after;
  std::vector<std::string> active_after;
};

// Rows 7 to 9 are blank. With the cursor on row 6 all three are trimmed, leaving 7 rows. With it
// on row 9 nothing lies below, so all 10 stay and the screen shows rows 8 and 9.
TEST(PageListResize, ShrinkingRowsTrimsBlankRowsBelowTheCursor) {
  const RowShrinkCase cases[] = {
      {"cursor above three blank rows", 6, 7, {"5", "6"}},
      {"cursor on the last row", 9, 10, {"", ""}},
  };
  for (const RowShrinkCase& c : cases) {
    PageList list{Allocator()};
    ASSERT_TRUE(list.init(8, 10, 1 << 20).has_value());
    putRows(list, 0, {"0", "1", "2", "3", "4", "5", "6"});
    const Expected<TrackedPin*, PageListError> cursor = list.trackPin(screenPin(list, c.cursor_y));
    ASSERT_TRUE(cursor.has_value());
    ASSERT_TRUE(list.resize(size(std::nullopt, 5, ResizeCursor{0, c.cursor_y})).has_value());
    // No cursor is passed here, yet the blank rows of the second case stay: the tracked pin is
    // still on row 9.
    ASSERT_TRUE(list.resize(size(std::nullopt, 2)).has_value());
    EXPECT_EQ(verifyText(list), "ok") << c.name;
    EXPECT_EQ(list.totalRows(), c.total_after) << c.name;
    EXPECT_EQ(activeRows(list), c.active_after) << c.name;
  }
}

// Text alone decides whether a row is blank. Neither the background on row 2 nor the style on row
// 3 saves its row from being trimmed.
TEST(PageListResize, BackgroundAndStyledBlanksCountAsBlankForTrimming) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(8, 4, 0).has_value());
  putRows(list, 0, {"a"});
  Page& page = list.first()->page;
  page.getCell(2, 3).setBgPalette(4);
  const Expected<uint16_t, SetError> style = page.styles.add(page.memory, testing::paletteStyle(2));
  ASSERT_TRUE(style.has_value());
  page.getCell(3, 1).setStyleId(*style);
  page.getRow(3).setStyled(true);
  ASSERT_TRUE(list.resize(size(std::nullopt, 1)).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.totalRows(), 1u);
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"a"}));
}

// The limit has to follow the size of the screen both ways: up for 1,000 rows, then down to two
// standard pages, the second time through a resize with reflow.
TEST(PageListResize, RecomputesTheSmallestScrollbackLimit) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  ASSERT_TRUE(list.resize(size(std::nullopt, 1000)).has_value());
  EXPECT_EQ(list.minMaxSize(), 1'228'800u);
  ResizeOptions reflowing = size(40, 24);
  reflowing.reflow = true;
  ASSERT_TRUE(list.resize(reflowing).has_value());
  EXPECT_EQ(list.minMaxSize(), 2 * kStandardPageSize);
  EXPECT_EQ(verifyText(list), "ok");
}

// With the width unchanged there is nothing to rewrap, so abcd| and ef stay on their rows and two
// blank rows are added.
TEST(PageListResize, EqualColumnsWithReflowOnlyChangesRows) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(4, 3, 0).has_value());
  putRows(list, 0, {"abcd|", "ef"});
  ResizeOptions options = size(4, 5, ResizeCursor{0, 1});
  options.reflow = true;
  ASSERT_TRUE(list.resize(options).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"abcd|", "ef", "", "", ""}));
}

}  // namespace
}  // namespace tvt
