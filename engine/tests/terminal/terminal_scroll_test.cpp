/*
 * Checks how scrollUp, scrollDown, index and reverseIndex move rows inside a scrolling region, and
 * what reaches the scrollback. The table tests build a fresh 6 by 5 terminal for each case, place
 * the region and cursor, run one operation, then compare the screen, the cursor and in most tests
 * the history. A row enters the scrollback only on the primary screen, from a region that starts
 * at the top row and spans the full width. The other tests cover the new row's background and
 * semantic marks, and scrolls that fail for lack of memory.
 */
#include <gtest/gtest.h>

#include <string>

#include "terminal/armed_allocator.h"
#include "terminal/terminal_text.h"

namespace tvt {
namespace {

using testing::cellAt;
using testing::fillScreen;
using testing::historyText;
using testing::rowAt;
using testing::screenText;

// No character appears twice, so the expected text shows exactly where each cell came from.
constexpr std::string_view kRows = "abcdef|ghijkl|mnopqr|stuvwx|yz0123";
// The values are top, bottom, left and right, counted from 0 and inclusive. On this terminal {0,
// 4, 0, 5} is the whole screen, and kColumns leaves out columns 0 and 5.
constexpr ScrollingRegion kFull{0, 4, 0, 5};
constexpr ScrollingRegion kMiddle{1, 3, 0, 5};
constexpr ScrollingRegion kUpper{0, 2, 0, 5};
constexpr ScrollingRegion kColumns{0, 4, 1, 4};

class ScrollTest : public ::testing::Test {
 protected:
  void SetUp() override { make(); }
  void TearDown() override { Terminal::destroy(t); }
  // Switches screens before filling, so that the rows land on the screen under test. Filling also
  // homes the cursor, which is why place has to come after make.
  void make(bool alternate = false, const Allocator& allocator = Allocator()) {
    if (t) Terminal::destroy(t);
    t = Terminal::create(allocator, {6, 5, 100'000, 1000});
    ASSERT_NE(t, nullptr);
    if (alternate) {
      ASSERT_TRUE(t->switchScreen(mode::kAltScreen, true));
    }
    fillScreen(*t, kRows);
  }
  // Writes the region field directly and places the cursor in absolute coordinates, so a case can
  // put the cursor outside the margins.
  void place(const ScrollingRegion& region, uint16_t x, uint16_t y, bool pending_wrap) {
    t->scrolling_region = region;
    t->screen().cursorAbsolute(x, y);
    cursor().pending_wrap = pending_wrap;
  }
  Cursor& cursor() { return t->screen().cursor(); }
  Terminal* t = nullptr;
};

// The cursor ends where it started, pending wrap included.
TEST_F(ScrollTest, ScrollUp) {
  struct Case {
    bool alternate;
    ScrollingRegion region;
    uint16_t count;
    std::string_view screen;
    std::string_view history;
  };
  // A count above the region's height acts like the full height: 9 on five rows saves five rows
  // and adds no blank ones to the history. With side margins only the columns between them move,
  // so "abcdef" takes "hijk" from the row below and becomes "ahijkf".
  const Case cases[] = {
      {false, kFull, 2, "mnopqr|stuvwx|yz0123|......|......", "abcdef|ghijkl"},
      {false, kFull, 5, "......|......|......|......|......", "abcdef|ghijkl|mnopqr|stuvwx|yz0123"},
      {false, kFull, 9, "......|......|......|......|......", "abcdef|ghijkl|mnopqr|stuvwx|yz0123"},
      {false, kFull, 0, kRows, ""},
      {true, kFull, 2, "mnopqr|stuvwx|yz0123|......|......", ""},
      // A bottom margin above the last row: the rows below it stay.
      {false, kUpper, 1, "ghijkl|mnopqr|......|stuvwx|yz0123", "abcdef"},
      {true, kUpper, 1, "ghijkl|mnopqr|......|stuvwx|yz0123", ""},
      // With a top margin nothing enters the scrollback.
      {false, kMiddle, 1, "abcdef|mnopqr|stuvwx|......|yz0123", ""},
      {false, kMiddle, 7, "abcdef|......|......|......|yz0123", ""},
      {false, kColumns, 1, "ahijkf|gnopql|mtuvwr|sz012x|y....3", ""},
  };
  for (const Case& c : cases) {
    make(c.alternate);
    place(c.region, 3, 1, true);
    ASSERT_TRUE(t->scrollUp(c.count));
    EXPECT_EQ(screenText(*t), c.screen) << c.count;
    EXPECT_EQ(historyText(*t), c.history) << c.count;
    EXPECT_EQ(cursor().x, 3);
    EXPECT_EQ(cursor().y, 1);
    EXPECT_TRUE(cursor().pending_wrap);
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

// Blank rows enter at the top margin and the rows pushed past the bottom margin are lost; they
// never go to the history. In kMiddle with count 2, "ghijkl" moves from row 1 to row 3 while
// "mnopqr" and "stuvwx" disappear.
TEST_F(ScrollTest, ScrollDown) {
  struct Case {
    ScrollingRegion region;
    uint16_t count;
    std::string_view screen;
  };
  const Case cases[] = {
      {kFull, 1, "......|abcdef|ghijkl|mnopqr|stuvwx"},
      {kFull, 9, "......|......|......|......|......"},
      {kMiddle, 2, "abcdef|......|......|ghijkl|yz0123"},
      {kColumns, 1, "a....f|gbcdel|mhijkr|snopqx|ytuvw3"},
      {kFull, 0, kRows},
  };
  for (const Case& c : cases) {
    make();
    place(c.region, 5, 4, true);
    ASSERT_TRUE(t->scrollDown(c.count));
    EXPECT_EQ(screenText(*t), c.screen) << c.count;
    EXPECT_EQ(historyText(*t), "");
    EXPECT_EQ(cursor().x, 5);
    EXPECT_EQ(cursor().y, 4);
    EXPECT_TRUE(cursor().pending_wrap);
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

// A pending wrap survives when a row is inserted, but is cleared in the cases that take the upward
// move, even if the cursor cannot go higher. At x 0 with kColumns the cursor is on the top margin
// but left of the side margin, so nothing scrolls and it stays on row 0.
TEST_F(ScrollTest, ReverseIndex) {
  struct Case {
    ScrollingRegion region;
    uint16_t x, y;
    std::string_view screen;
    uint16_t want_y;
    bool pending_wrap;
  };
  const Case cases[] = {
      // On the top margin inside the side margins: a blank row is inserted.
      {kFull, 3, 0, "......|abcdef|ghijkl|mnopqr|stuvwx", 0, true},
      {kMiddle, 2, 1, "abcdef|......|ghijkl|mnopqr|yz0123", 1, true},
      {kColumns, 2, 0, "a....f|gbcdel|mhijkr|snopqx|ytuvw3", 0, true},
      // Elsewhere the cursor moves up, stopping at row 0 or the top margin.
      {kColumns, 0, 0, kRows, 0, false},
      {kFull, 3, 3, kRows, 2, false},
      {kMiddle, 3, 0, kRows, 0, false},
      {kMiddle, 3, 2, kRows, 1, false},
  };
  for (const Case& c : cases) {
    make();
    place(c.region, c.x, c.y, true);
    ASSERT_TRUE(t->reverseIndex());
    EXPECT_EQ(screenText(*t), c.screen) << c.x << "," << c.y;
    EXPECT_EQ(cursor().x, c.x);
    EXPECT_EQ(cursor().y, c.want_y);
    EXPECT_EQ(cursor().pending_wrap, c.pending_wrap);
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

// The cursor starts with a pending wrap and must lose it on every path, unlike in scrollUp and
// scrollDown. Only the bottom margin scrolls: below kMiddle on the last row, index neither scrolls
// nor moves.
TEST_F(ScrollTest, Index) {
  struct Case {
    bool alternate;
    ScrollingRegion region;
    uint16_t x, y;
    std::string_view screen;
    std::string_view history;
    uint16_t want_y;
  };
  const Case cases[] = {
      {false, kFull, 2, 4, "ghijkl|mnopqr|stuvwx|yz0123|......", "abcdef", 4},
      {true, kFull, 2, 4, "ghijkl|mnopqr|stuvwx|yz0123|......", "", 4},
      {false, kUpper, 2, 2, "ghijkl|mnopqr|......|stuvwx|yz0123", "abcdef", 2},
      {true, kUpper, 2, 2, "ghijkl|mnopqr|......|stuvwx|yz0123", "", 2},
      {false, kMiddle, 2, 3, "abcdef|mnopqr|stuvwx|......|yz0123", "", 3},
      {false, kColumns, 2, 4, "ahijkf|gnopql|mtuvwr|sz012x|y....3", "", 4},
      // On the bottom margin but outside the side margins: nothing.
      {false, kColumns, 5, 4, kRows, "", 4},
      // Inside the region, or outside it above the last row: down one row.
      {false, kMiddle, 2, 1, kRows, "", 2},
      {false, kUpper, 2, 3, kRows, "", 4},
      {false, kMiddle, 2, 4, kRows, "", 4},
  };
  for (const Case& c : cases) {
    make(c.alternate);
    place(c.region, c.x, c.y, true);
    ASSERT_TRUE(t->index());
    EXPECT_EQ(screenText(*t), c.screen) << c.x << "," << c.y;
    EXPECT_EQ(historyText(*t), c.history) << c.x << "," << c.y;
    EXPECT_EQ(cursor().x, c.x);
    EXPECT_EQ(cursor().y, c.want_y);
    EXPECT_FALSE(cursor().pending_wrap);
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

// vim's scroll: a region from the top down to the row above the last. On the
// alternate screen the rows it scrolls off are gone, however many there are.
TEST_F(ScrollTest, AlternateScreenKeepsNoHistoryUnderARegionAboveTheLastRow) {
  Terminal::destroy(t);
  t = Terminal::create(Allocator(), {80, 24, 10'000'000, 1000});
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->switchScreen(mode::kAltScreen, true));
  // Rows 0 to 22 scroll, which leaves row 23 for the status text.
  testing::setRegion(*t, 0, 22, 0, 79);
  t->screen().cursorAbsolute(0, 23);
  testing::printText(*t, "status");
  // Each pass prints on the bottom margin and index lifts it one row, so the last number ends on
  // row 21 above a blank row 22. The history count must stay at 0 through all 5000 scrolls.
  for (int line = 0; line < 5000; ++line) {
    t->screen().cursorAbsolute(0, 22);
    testing::printText(*t, std::to_string(line));
    ASSERT_TRUE(t->index());
  }
  EXPECT_EQ(testing::historyRows(*t), 0u);
  EXPECT_EQ(testing::rowText(*t, PointTag::Active, 21).substr(0, 5), "4999.");
  EXPECT_EQ(testing::rowText(*t, PointTag::Active, 22).substr(0, 5), ".....");
  EXPECT_EQ(testing::rowText(*t, PointTag::Active, 23).substr(0, 7), "status.");
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
}

// The new row on the bottom margin takes the cursor's background on every
// scroll path.
TEST_F(ScrollTest, IndexFillsTheNewRowWithTheCursorBackground) {
  for (const ScrollingRegion& region : {kFull, kUpper, kMiddle, kColumns}) {
    make();
    cursor().style = testing::rgbStyle(0x405060);
    ASSERT_TRUE(t->screen().manualStyleUpdate());
    // Column 2 lies within the side margins of all four regions, so index scrolls in every case
    // and does not just move the cursor.
    place(region, 2, region.bottom, false);
    ASSERT_TRUE(t->index());
    // Only the cells between the side margins are new; with kColumns the outer columns keep their
    // old text. The tag means that the cell holds just a background color.
    for (uint16_t x = region.left; x <= region.right; ++x) {
      EXPECT_EQ(cellAt(*t, x, region.bottom).contentTag(), ContentTag::BgColorRgb) << region.top << " " << x;
    }
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

// With semantic_clear set, the line feed ends the input: the cursor returns to Output and the new
// row is unmarked. Without it the input goes on, and the new row is marked as a prompt
// continuation. The flag itself is off afterwards in both cases.
TEST_F(ScrollTest, IndexCarriesTheSemanticContentOnEveryScrollPath) {
  struct Case {
    bool clear_at_eol;
    SemanticContent content;
    SemanticPrompt new_row;
  };
  const Case cases[] = {
      {true, SemanticContent::Output, SemanticPrompt::None},
      {false, SemanticContent::Input, SemanticPrompt::PromptContinuation},
  };
  for (const ScrollingRegion& region : {kFull, kUpper, kMiddle, kColumns}) {
    for (const Case& c : cases) {
      make();
      place(region, 2, region.bottom, false);
      cursor().semantic_content = SemanticContent::Input;
      cursor().semantic_clear = c.clear_at_eol;
      ASSERT_TRUE(t->index());
      EXPECT_EQ(cursor().semantic_content, c.content) << region.top << " " << region.left;
      EXPECT_FALSE(cursor().semantic_clear);
      EXPECT_EQ(rowAt(*t, region.bottom).semanticPrompt(), c.new_row) << region.top << " " << region.left;
    }
  }
}

TEST_F(ScrollTest, AFailedScrollStillCarriesTheSemanticContent) {
  testing::ArmedAllocator allocator;
  Terminal::destroy(t);
  // Rows of 1000 columns fill pages quickly, and the large scrollback limit lets the list ask for
  // new ones. The allocator is armed only after creation, which must succeed.
  t = Terminal::create(Allocator(allocator.get()), {1000, 3, 100'000'000, 1000});
  ASSERT_NE(t, nullptr);
  t->screen().cursorAbsolute(0, 2);
  allocator.armed = true;
  cursor().semantic_content = SemanticContent::Input;
  cursor().semantic_clear = true;
  // Line feeds use up the pages the list keeps in reserve; the first one
  // that needs a new page fails.
  while (t->index()) {
    ASSERT_LT(testing::historyRows(*t), 100'000u);
    cursor().semantic_content = SemanticContent::Input;
    cursor().semantic_clear = true;
  }
  allocator.armed = false;
  EXPECT_EQ(cursor().semantic_content, SemanticContent::Output);
  EXPECT_FALSE(cursor().semantic_clear);
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  // With memory available again, the same operation must work on the terminal that the failure
  // left behind.
  ASSERT_TRUE(t->index());
  Terminal::destroy(t);
  // The terminal has to go before the local allocator does, and before the leak check. Clearing t
  // keeps TearDown from destroying it twice.
  t = nullptr;
  EXPECT_EQ(allocator.liveBlocks(), 0u);
}

TEST_F(ScrollTest, ScrollUpReturnsAFailedScrollWithTheCursorBack) {
  testing::ArmedAllocator allocator;
  Terminal::destroy(t);
  t = Terminal::create(Allocator(allocator.get()), {1000, 3, 100'000'000, 1000});
  ASSERT_NE(t, nullptr);
  allocator.armed = true;
  t->screen().cursorAbsolute(7, 1);
  cursor().pending_wrap = true;
  bool failed = false;
  // Each call scrolls off the whole three-row screen, so new pages are soon needed. The cursor is
  // not placed again between calls, so the checks below cover every successful scroll as well as
  // the failed one.
  for (int i = 0; i < 100'000 && !failed; ++i) failed = !t->scrollUp(3);
  allocator.armed = false;
  EXPECT_TRUE(failed);
  EXPECT_EQ(cursor().x, 7);
  EXPECT_EQ(cursor().y, 1);
  EXPECT_TRUE(cursor().pending_wrap);
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  Terminal::destroy(t);
  t = nullptr;
  EXPECT_EQ(allocator.liveBlocks(), 0u);
}

}  // namespace
}  // namespace tvt
