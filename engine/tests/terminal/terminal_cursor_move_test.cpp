/*
 * Runs Terminal's cursor commands on a screen of 20 columns by 10 rows and checks where the cursor
 * ends up. A table covers the plain moves: each row sets margins, origin mode and a start cell,
 * runs one command and compares the position. Further tests cover leftward moves that wrap to
 * another row, tab stops, margin commands, and saving and restoring the cursor. The cursor and the
 * scrolling region count from 0, while the arguments of the position and margin commands count
 * from 1.
 */
#include <gtest/gtest.h>

#include <functional>

#include "terminal/screen_fixture.h"
#include "terminal/terminal.h"

namespace tvt {
namespace {

// Both ends are inclusive and count from 0, so {0, 9, 0, 19} is the whole screen.
struct Region {
  uint16_t top, bottom, left, right;
};

struct Move {
  const char* name;
  Region region;
  bool origin;
  uint16_t x, y;  // start
  std::function<void(Terminal&)> op;
  uint16_t want_x, want_y;
};

class CursorMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t = Terminal::create(Allocator(), {20, 10, 0, 1000});
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override { Terminal::destroy(t); }
  Cursor& cursor() { return t->screen().cursor(); }
  Terminal* t = nullptr;
};

TEST_F(CursorMoveTest, MovesAndTheirLimits) {
  const Region full{0, 9, 0, 19};
  const Region region{2, 6, 3, 12};
  // A vertical move is held by a margin when it starts on the inner side: up 9 from row 4 ends at
  // row 2, but from row 1 it reaches row 0. With origin mode on, positions are relative to the
  // region and clamped to it. setCursorPos takes the row first, so (1, 99) gives row 2 and column
  // 12, and setCursorCol(2) gives column 3 + 1 = 4.
  const Move moves[] = {
      {"up stops at the top margin", region, false, 5, 4, [](Terminal& t) { t.cursorUp(9); }, 5, 2},
      {"up above the region reaches row 0", region, false, 5, 1, [](Terminal& t) { t.cursorUp(9); }, 5, 0},
      {"up 0 means 1", full, false, 5, 4, [](Terminal& t) { t.cursorUp(0); }, 5, 3},
      {"down stops at the bottom margin", region, false, 5, 4, [](Terminal& t) { t.cursorDown(9); }, 5, 6},
      {"down below the region reaches the last row", region, false, 5, 7, [](Terminal& t) { t.cursorDown(9); }, 5, 9},
      {"right stops at the right margin", region, false, 5, 4, [](Terminal& t) { t.cursorRight(99); }, 12, 4},
      {"right beyond the margin reaches the edge", region, false, 14, 4, [](Terminal& t) { t.cursorRight(99); }, 19, 4},
      {"left ignores the left margin", region, false, 5, 4, [](Terminal& t) { t.cursorLeft(99); }, 0, 4},
      {"cup clamps", full, false, 0, 0, [](Terminal& t) { t.setCursorPos(99, 99); }, 19, 9},
      {"cup 0 means 1", full, false, 4, 4, [](Terminal& t) { t.setCursorPos(0, 0); }, 0, 0},
      {"cup with origin is relative and clamped", region, true, 0, 0, [](Terminal& t) { t.setCursorPos(1, 99); }, 12, 2},
      {"hpr", full, false, 2, 3, [](Terminal& t) { t.cursorColRelative(4); }, 6, 3},
      {"column with origin keeps the row", region, true, 5, 4, [](Terminal& t) { t.setCursorCol(2); }, 4, 4},
      {"row with origin keeps the column", region, true, 5, 4, [](Terminal& t) { t.setCursorRow(2); }, 5, 3},
      {"hpr with origin keeps the row", region, true, 5, 4, [](Terminal& t) { t.cursorColRelative(2); }, 7, 4},
      {"vpr with origin keeps the column", region, true, 5, 4, [](Terminal& t) { t.cursorRowRelative(1); }, 5, 5},
      {"hpr with origin left of the region goes to its margin", region, true, 0, 4,
       [](Terminal& t) { t.cursorColRelative(1); }, 3, 4},
      {"column without origin", region, false, 5, 4, [](Terminal& t) { t.setCursorCol(2); }, 1, 4},
      {"vpr saturates and clamps", full, false, 2, 3, [](Terminal& t) { t.cursorRowRelative(65535); }, 2, 9},
      {"cr to the left margin", region, false, 8, 3, [](Terminal& t) { t.carriageReturn(); }, 3, 3},
      {"cr left of the margin goes to 0", region, false, 2, 3, [](Terminal& t) { t.carriageReturn(); }, 0, 3},
      {"cr with origin goes to the margin", region, true, 1, 3, [](Terminal& t) { t.carriageReturn(); }, 3, 3},
      {"tab to the next stop", full, false, 1, 0, [](Terminal& t) { t.horizontalTab(1); }, 8, 0},
      {"two tabs", full, false, 1, 0, [](Terminal& t) { t.horizontalTab(2); }, 16, 0},
      {"tab stops at the right margin", full, false, 17, 0, [](Terminal& t) { t.horizontalTab(3); }, 19, 0},
      {"tab 0 does nothing", full, false, 1, 0, [](Terminal& t) { t.horizontalTab(0); }, 1, 0},
      {"back tab", full, false, 17, 0, [](Terminal& t) { t.horizontalTabBack(1); }, 16, 0},
      {"back tab to column 0", full, false, 7, 0, [](Terminal& t) { t.horizontalTabBack(3); }, 0, 0},
  };
  for (const Move& m : moves) {
    // One terminal serves the whole table, so each round must set the region, the origin mode and
    // the position again. Writing the field leaves the cursor alone, whereas the margin commands
    // send it home.
    t->scrolling_region = {m.region.top, m.region.bottom, m.region.left, m.region.right};
    t->modes.set(mode::kOrigin, m.origin);
    t->screen().cursorAbsolute(m.x, m.y);
    // A pending wrap must not change the destination while reverse wrap is off: cursorUp(0) from
    // row 4 still has to reach row 3.
    cursor().pending_wrap = true;
    m.op(*t);
    EXPECT_EQ(cursor().x, m.want_x) << m.name;
    EXPECT_EQ(cursor().y, m.want_y) << m.name;
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok") << m.name;
  }
}

TEST_F(CursorMoveTest, ReverseWrapFollowsWrappedRowsOnly) {
  t->modes.set(mode::kReverseWrap, true);
  const Pin row2 = *t->screen().pages().pin(Point{PointTag::Active, 0, 2});
  // The wrap flag sits on the row that continues below, so flagging row 2 lets a leftward move
  // cross from row 3 to row 2. The pin's own y is used because it indexes the page, not the
  // screen.
  row2.node->page.getRow(row2.y).setWrap(true);
  t->screen().cursorAbsolute(1, 3);
  // From column 1 the first step reaches column 0, the second wraps to column 19 of row 2, and the
  // third ends at column 18.
  t->cursorLeft(3);
  EXPECT_EQ(cursor().x, 18);
  EXPECT_EQ(cursor().y, 2);
  t->screen().cursorAbsolute(1, 2);
  t->cursorLeft(5);  // row 1 is not wrapped
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 2);
}

// No row is flagged as wrapped here, so this mode neither needs the flag nor stops at the first
// row: one step left from the top-left cell lands on the bottom-right one.
TEST_F(CursorMoveTest, ExtendedReverseWrapGoesFromTheTopToTheBottom) {
  t->modes.set(mode::kReverseWrapExtended, true);
  t->screen().cursorAbsolute(0, 0);
  t->cursorLeft(1);
  EXPECT_EQ(cursor().x, 19);
  EXPECT_EQ(cursor().y, 9);
}

TEST_F(CursorMoveTest, ReverseWrapWithPendingWrapStaysOnTheColumn) {
  t->modes.set(mode::kReverseWrap, true);
  t->screen().cursorAbsolute(19, 0);
  cursor().pending_wrap = true;
  // The single step is spent on cancelling the pending wrap, so the column stays 19.
  t->cursorLeft(1);
  EXPECT_EQ(cursor().x, 19);
  EXPECT_FALSE(cursor().pending_wrap);
}

TEST_F(CursorMoveTest, TabStopEdits) {
  t->screen().cursorAbsolute(3, 0);
  t->tabSet();
  EXPECT_TRUE(t->tabstops.get(3));
  t->tabClear();
  // Clearing a column that has no stop must leave it without one, which a toggle would not.
  t->tabClear();
  EXPECT_FALSE(t->tabstops.get(3));
  t->tabClearAll();
  EXPECT_FALSE(t->tabstops.get(8));
  t->tabReset();
  EXPECT_TRUE(t->tabstops.get(8));
  EXPECT_TRUE(t->tabstops.get(16));
  EXPECT_FALSE(t->tabstops.get(0));
}

TEST_F(CursorMoveTest, Margins) {
  t->screen().cursorAbsolute(5, 5);
  t->setTopAndBottomMargin(5, 5);  // empty: ignored, cursor stays
  EXPECT_EQ(t->scrolling_region.top, 0);
  EXPECT_EQ(cursor().x, 5);
  // The top becomes 3 - 1 = 2 and the bottom is clamped to the last row, 9. An accepted margin
  // command also moves the cursor home.
  t->setTopAndBottomMargin(3, 99);
  EXPECT_EQ(t->scrolling_region.top, 2);
  EXPECT_EQ(t->scrolling_region.bottom, 9);
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 0);

  t->setLeftAndRightMargin(3, 8);  // mode 69 reset: nothing
  EXPECT_EQ(t->scrolling_region.left, 0);
  t->modes.set(mode::kLeftRightMargin, true);
  t->modes.set(mode::kOrigin, true);
  // With origin mode on, home is the corner of the region: column 2 from the new left margin, and
  // row 2 from the top margin set earlier in this test.
  t->setLeftAndRightMargin(3, 8);
  EXPECT_EQ(t->scrolling_region.left, 2);
  EXPECT_EQ(t->scrolling_region.right, 7);
  EXPECT_EQ(cursor().x, 2);
  EXPECT_EQ(cursor().y, 2);
  // Zeros stand for the defaults, which are the full width, 0 to 19.
  t->setLeftAndRightMargin(0, 0);
  EXPECT_EQ(t->scrolling_region.left, 0);
  EXPECT_EQ(t->scrolling_region.right, 19);
}

TEST_F(CursorMoveTest, SaveAndRestore) {
  t->screen().cursorAbsolute(7, 4);
  cursor().style = testing::fgStyle(3);
  // Assigning the cursor's style is not enough; this call applies it to the screen and can fail.
  ASSERT_TRUE(t->screen().manualStyleUpdate());
  cursor().protected_ = true;
  t->screen().charset.slot(CharsetSlot::G0) = Charset::DecSpecial;
  t->saveCursor();

  // Everything that was saved is overwritten, so the values checked below can come only from the
  // restore.
  t->screen().cursorAbsolute(0, 0);
  cursor().style = Style{};
  ASSERT_TRUE(t->screen().manualStyleUpdate());
  cursor().protected_ = false;
  t->screen().charset = CharsetState{};
  t->restoreCursor();
  EXPECT_EQ(cursor().x, 7);
  EXPECT_EQ(cursor().y, 4);
  EXPECT_EQ(cursor().style, testing::fgStyle(3));
  EXPECT_TRUE(cursor().protected_);
  EXPECT_EQ(t->screen().charset.slot(CharsetSlot::G0), Charset::DecSpecial);
  // Restoring does not use up the saved state, so it can be restored again.
  EXPECT_TRUE(t->screen().saved_cursor.has_value());
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
}

TEST_F(CursorMoveTest, RestoreWithoutSaveGoesHomeWithDefaults) {
  t->screen().cursorAbsolute(7, 4);
  cursor().protected_ = true;
  t->modes.set(mode::kOrigin, true);
  // With nothing saved, a restore still acts: it homes the cursor, drops protection and turns
  // origin mode off.
  t->restoreCursor();
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 0);
  EXPECT_FALSE(cursor().protected_);
  EXPECT_FALSE(t->modes.get(mode::kOrigin));
}

}  // namespace
}  // namespace tvt
