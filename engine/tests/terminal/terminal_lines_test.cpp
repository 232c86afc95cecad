/*
 * These tests check how insertLines and deleteLines move rows or parts of rows inside a scrolling
 * region, and how wide characters cut by a margin are cleared. Most of them fill a small screen
 * with known text, place the cursor, apply one edit and compare the resulting text with an
 * expected string in which '|' separates rows. After the edit, screenCheck confirms that the
 * screen's bookkeeping is still consistent. The later tests build terminals that span two pages,
 * so that copied rows need more room for styles, graphemes or links than the receiving page has.
 * The last ones refuse memory in the middle of an edit and check what state is left behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "terminal/armed_allocator.h"
#include "terminal/terminal_text.h"

namespace tvt {
namespace {

using testing::cellAt;
using testing::fillScreen;
using testing::rowAt;
using testing::screenText;
using testing::setRegion;

// Thirty different characters fill the 6 by 5 screen from SetUp, so the origin of a cell can be
// read directly from an expected string.
constexpr std::string_view kRows = "abcdef|ghijkl|mnopqr|stuvwx|yz0123";

enum class Edit { Insert, Delete };

Expected<void, TerminalError> apply(Terminal& t, Edit edit, uint16_t count) {
  return edit == Edit::Insert ? t.insertLines(count) : t.deleteLines(count);
}

// Owns one terminal through a raw pointer. Tests that loop over cases call SetUp again by hand to
// get a fresh terminal, which works because make destroys the previous one first.
class LinesTest : public ::testing::Test {
 protected:
  void SetUp() override { make(6, 5); }
  // Also runs after the tests that destroy their terminal themselves, which is why those set t to
  // nullptr; a stale pointer would be destroyed twice.
  void TearDown() override { Terminal::destroy(t); }
  void make(uint16_t cols, uint16_t rows, const Allocator& allocator = Allocator()) {
    if (t) Terminal::destroy(t);
    t = Terminal::create(allocator, {cols, rows, 0, 1000});
    ASSERT_NE(t, nullptr);
  }
  Cursor& cursor() { return t->screen().cursor(); }
  Terminal* t = nullptr;
};

TEST_F(LinesTest, InsertAndDeleteInsideTheRegion) {
  struct Case {
    Edit edit;
    uint16_t count;
    ScrollingRegion region;  // top, bottom, left, right
    uint16_t x, y;
    std::string_view want;
  };
  const ScrollingRegion full{0, 4, 0, 5};
  const ScrollingRegion middle{1, 3, 0, 5};
  const ScrollingRegion columns{0, 4, 1, 4};
  // Counts larger than the rows from the cursor to the bottom margin act as that number: deleting
  // 99 from row 2 blanks rows 2 to 4. With column margins 1 to 4, deleting row 1 takes "nopq" out
  // of "mnopqr" and puts it between the fixed 'g' and 'l', giving "gnopql", while the bottom row
  // keeps only its outer cells, "y....3".
  const Case cases[] = {
      {Edit::Delete, 1, full, 3, 1, "abcdef|mnopqr|stuvwx|yz0123|......"},
      {Edit::Delete, 2, full, 0, 0, "mnopqr|stuvwx|yz0123|......|......"},
      {Edit::Delete, 99, full, 0, 2, "abcdef|ghijkl|......|......|......"},
      {Edit::Insert, 1, full, 5, 1, "abcdef|......|ghijkl|mnopqr|stuvwx"},
      {Edit::Insert, 2, full, 0, 3, "abcdef|ghijkl|mnopqr|......|......"},
      {Edit::Insert, 9, full, 0, 0, "......|......|......|......|......"},
      // The rows below the bottom margin stay where they are.
      {Edit::Delete, 3, middle, 2, 2, "abcdef|ghijkl|......|......|yz0123"},
      {Edit::Delete, 1, middle, 0, 1, "abcdef|mnopqr|stuvwx|......|yz0123"},
      {Edit::Insert, 1, middle, 0, 1, "abcdef|......|ghijkl|mnopqr|yz0123"},
      {Edit::Insert, 2, middle, 0, 2, "abcdef|ghijkl|......|......|yz0123"},
      // Only the columns between the margins move.
      {Edit::Delete, 1, columns, 2, 1, "abcdef|gnopql|mtuvwr|sz012x|y....3"},
      {Edit::Insert, 1, columns, 1, 0, "a....f|gbcdel|mhijkr|snopqx|ytuvw3"},
      {Edit::Delete, 1, {1, 3, 2, 3}, 3, 2, "abcdef|ghijkl|mnuvqr|st..wx|yz0123"},
      {Edit::Delete, 2, {1, 3, 2, 3}, 3, 2, "abcdef|ghijkl|mn..qr|st..wx|yz0123"},
  };
  for (const Case& c : cases) {
    SetUp();
    fillScreen(*t, kRows);
    t->scrolling_region = c.region;
    t->screen().cursorAbsolute(c.x, c.y);
    // Set after the cursor move, so that the edit itself has a pending wrap to clear.
    cursor().pending_wrap = true;
    ASSERT_TRUE(apply(*t, c.edit, c.count));
    EXPECT_EQ(screenText(*t), c.want) << (c.edit == Edit::Insert ? "IL " : "DL ") << c.count << " at " << c.x << ","
                                      << c.y;
    // A successful edit sends the cursor to the left margin and keeps its row. With margins 1 to
    // 4, a cursor at column 2 ends at column 1.
    EXPECT_EQ(cursor().x, c.region.left);
    EXPECT_EQ(cursor().y, c.y);
    EXPECT_FALSE(cursor().pending_wrap);
    // Moved rows can carry images with them, so the edit has to mark them dirty; the no-op test
    // below expects the flag to stay clear.
    EXPECT_TRUE(t->screen().images().dirty);
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

TEST_F(LinesTest, NothingHappensOutsideTheRegionOrWithoutACount) {
  struct Case {
    ScrollingRegion region;
    uint16_t x, y, count;
  };
  // In order: cursor above the region, below it, left of the margins, right of them, and finally
  // inside a full region but with a count of zero.
  const Case cases[] = {
      {{1, 3, 0, 5}, 2, 0, 1}, {{1, 3, 0, 5}, 2, 4, 1}, {{0, 4, 1, 4}, 0, 2, 1},
      {{0, 4, 1, 4}, 5, 2, 1}, {{0, 4, 0, 5}, 2, 2, 0},
  };
  for (const Case& c : cases) {
    for (Edit edit : {Edit::Insert, Edit::Delete}) {
      SetUp();
      fillScreen(*t, kRows);
      t->scrolling_region = c.region;
      t->screen().cursorAbsolute(c.x, c.y);
      cursor().pending_wrap = true;
      ASSERT_TRUE(apply(*t, edit, c.count));
      EXPECT_EQ(screenText(*t), kRows);
      EXPECT_EQ(cursor().x, c.x);
      // A pending wrap that survives shows that the edit returned before touching the cursor,
      // unlike a real edit, which clears it.
      EXPECT_TRUE(cursor().pending_wrap);
      EXPECT_FALSE(t->screen().images().dirty);
    }
  }
}

TEST_F(LinesTest, WholeRowsCarryTheirMarksAndLoseTheirWrapLinks) {
  fillScreen(*t, kRows);
  rowAt(*t, 2).setSemanticPrompt(SemanticPrompt::Prompt);
  // Links rows 2 and 3 as one wrapped line. The delete moves both up together, yet the link must
  // go, while the prompt mark travels with its row to row 1.
  rowAt(*t, 2).setWrap(true);
  rowAt(*t, 3).setWrapContinuation(true);
  t->screen().cursorAbsolute(0, 1);
  ASSERT_TRUE(t->deleteLines(1));
  EXPECT_EQ(screenText(*t), "abcdef|mnopqr|stuvwx|yz0123|......");
  EXPECT_EQ(rowAt(*t, 1).semanticPrompt(), SemanticPrompt::Prompt);
  for (uint16_t y = 0; y < 5; ++y) {
    EXPECT_FALSE(rowAt(*t, y).wrap()) << y;
    EXPECT_FALSE(rowAt(*t, y).wrapContinuation()) << y;
  }
}

TEST_F(LinesTest, BlankRowsTakeTheCursorBackground) {
  fillScreen(*t, kRows);
  // The style is set after the text is written, so only the inserted row can show this background.
  cursor().style = testing::rgbStyle(0x203040);
  ASSERT_TRUE(t->screen().manualStyleUpdate());
  t->screen().cursorAbsolute(0, 3);
  ASSERT_TRUE(t->insertLines(1));
  // The blank cell holds the background colour as its own content, which is what this tag reports.
  // Row 3's old text starts with 's' and is now on row 4; the former last row has been pushed out.
  EXPECT_EQ(cellAt(*t, 5, 3).contentTag(), ContentTag::BgColorRgb);
  EXPECT_EQ(cellAt(*t, 0, 4).codepoint(), static_cast<uint32_t>('s'));
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
}

// A wide character cut by a margin loses its glyph before the rows move, so
// neither half travels alone; the cells keep their style.
TEST_F(LinesTest, WideCharactersAcrossTheMarginsAreBlankedFirst) {
  struct Case {
    Edit edit;
    std::string_view want;
  };
  // Row 0 has wide characters in columns 0-1 and 4-5, and margins 1 to 4 cut both, so it becomes
  // "..bc.." first. Deleting then brings "hijk" up between the outer cells, and inserting pushes
  // ".bc." down between 'g' and 'l'.
  const Case cases[] = {
      {Edit::Delete, ".hijk.|g....l|mnopqr"},
      {Edit::Insert, "......|g.bc.l|mnopqr"},
  };
  for (const Case& c : cases) {
    SetUp();
    cursor().style = testing::fgStyle(3);
    ASSERT_TRUE(t->screen().manualStyleUpdate());
    fillScreen(*t, "WbcW|ghijkl|mnopqr");
    // Back to the default style before the edit, so a nonzero style id found later must come from
    // the text that was printed.
    cursor().style = Style{};
    ASSERT_TRUE(t->screen().manualStyleUpdate());
    setRegion(*t, 0, 1, 1, 4);
    t->screen().cursorAbsolute(1, 0);
    ASSERT_TRUE(apply(*t, c.edit, 1));
    // Three rows of six cells and two separators make 20 characters; the empty rows below are left
    // out.
    EXPECT_EQ(screenText(*t).substr(0, 20), c.want);
    // Column 0 lies outside the margins, so it loses its glyph but not the style it was printed
    // with.
    EXPECT_NE(cellAt(*t, 0, 0).styleId(), 0);
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

TEST_F(LinesTest, ClearWideSpacersAtMargins) {
  struct Case {
    std::string_view row;
    uint16_t left, right;
    std::string_view want;
  };
  // In the text, '>' is a spacer head, left where a wide character did not fit in the last column
  // and went to the next row, and '_' is the second half of a wide character. The head survives
  // only with margins 2 to 3, which touch neither the last column nor the first two. For "abWef"
  // the character covers columns 2 and 3, so a right margin at 2 or a left margin at 3 splits it,
  // while 3 and 2 leave it whole.
  const Case cases[] = {
      {"abcdeW", 0, 5, "abcde."},
      {"abcdeW", 2, 5, "abcde."},
      {"abcdeW", 1, 3, "abcde."},
      {"abcdeW", 2, 3, "abcde>"},
      {"Wcdef", 1, 5, "..cdef"},
      {"abWef", 0, 2, "ab..ef"},
      {"abWef", 0, 3, "abW_ef"},
      {"abWef", 3, 5, "ab..ef"},
      {"abWef", 2, 5, "abW_ef"},
  };
  for (const Case& c : cases) {
    SetUp();
    fillScreen(*t, c.row);
    setRegion(*t, 0, 4, c.left, c.right);
    const Pin pin = testing::pinAt(*t, PointTag::Active, 0, 0);
    t->clearWideSpacersAtMargins(pin.node->page, pin.node->page.getRow(pin.y));
    EXPECT_EQ(testing::rowText(*t, PointTag::Active, 0), c.want) << c.row << " " << c.left << "-" << c.right;
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

TEST_F(LinesTest, ADroppedWideGraphemeFreesItsCodePoints) {
  fillScreen(*t, "abW");
  t->screen().cursorAbsolute(4, 0);
  // The cursor is at column 4, just after the wide character in columns 2 and 3; the mark is
  // attached to its first half, as the next check shows.
  ASSERT_TRUE(t->print(0x301));
  ASSERT_TRUE(cellAt(*t, 2, 0).hasGrapheme());
  ASSERT_TRUE(rowAt(*t, 0).grapheme());
  setRegion(*t, 0, 4, 0, 2);
  const Pin pin = testing::pinAt(*t, PointTag::Active, 0, 0);
  t->clearWideSpacersAtMargins(pin.node->page, pin.node->page.getRow(pin.y));
  EXPECT_EQ(testing::rowText(*t, PointTag::Active, 0), "ab....");
  // That was the row's one cluster, so the row flag must go as well as the stored code points.
  EXPECT_FALSE(rowAt(*t, 0).grapheme());
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
}

// What a row's cells hold, side data included, to follow it between pages.
std::string rowContent(Terminal& t, uint16_t y) {
  const Pin pin = testing::pinAt(t, PointTag::Active, 0, y);
  const Page& page = pin.node->page;
  std::string out;
  for (const Cell& cell : page.getCells(page.getRow(pin.y))) {
    out += std::to_string(cell.codepoint());
    // Writes the colour instead of the style id, since ids are looked up in one page's own set and
    // may change when a row is copied. An 's' with red value 7 comes out as "115s7 ".
    if (cell.styleId() != 0) out += "s" + std::to_string(page.styles.get(page.memory, cell.styleId()).fg_color.rgb.r);
    if (const auto extra = page.lookupGrapheme(cell)) {
      for (uint32_t cp : *extra) out += "+" + std::to_string(cp);
    }
    if (const auto link = page.lookupHyperlink(cell)) {
      const auto uri = page.hyperlink_set.get(page.memory, *link).uri.view(page.memory);
      out += "@" + std::string(uri.begin(), uri.end());
    }
    out += ' ';
  }
  return out;
}

enum class Load { Styles, Graphemes, Hyperlinks };

// Fills row y with more side data of one kind than a standard page holds.
void loadRow(Terminal& t, uint16_t y, Load load) {
  Screen& s = t.screen();
  for (uint16_t x = 0; x < t.cols; ++x) {
    s.cursorAbsolute(x, y);
    switch (load) {
      case Load::Styles:
        // Splits the column over red and green so that all 400 columns get different styles:
        // column 300 gives red 44 and green 1.
        s.cursor().style.fg_color = StyleColor::fromRgb({static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), 1});
        ASSERT_TRUE(s.manualStyleUpdate());
        ASSERT_TRUE(t.print('s'));
        break;
      case Load::Graphemes:
        ASSERT_TRUE(t.print('e'));
        // Six marks per cell, 0x300 to 0x305, make 2400 extra code points over a 400-column row.
        for (uint32_t mark = 0x300; mark < 0x306; ++mark) ASSERT_TRUE(t.print(mark));
        break;
      case Load::Hyperlinks: {
        // A different address per column keeps the links from sharing one entry.
        const std::string uri = "https://example.com/" + std::to_string(x);
        ASSERT_TRUE(s.startHyperlink(testing::bytes(uri), std::nullopt));
        ASSERT_TRUE(t.print('h'));
        s.endHyperlink();
        break;
      }
    }
  }
  s.cursor().style = Style{};
  ASSERT_TRUE(s.manualStyleUpdate());
  s.cursor().pending_wrap = false;
}

// A terminal whose active area spans two pages: rows copied across the
// boundary bring side data the receiving page has no room for, so it is
// replaced by a larger page and the copy retried.
class LinesAcrossPagesTest : public LinesTest {
 protected:
  void makeSplit() {
    // The first terminal exists only to learn how many rows a page of this width holds. The second
    // has three rows more, so its last rows fall on another page.
    make(400, 4);
    const uint16_t per_page = t->screen().pages().first()->page.capacity.rows;
    make(400, static_cast<uint16_t>(per_page + 3));
    // Row numbers start at 0 on the first page, so its row count is also the number of the first
    // row on the second page.
    boundary = t->screen().pages().first()->page.size.rows;
    ASSERT_LT(boundary, t->rows);
  }
  PageNode* nodeOf(uint16_t y) { return testing::pinAt(*t, PointTag::Active, 0, y).node; }
  uint16_t boundary = 0;
};

TEST_F(LinesAcrossPagesTest, CopiesThatOverflowAPageRetryInALargerOne) {
  struct Case {
    Edit edit;
    Load load;
    uint16_t left, right;
  };
  std::vector<Case> cases;
  for (Edit edit : {Edit::Delete, Edit::Insert}) {
    for (Load load : {Load::Styles, Load::Graphemes, Load::Hyperlinks}) {
      cases.push_back({edit, load, 0, 399});
      // Columns 1 to 398 make the edit move cells within rows, where the full width lets whole
      // rows move.
      cases.push_back({edit, load, 1, 398});
    }
  }
  for (const Case& c : cases) {
    makeSplit();
    // Delete moves the first row of the lower page up into the upper one,
    // insert the last row of the upper page down into the lower one.
    const uint16_t source = c.edit == Edit::Delete ? boundary : static_cast<uint16_t>(boundary - 1);
    const uint16_t target = c.edit == Edit::Delete ? static_cast<uint16_t>(boundary - 1) : boundary;
    loadRow(*t, source, c.load);
    const std::string moved = rowContent(*t, source);
    // Read after loadRow, which can itself enlarge a page, so that a difference found later is due
    // to the edit.
    const Capacity before = nodeOf(target)->page.capacity;
    setRegion(*t, 0, static_cast<uint16_t>(t->rows - 1), c.left, c.right);
    // Starting on the upper page's last row makes a one-row edit cross the boundary in both
    // directions.
    t->screen().cursorAbsolute(c.left, boundary - 1);
    testing::LogCapture log;
    ASSERT_TRUE(apply(*t, c.edit, 1));
    const std::string label = std::to_string(static_cast<int>(c.edit)) + "/" + std::to_string(static_cast<int>(c.load)) +
                              "/" + std::to_string(c.left);
    for (const testing::LogPiece& piece : log.pieces()) EXPECT_GT(piece.level, 1u) << label << piece.message;
    // Proves that the overflow really happened; had the copy fitted, the retry would have gone
    // untested.
    EXPECT_NE(nodeOf(target)->page.capacity, before) << label;
    if (c.left == 0) {
      EXPECT_EQ(rowContent(*t, target), moved) << label;
    } else {
      // The cells outside the margins stay with their row.
      const std::string got = rowContent(*t, target);
      // Skips column 0, which stays behind, and compares 200 characters, which end long before the
      // right margin at column 398.
      EXPECT_EQ(got.substr(got.find(' ') + 1, 200), moved.substr(moved.find(' ') + 1, 200)) << label;
    }
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok") << label;
  }
}

TEST_F(LinesAcrossPagesTest, WithoutMemoryForALargerPageTheEditStopsWithTheRowBlank) {
  testing::ArmedAllocator allocator;
  make(400, 4, Allocator(allocator.get()));
  const uint16_t per_page = t->screen().pages().first()->page.capacity.rows;
  make(400, static_cast<uint16_t>(per_page + 3), Allocator(allocator.get()));
  boundary = t->screen().pages().first()->page.size.rows;
  fillScreen(*t, "top");
  // Loaded while memory is still available, because the lower page has to grow to hold these
  // styles.
  loadRow(*t, boundary, Load::Styles);
  t->screen().cursorAbsolute(0, boundary + 1);
  testing::printText(*t, "below");
  t->screen().cursorAbsolute(3, 0);
  testing::LogCapture log;
  // Allocation fails only while the delete runs, so the failure hits the larger page needed at the
  // boundary.
  allocator.armed = true;
  EXPECT_FALSE(t->deleteLines(1));
  allocator.armed = false;
  EXPECT_NE(log.joined().find("deleteLines stopped: increaseCapacity system allocator OOM copying a row "
                              "err=error.StyleSetOutOfMemory"),
            std::string::npos)
      << log.joined();
  // The row whose copy failed is left empty, not partly filled.
  EXPECT_EQ(testing::rowText(*t, PointTag::Active, boundary - 1).substr(0, 4), "....");
  // The cursor still goes to the left margin, from column 3 to 0, although the edit reports
  // failure.
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 0);
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  // Destroyed here because the allocator is local and would be gone by TearDown, and because the
  // count of live blocks is meaningful only afterwards.
  Terminal::destroy(t);
  t = nullptr;
  EXPECT_EQ(allocator.liveBlocks(), 0u);
}

TEST_F(LinesTest, WithoutAPinForTheWalkNothingMoves) {
  testing::ArmedAllocator allocator;
  make(6, 5, Allocator(allocator.get()));
  fillScreen(*t, kRows);
  t->screen().cursorAbsolute(2, 1);
  allocator.armed = true;
  std::vector<TrackedPin*> taken;
  const Pin top = t->screen().pages().getTopLeft(PointTag::Active);
  // Takes pins until a request fails, so that neither edit can get the one it needs to walk the
  // rows.
  for (auto pin = t->screen().pages().trackPin(top); pin; pin = t->screen().pages().trackPin(top)) {
    taken.push_back(*pin);
  }
  testing::LogCapture log;
  for (Edit edit : {Edit::Insert, Edit::Delete}) EXPECT_FALSE(apply(*t, edit, 1));
  allocator.armed = false;
  // The pins go back before the terminal is destroyed, once the edits have been tried.
  for (TrackedPin* pin : taken) t->screen().pages().untrackPin(pin);
  EXPECT_NE(log.joined().find("insertLines trackPin error err=error.OutOfMemory"), std::string::npos);
  EXPECT_NE(log.joined().find("deleteLines trackPin error err=error.OutOfMemory"), std::string::npos);
  EXPECT_EQ(screenText(*t), kRows);
  Terminal::destroy(t);
  t = nullptr;
  EXPECT_EQ(allocator.liveBlocks(), 0u);
}

}  // namespace
}  // namespace tvt
