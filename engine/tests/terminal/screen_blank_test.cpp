/*
 * Checks what a screen leaves blank when it scrolls, erases, or breaks up a wrapped line or a wide
 * character. The scroll tests give each active row its own mark, scroll once from a chosen cursor
 * row, and read the marks back to see which rows moved, stayed or were blanked. The other tests
 * set cell and row flags by hand and then call the one operation under test. Most end with
 * screenCheck, which confirms that the page list and the cursor's cached pointers still agree.
 */
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "terminal/screen.h"

namespace tvt {
namespace {

using testing::printCell;
using testing::screenCheck;

// Owns one screen for the length of a test and destroys it on scope exit. The braces at each use
// give columns, rows and scrollback limit, where 0 means no history.
struct Holder {
  explicit Holder(const ScreenOptions& options) : screen(Screen::create(Allocator(), options)) {}
  ~Holder() { Screen::destroy(screen); }
  Screen* operator->() { return screen; }
  Screen& operator*() { return *screen; }
  Screen* screen;
};

// Reads the mark at active row y; a blanked row reads as 0.
uint32_t activeMark(Screen& screen, uint32_t y) {
  return testing::rowMark(screen.pages().pin(Point{PointTag::Active, 0, y}).value());
}

// Row y is marked 'A' + y, so after a scroll by one a moved row y reads 'B' + y and an unmoved one
// still reads 'A' + y. With many rows the marks run past the letters but stay distinct.
void markActiveRows(Screen& screen) {
  for (uint32_t y = 0; y < screen.pages().rows(); ++y) {
    testing::markRow(screen.pages().pin(Point{PointTag::Active, 0, y}).value(), 'A' + y);
  }
}

// With a single row, the top row and the cursor's row are the same, so the scroll has nothing to
// move and must clear the row in place.
TEST(ScreenScroll, OneRowWithoutScrollbackBlanksTheRow) {
  Holder screen({10, 1, 0});
  printCell(*screen, 'x');
  ASSERT_TRUE(screen->cursorDownScroll());
  EXPECT_EQ(screen->cursor().page_cell->codepoint(), 0u);
  EXPECT_EQ(screen->cursor().y, 0);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenScroll, BottomRowWithoutScrollbackDropsTheTopRow) {
  Holder screen({10, 5, 0});
  markActiveRows(*screen);
  screen->cursorAbsolute(0, 4);
  ASSERT_TRUE(screen->cursorDownScroll());
  EXPECT_EQ(activeMark(*screen, 0), static_cast<uint32_t>('B'));
  EXPECT_EQ(activeMark(*screen, 3), static_cast<uint32_t>('E'));
  EXPECT_EQ(activeMark(*screen, 4), 0u);
  EXPECT_EQ(screen->cursor().y, 4);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenScroll, BottomRowWithScrollbackSendsTheTopRowToHistory) {
  Holder screen({10, 5, 1'000'000});
  markActiveRows(*screen);
  screen->cursorAbsolute(0, 4);
  ASSERT_TRUE(screen->cursorDownScroll());
  // Five active rows plus the one now in history.
  EXPECT_EQ(screen->pages().totalRows(), 6u);
  EXPECT_EQ(activeMark(*screen, 0), static_cast<uint32_t>('B'));
  EXPECT_EQ(activeMark(*screen, 4), 0u);
  EXPECT_EQ(screen->cursor().y, 4);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenScroll, RegionAboveTheBottomKeepsTheRowsBelowIt) {
  Holder screen({10, 24, 1'000'000});
  markActiveRows(*screen);
  screen->cursorAbsolute(0, 9);
  ASSERT_TRUE(screen->cursorDownScroll());
  EXPECT_EQ(testing::rowMark(testing::screenPin(screen->pages(), 0)), static_cast<uint32_t>('A'));  // history
  // Rows 0 to 8 now hold what was one row lower, row 9 is blank, and rows 10 to 23 keep their own
  // marks.
  for (uint32_t y = 0; y < 9; ++y) EXPECT_EQ(activeMark(*screen, y), 'B' + y) << y;
  EXPECT_EQ(activeMark(*screen, 9), 0u);
  for (uint32_t y = 10; y < 24; ++y) EXPECT_EQ(activeMark(*screen, y), 'A' + y) << y;
  EXPECT_EQ(screen->cursor().y, 9);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenScroll, NewRowTakesTheCursorBackground) {
  Holder screen({10, 5, 1'000'000});
  screen->cursorAbsolute(0, 4);
  screen->cursor().style.bg_color = StyleColor::index(4);
  // Assigning the style only changes the cursor's copy; this call brings style_id in line with it.
  ASSERT_TRUE(screen->manualStyleUpdate());
  ASSERT_TRUE(screen->cursorDownScroll());
  for (const Cell& cell : screen->cursor().page_pin->pin().node->page.getCells(*screen->cursor().page_row)) {
    // The colour sits in the cell's content itself, under a background content tag, rather than in
    // a code point.
    EXPECT_EQ(cell.contentTag(), ContentTag::BgColorPalette);
    EXPECT_EQ(cell.bgPalette(), 4);
  }
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenBlank, ClearingAWholeRowDropsThePlaceholderFlag) {
  Holder screen({10, 5, 0});
  screen->cursor().page_row->setKittyVirtualPlaceholder(true);
  Page& page = screen->cursor().page_pin->pin().node->page;
  // The range 0 to 10 spans the full width.
  screen->clearCells(page, *screen->cursor().page_row, 0, 10);
  EXPECT_FALSE(screen->cursor().page_row->kittyVirtualPlaceholder());
}

TEST(ScreenBlank, ProtectedCellsAndTheWrapBitSurviveAProtectedErase) {
  Holder screen({10, 5, 0});
  for (uint16_t x = 0; x < 10; ++x) {
    screen->cursorAbsolute(x, 1);
    printCell(*screen, 'p');
    // Column 3 alone is protected, so it is the one cell the first erase must spare.
    screen->cursor().page_cell->setProtected(x == 3);
  }
  screen->cursor().page_row->setWrap(true);
  screen->clearRows(Point{PointTag::Active, 0, 0}, Point{PointTag::Active, 0, 2}, true);
  Page& page = screen->cursor().page_pin->pin().node->page;
  for (uint16_t x = 0; x < 10; ++x) EXPECT_EQ(page.getCell(1, x).codepoint(), x == 3 ? 'p' : 0u) << x;
  EXPECT_TRUE(page.getRow(1).wrap());
  // Without the protected flag the same row loses column 3 and its wrap bit. The missing end point
  // does not limit the erase to row 0.
  screen->clearRows(Point{PointTag::Active, 0, 0}, std::nullopt, false);
  EXPECT_EQ(page.getCell(1, 3).codepoint(), 0u);
  EXPECT_FALSE(page.getRow(1).wrap());
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenWrap, ResetWrapBlanksATrailingSpacerHead) {
  Holder screen({10, 5, 0});
  Page& page = screen->cursor().page_pin->pin().node->page;
  page.getRow(0).setWrap(true);
  page.getRow(1).setWrapContinuation(true);
  // Builds the state left when a wide character did not fit in the last column: a spacer head
  // there, and the line continued on row 1. Resetting the wrap has to undo both rows' flags and
  // the spacer together.
  page.getCell(0, 9).setWide(Wide::SpacerHead);
  screen->cursor().pending_wrap = true;
  screen->cursorResetWrap();
  EXPECT_FALSE(screen->cursor().pending_wrap);
  EXPECT_FALSE(page.getRow(0).wrap());
  EXPECT_FALSE(page.getRow(1).wrapContinuation());
  EXPECT_EQ(page.getCell(0, 9).wide(), Wide::Narrow);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

TEST(ScreenWrap, SplitWideAtEdgesBlanksACutWideCharacter) {
  Holder screen({10, 5, 0});
  Page& page = screen->cursor().page_pin->pin().node->page;
  page.getCell(0, 4) = Cell::withCodepoint(0x4E00);
  page.getCell(0, 4).setWide(Wide::Wide);
  page.getCell(0, 5).setWide(Wide::SpacerTail);
  // Column 5 lies between the two halves of the character in columns 4 and 5, so both cells must
  // become empty; half a wide character is not a valid state.
  screen->splitWideAtEdges(5);
  EXPECT_EQ(page.getCell(0, 4).word, 0u);
  EXPECT_EQ(page.getCell(0, 5).word, 0u);
  EXPECT_EQ(screenCheck(*screen), "ok");
}

}  // namespace
}  // namespace tvt

namespace tvt {
namespace {

TEST(ScreenScroll, RowsBelowTheMarginShiftAcrossPageBoundaries) {
  Holder screen({80, 1200, 10'000'000});
  // The rows below the cursor must span several pages, or no row would have to cross a page
  // boundary.
  ASSERT_GE(testing::nodeCount(screen->pages()), 3u);
  markActiveRows(*screen);
  auto tracked = screen->pages().trackPin(screen->pages().pin(Point{PointTag::Active, 2, 1000}).value());
  ASSERT_TRUE(tracked);
  screen->cursorAbsolute(0, 100);
  ASSERT_TRUE(screen->cursorDownScroll());
  // ASSERT stops at the first wrong row instead of printing up to 1200 failures.
  for (uint32_t y = 0; y < 100; ++y) ASSERT_EQ(activeMark(*screen, y), 'B' + y) << y;
  EXPECT_EQ(activeMark(*screen, 100), 0u);
  for (uint32_t y = 101; y < 1200; ++y) ASSERT_EQ(activeMark(*screen, y), 'A' + y) << y;
  EXPECT_EQ(testing::rowMark(tracked.value()->pin()), 'A' + 1000u);  // pins follow their rows
  EXPECT_EQ(screen->cursor().y, 100);
  // The tracked pin belongs to the page list, so it is given back while the screen is still alive.
  screen->pages().untrackPin(tracked.value());
  EXPECT_EQ(screenCheck(*screen), "ok");
}

}  // namespace
}  // namespace tvt
