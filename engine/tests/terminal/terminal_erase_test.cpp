/*
 * Exercises the erases and shifts that work within one row: erase line, erase characters, delete
 * characters and insert blanks. The fixture creates a terminal of 10 columns by 3 rows and prints
 * "abcdefghij", which fills row 0 and leaves the cursor at its end. Tests place the cursor, run
 * one operation and compare the row as text. Cases that need a fresh row call TearDown and then
 * SetUp, in that order, because SetUp overwrites the pointer without freeing the old terminal.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/log_capture.h"
#include "terminal/screen_fixture.h"
#include "terminal/terminal.h"

namespace tvt {
namespace {

class EraseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t = Terminal::create(Allocator(), {10, 3, 0, 1000});
    ASSERT_NE(t, nullptr);
    for (char c : std::string("abcdefghij")) ASSERT_TRUE(t->print(static_cast<uint8_t>(c)));
  }
  void TearDown() override { Terminal::destroy(t); }
  // A cell without a character reads as '.', and a code point is cut down to one char, so only
  // ASCII text can be compared this way.
  std::string rowText(uint16_t y) {
    std::string out;
    for (uint16_t x = 0; x < 10; ++x) {
      const Pin pin = *t->screen().pages().pin(Point{PointTag::Active, x, y});
      const uint32_t cp = pin.node->page.getCell(pin.y, x).codepoint();
      out += cp == 0 ? '.' : static_cast<char>(cp);
    }
    return out;
  }
  Terminal* t = nullptr;
};

TEST_F(EraseTest, EraseLineModes) {
  struct Case {
    EraseLineMode mode;
    uint16_t x;
    const char* want;
  };
  // The cursor's cell belongs to both directions: at column 4, Right erases 4 to 9 and Left erases
  // 0 to 4.
  const Case cases[] = {
      {EraseLineMode::Right, 4, "abcd......"},
      {EraseLineMode::Left, 4, ".....fghij"},
      {EraseLineMode::Complete, 4, ".........."},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    t->screen().cursorAbsolute(c.x, 0);
    t->eraseLine(c.mode, false);
    EXPECT_EQ(rowText(0), c.want);
    EXPECT_FALSE(t->screen().cursor().pending_wrap);
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

TEST_F(EraseTest, UnknownEraseLineModesAreLoggedAndEraseNothing) {
  testing::LogCapture log;
  t->eraseLine(EraseLineMode::RightUnlessPendingWrap, false);
  // A value outside the enum has no name, so the log shows its number.
  t->eraseLine(static_cast<EraseLineMode>(9), false);
  EXPECT_NE(log.joined().find("unimplemented erase line mode: right_unless_pending_wrap"), std::string::npos);
  EXPECT_NE(log.joined().find("unimplemented erase line mode: @enumFromInt(9)"), std::string::npos);
  EXPECT_EQ(rowText(0), "abcdefghij");
}

TEST_F(EraseTest, ProtectedCellsSurviveARequestedErase) {
  TearDown();
  // The fixture's text was printed unprotected, so the row is printed again with the flag set for
  // 'c' and 'h'.
  t = Terminal::create(Allocator(), {10, 3, 0, 1000});
  for (char c : std::string("abcdefghij")) {
    t->screen().cursor().protected_ = c == 'c' || c == 'h';
    ASSERT_TRUE(t->print(static_cast<uint8_t>(c)));
  }
  t->eraseLine(EraseLineMode::Complete, true);
  EXPECT_EQ(rowText(0), "..c....h..");
  t->eraseLine(EraseLineMode::Complete, false);
  EXPECT_EQ(rowText(0), "..........");
}

TEST_F(EraseTest, EraseCharsCountsAndWideTails) {
  t->screen().cursorAbsolute(2, 0);
  // A count of 0 erases one cell, and 99 is cut at the end of the row.
  t->eraseChars(0);
  EXPECT_EQ(rowText(0), "ab.defghij");
  t->eraseChars(99);
  EXPECT_EQ(rowText(0), "ab........");

  t->setCursorPos(2, 1);
  ASSERT_TRUE(t->print('x'));
  ASSERT_TRUE(t->print(0x4E00));
  ASSERT_TRUE(t->print('y'));
  t->screen().cursorAbsolute(0, 1);
  // Row 1 holds 'x', the wide character in columns 1 and 2, and 'y' in column 3, so erasing two
  // cells blanks three.
  t->eraseChars(2);  // ends on the wide character: its tail goes too
  EXPECT_EQ(rowText(1).substr(0, 4), "...y");
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
}

TEST_F(EraseTest, DeleteAndInsertCharsWithinTheMargins) {
  struct Case {
    bool insert;
    uint16_t left, right, x, n;
    const char* want;
  };
  // Cells shift only between the margins. With margins 1 and 6, deleting 2 at column 2 moves "efg"
  // left and leaves "hij" in place; inserting 2 there pushes 'f' and 'g' out at the right margin.
  // A cursor outside the margins changes nothing, and a delete count of 0 deletes nothing, unlike
  // eraseChars(0).
  const Case cases[] = {
      {false, 0, 9, 2, 3, "abfghij..."},
      {false, 0, 9, 2, 0, "abcdefghij"},
      {false, 0, 9, 2, 99, "ab........"},
      {false, 1, 6, 2, 2, "abefg..hij"},
      {false, 3, 6, 1, 2, "abcdefghij"},
      {true, 0, 9, 2, 3, "ab...cdefg"},
      {true, 1, 6, 2, 2, "ab..cdehij"},
      {true, 0, 9, 2, 99, "ab........"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    t->scrolling_region.left = c.left;
    t->scrolling_region.right = c.right;
    t->screen().cursorAbsolute(c.x, 0);
    if (c.insert) {
      t->insertBlanks(c.n);
    } else {
      t->deleteChars(c.n);
    }
    EXPECT_EQ(rowText(0), c.want) << c.insert << " " << c.x << " " << c.n;
    EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
  }
}

TEST_F(EraseTest, DeleteCharsSplitsAWideCharacterAtTheCut) {
  t->setCursorPos(2, 1);
  for (uint32_t cp : {uint32_t{'x'}, uint32_t{0x4E00}, uint32_t{'y'}}) ASSERT_TRUE(t->print(cp));
  t->screen().cursorAbsolute(2, 1);  // the wide character's tail
  // Deleting the tail leaves half a character in column 1, which must be blanked, while 'y' moves
  // from column 3 to 2.
  t->deleteChars(1);
  EXPECT_EQ(rowText(1).substr(0, 4), "x.y.");
  EXPECT_EQ(testing::screenCheck(t->screen()), "ok");
}

}  // namespace
}  // namespace tvt
