/*
 * These tests print code points one at a time and inspect the cells, row flags and cursor that
 * result. They cover wrapping at the last column and at margins, wide characters and their
 * spacers, combining marks, grapheme mode, character sets, insert mode and scrolling. The fixture
 * owns a 10 by 4 terminal, and its print helpers run screenCheck after every code point, so broken
 * bookkeeping is caught at the step that caused it. Modes, margins and character sets are set
 * directly on the terminal before printing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "terminal/screen_fixture.h"
#include "terminal/terminal.h"

namespace tvt {
namespace {

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override { make(10, 4); }
  void TearDown() override { Terminal::destroy(t); }

  // Replaces the current terminal, so a test can call it inside a loop to start each case from an
  // empty screen.
  void make(uint16_t cols, uint16_t rows) {
    if (t) Terminal::destroy(t);
    t = Terminal::create(Allocator(), {cols, rows, 10'000, 1000});
    ASSERT_NE(t, nullptr);
  }

  void print(std::initializer_list<uint32_t> cps) {
    for (uint32_t cp : cps) {
      ASSERT_TRUE(t->print(cp)) << std::hex << cp;
      ASSERT_EQ(testing::screenCheck(t->screen()), "ok") << std::hex << cp;
    }
  }
  void print(std::string_view ascii) {
    // Goes through uint8_t so that a char with its high bit set would not turn into a huge code
    // point by sign extension.
    for (char c : ascii) print({static_cast<uint8_t>(c)});
  }

  // The reference points into the page itself, so it should be read at once and not kept across
  // further printing.
  const Cell& cell(uint16_t x, uint16_t y) {
    const Pin pin = *t->screen().pages().pin(Point{PointTag::Active, x, y});
    return pin.node->page.getCell(pin.y, x);
  }
  const Row& row(uint16_t y) {
    const Pin pin = *t->screen().pages().pin(Point{PointTag::Active, 0, y});
    return pin.node->page.getRow(pin.y);
  }
  // The base character comes first, then any code points attached to it, so a plain cell gives a
  // list of one.
  std::vector<uint32_t> cluster(uint16_t x, uint16_t y) {
    const Pin pin = *t->screen().pages().pin(Point{PointTag::Active, x, y});
    const Cell& c = pin.node->page.getCell(pin.y, x);
    std::vector<uint32_t> out{c.codepoint()};
    if (const auto extras = pin.node->page.lookupGrapheme(c)) out.insert(out.end(), extras->begin(), extras->end());
    return out;
  }
  Cursor& cursor() { return t->screen().cursor(); }
  void moveTo(uint16_t x, uint16_t y) { t->screen().cursorAbsolute(x, y); }

  Terminal* t = nullptr;
};

TEST_F(PrintTest, LastColumnSetsPendingWrapAndNextCharacterWraps) {
  moveTo(9, 0);
  print("a");
  EXPECT_EQ(cursor().x, 9);
  // Filling column 9 does not wrap yet. The cursor stays there with the flag set, and the move to
  // row 1 happens when 'b' arrives, which then links the two rows.
  EXPECT_TRUE(cursor().pending_wrap);
  print("b");
  EXPECT_EQ(cell(0, 1).codepoint(), 'b');
  EXPECT_TRUE(row(0).wrap());
  EXPECT_TRUE(row(1).wrapContinuation());
  EXPECT_EQ(cursor().x, 1);
  EXPECT_EQ(cursor().y, 1);
}

TEST_F(PrintTest, WithoutWraparoundTheLastColumnIsOverwritten) {
  t->modes.set(mode::kWraparound, false);
  moveTo(9, 0);
  print("ab");
  EXPECT_EQ(cell(9, 0).codepoint(), 'b');
  EXPECT_EQ(cursor().y, 0);
  EXPECT_FALSE(row(0).wrap());
}

TEST_F(PrintTest, WideCharacterAtTheLastColumn) {
  struct Case {
    bool wraparound;
  };
  for (Case c : {Case{true}, Case{false}}) {
    make(10, 4);
    t->modes.set(mode::kWraparound, c.wraparound);
    moveTo(9, 0);
    print({0x4E00});
    if (c.wraparound) {
      // No room for two columns: a spacer head fills column 9 and the character goes to columns 0
      // and 1 of the next row, leaving the cursor at 2.
      EXPECT_EQ(cell(9, 0).wide(), Wide::SpacerHead);
      EXPECT_TRUE(row(0).wrap());
      EXPECT_EQ(cell(0, 1).codepoint(), 0x4E00u);
      EXPECT_EQ(cell(0, 1).wide(), Wide::Wide);
      EXPECT_EQ(cell(1, 1).wide(), Wide::SpacerTail);
      EXPECT_EQ(cursor().x, 2);
    } else {
      EXPECT_EQ(cell(9, 0).codepoint(), 0u);
      EXPECT_EQ(cursor().x, 9);
      EXPECT_EQ(cursor().y, 0);
      EXPECT_FALSE(cursor().pending_wrap);
    }
    // The character is remembered in both cases, even when nothing could be stored.
    EXPECT_EQ(t->previous_char, 0x4E00u);
  }
}

TEST_F(PrintTest, WideCharacterAtARightMarginInsideTheScreen) {
  t->scrolling_region.left = 2;
  t->scrolling_region.right = 5;
  moveTo(5, 0);
  print({0x4E00});
  // A margin inside the screen leaves an ordinary blank cell and no wrap link, unlike the true
  // last column. The character continues at the left margin, column 2 of row 1.
  EXPECT_EQ(cell(5, 0).wide(), Wide::Narrow);
  EXPECT_EQ(cell(5, 0).codepoint(), 0u);
  EXPECT_FALSE(row(0).wrap());
  EXPECT_FALSE(row(1).wrapContinuation());
  EXPECT_EQ(cell(2, 1).codepoint(), 0x4E00u);
  EXPECT_EQ(cell(3, 1).wide(), Wide::SpacerTail);
}

// One column can never hold a wide character, so wrapping would not help; the cell is left empty
// and column 4, outside the region, gets no spacer.
TEST_F(PrintTest, WideCharacterInAOneColumnRegionIsOneEmptyCell) {
  t->scrolling_region.left = 3;
  t->scrolling_region.right = 3;
  moveTo(3, 0);
  print({0x4E00});
  EXPECT_EQ(cell(3, 0).codepoint(), 0u);
  EXPECT_EQ(cell(3, 0).wide(), Wide::Narrow);
  EXPECT_EQ(cell(4, 0).wide(), Wide::Narrow);
}

TEST_F(PrintTest, OverwritingHalfAWideCharacterBlanksTheOtherHalf) {
  struct Case {
    uint16_t x;
  };
  for (Case c : {Case{0}, Case{1}}) {
    make(10, 4);
    moveTo(9, 0);
    print({0x4E00});  // spacer head at the end of row 0, the character at the start of row 1
    ASSERT_EQ(cell(9, 0).wide(), Wide::SpacerHead);
    moveTo(c.x, 1);
    print("x");
    EXPECT_EQ(cell(c.x, 1).codepoint(), 'x');
    // 1 - c.x is the other half: writing at column 0 blanks column 1, and the reverse.
    EXPECT_EQ(cell(1 - c.x, 1).codepoint(), 0u);
    EXPECT_EQ(cell(0, 1).wide(), Wide::Narrow);
    EXPECT_EQ(cell(1, 1).wide(), Wide::Narrow);
    // The spacer head on the row above stood for the character just destroyed, so it must be
    // cleared whichever half was overwritten.
    EXPECT_EQ(cell(9, 0).wide(), Wide::Narrow) << c.x;
  }
}

TEST_F(PrintTest, CombiningMarkJoinsThePreviousCell) {
  print({'e', 0x0301});
  EXPECT_EQ(cluster(0, 0), (std::vector<uint32_t>{'e', 0x0301}));
  EXPECT_EQ(cursor().x, 1);
}

TEST_F(PrintTest, CombiningMarkWithPendingWrapJoinsTheCharacterLeftOfTheCursorColumn) {
  moveTo(8, 0);
  print("ab");
  // The cursor is still on column 9, which holds 'b', so the cell to its left is column 8 with
  // 'a'.
  ASSERT_TRUE(cursor().pending_wrap);
  print({0x0301});
  EXPECT_EQ(cluster(8, 0), (std::vector<uint32_t>{'a', 0x0301}));
}

TEST_F(PrintTest, ZeroWidthWithNothingBeforeIsLoggedAndDropped) {
  testing::LogCapture log;
  print({0x0301});
  EXPECT_NE(log.joined().find("zero-width character with no prior character, ignoring"), std::string::npos);
  EXPECT_EQ(cell(0, 0).codepoint(), 0u);
  EXPECT_EQ(cursor().x, 0);
}

TEST_F(PrintTest, GraphemeModeWidthChanges) {
  struct Case {
    const char* name;
    std::vector<uint32_t> cps;
    std::vector<uint32_t> first_cluster;
    Wide first_wide;
    uint16_t cursor_x;
  };
  // The cursor column is the sum of the widths stored. A letter and a separate modifier give 1 + 2
  // = 3; of three regional indicators the first two share a cell pair and the third starts
  // another, 2 + 2 = 4. The selector that turns the watch narrow takes the cursor back from 2 to
  // 1.
  const Case cases[] = {
      {"keycap base becomes wide", {'#', 0xFE0F}, {'#', 0xFE0F}, Wide::Wide, 2},
      {"watch becomes narrow", {0x231A, 0xFE0E}, {0x231A, 0xFE0E}, Wide::Narrow, 1},
      {"selector after a non-base is dropped", {0x1F600, 0xFE0E}, {0x1F600}, Wide::Wide, 2},
      {"modifier joins its base", {0x1F44D, 0x1F3FB}, {0x1F44D, 0x1F3FB}, Wide::Wide, 2},
      {"modifier after a letter is its own cell", {'a', 0x1F3FB}, {'a'}, Wide::Narrow, 3},
      {"regional indicators pair", {0x1F1E9, 0x1F1EA, 0x1F1EB}, {0x1F1E9, 0x1F1EA}, Wide::Wide, 4},
      {"accent does not widen", {'e', 0x0301}, {'e', 0x0301}, Wide::Narrow, 1},
  };
  for (const Case& c : cases) {
    make(10, 4);
    t->modes.set(mode::kGraphemeCluster, true);
    for (uint32_t cp : c.cps) {
      ASSERT_TRUE(t->print(cp)) << c.name;
      ASSERT_EQ(testing::screenCheck(t->screen()), "ok") << c.name;
    }
    EXPECT_EQ(cluster(0, 0), c.first_cluster) << c.name;
    EXPECT_EQ(cell(0, 0).wide(), c.first_wide) << c.name;
    EXPECT_EQ(cursor().x, c.cursor_x) << c.name;
  }
}

TEST_F(PrintTest, GraphemeThatWidensAtTheLastColumnMovesToTheNextRow) {
  t->modes.set(mode::kGraphemeCluster, true);
  moveTo(9, 0);
  // '#' first fits in column 9 as a narrow cell. The selector then makes it wide, so the whole
  // cluster moves to row 1 and a spacer head takes its old place.
  print({'#', 0xFE0F});
  EXPECT_EQ(cell(9, 0).wide(), Wide::SpacerHead);
  EXPECT_TRUE(row(0).wrap());
  EXPECT_EQ(cluster(0, 1), (std::vector<uint32_t>{'#', 0xFE0F}));
  EXPECT_EQ(cell(0, 1).wide(), Wide::Wide);
  EXPECT_EQ(cell(1, 1).wide(), Wide::SpacerTail);
}

TEST_F(PrintTest, DecSpecialGraphicsAndSingleShift) {
  t->screen().charset.slot(CharsetSlot::G0) = Charset::DecSpecial;
  print("lqk_");
  EXPECT_EQ(cell(0, 0).codepoint(), 0x250Cu);
  EXPECT_EQ(cell(1, 0).codepoint(), 0x2500u);
  EXPECT_EQ(cell(2, 0).codepoint(), 0x2510u);
  // This set draws 'l', 'q' and 'k' as line pieces, while '_' passes through unchanged.
  EXPECT_EQ(cell(3, 0).codepoint(), static_cast<uint32_t>('_'));
  print({0x4E00});
  // A character outside the set is stored as a space but keeps the width of what was printed, two
  // columns here.
  EXPECT_EQ(cell(4, 0).codepoint(), 0x20u);
  EXPECT_EQ(cell(4, 0).wide(), Wide::Wide);

  make(10, 4);
  t->screen().charset.slot(CharsetSlot::G2) = Charset::DecSpecial;
  // The single shift applies to one character: the first 'a' is mapped through G2, the second goes
  // through G0 again.
  t->screen().charset.single_shift = true;
  t->screen().charset.single_shift_slot = CharsetSlot::G2;
  print("aa");
  EXPECT_EQ(cell(0, 0).codepoint(), 0x2592u);
  EXPECT_EQ(cell(1, 0).codepoint(), static_cast<uint32_t>('a'));
}

TEST_F(PrintTest, BritishPoundSign) {
  t->screen().charset.slot(CharsetSlot::G0) = Charset::British;
  print("#");
  EXPECT_EQ(cell(0, 0).codepoint(), 0xA3u);
}

TEST_F(PrintTest, NothingIsPrintedOnTheStatusLine) {
  t->status_display = 1;
  print("ab");
  EXPECT_EQ(cell(0, 0).codepoint(), 0u);
  EXPECT_EQ(cursor().x, 0);
}

TEST_F(PrintTest, ControlCodePointsAreNeverStored) {
  // Nothing is stored and the cursor does not move, so each code point can be checked against the
  // same empty cell. The 'a' afterwards shows that printing still works.
  for (uint32_t cp : {0x00u, 0x01u, 0x07u, 0x18u, 0x1Au, 0x1Bu, 0x1Fu, 0x7Fu}) {
    print({cp});
    EXPECT_EQ(cell(0, 0).codepoint(), 0u) << std::hex << cp;
    EXPECT_EQ(cursor().x, 0) << std::hex << cp;
  }
  print("a");
  EXPECT_EQ(cell(0, 0).codepoint(), static_cast<uint32_t>('a'));
}

TEST_F(PrintTest, InsertModeShiftsTheRowRight) {
  print("abc");
  moveTo(0, 0);
  t->modes.set(mode::kInsert, true);
  print("x");
  EXPECT_EQ(cell(0, 0).codepoint(), static_cast<uint32_t>('x'));
  EXPECT_EQ(cell(1, 0).codepoint(), static_cast<uint32_t>('a'));
  // "abc" moves one column right to make room, which puts 'c' in column 3.
  EXPECT_EQ(cell(3, 0).codepoint(), static_cast<uint32_t>('c'));
}

TEST_F(PrintTest, PrintingPastTheBottomScrolls) {
  // Four rows of ten fill the screen and leave a pending wrap; the 41st character then scrolls, so
  // the row of 'b' becomes the top one.
  print("aaaaaaaaaa" "bbbbbbbbbb" "cccccccccc" "dddddddddd" "e");
  EXPECT_EQ(cell(0, 0).codepoint(), static_cast<uint32_t>('b'));
  EXPECT_EQ(cell(0, 3).codepoint(), static_cast<uint32_t>('e'));
  EXPECT_EQ(cursor().y, 3);
}

TEST_F(PrintTest, IndexInsideMarginsShiftsOnlyTheRegion) {
  print("aaaaaaaaaa" "bbbbbbbbbb" "cccccccccc");
  t->scrolling_region.left = 2;
  t->scrolling_region.right = 5;
  t->scrolling_region.bottom = 2;
  // The cursor must be on the bottom row of the region and between the margins for index to scroll
  // and not just move down.
  moveTo(3, 2);
  ASSERT_TRUE(t->index());
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  // Columns 2 to 5 move up one row, while columns 1 and 6 just outside keep their text; the bottom
  // row is blanked inside the margins only.
  EXPECT_EQ(cell(2, 0).codepoint(), static_cast<uint32_t>('b'));
  EXPECT_EQ(cell(1, 0).codepoint(), static_cast<uint32_t>('a'));
  EXPECT_EQ(cell(6, 0).codepoint(), static_cast<uint32_t>('a'));
  EXPECT_EQ(cell(2, 2).codepoint(), 0u);
  EXPECT_EQ(cell(1, 2).codepoint(), static_cast<uint32_t>('c'));
}

TEST_F(PrintTest, IndexInARegionBelowTheTopKeepsRowsAboveIt) {
  print("aaaaaaaaaa" "bbbbbbbbbb" "cccccccccc" "dddddddddd");
  t->scrolling_region.top = 1;
  moveTo(0, 3);
  ASSERT_TRUE(t->index());
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  // Row 0 lies above the region and stays. The rows of 'c' and 'd' move up to 1 and 2, the row of
  // 'b' is dropped, and the cursor keeps its row.
  EXPECT_EQ(cell(0, 0).codepoint(), static_cast<uint32_t>('a'));
  EXPECT_EQ(cell(0, 1).codepoint(), static_cast<uint32_t>('c'));
  EXPECT_EQ(cell(0, 2).codepoint(), static_cast<uint32_t>('d'));
  EXPECT_EQ(cell(0, 3).codepoint(), 0u);
  EXPECT_EQ(cursor().y, 3);
}

}  // namespace
}  // namespace tvt
