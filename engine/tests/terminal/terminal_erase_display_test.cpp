/*
 * Erases parts of a small screen in each display mode under test and compares the text that is
 * left, the scrollback, the cursor and the dirty flags. The fixture starts with 5 columns, 3 rows
 * and no scrollback; tests that need history call make again with a limit. Most erases go through
 * the fixture's erase, which also runs the screen consistency check. In the expected text '|'
 * separates rows, '.' is a blank cell and '_' is the second half of a wide character.
 */
#include <gtest/gtest.h>

#include <string>

#include "kitty/kitty_fixture.h"
#include "support/log_capture.h"
#include "terminal/armed_allocator.h"
#include "terminal/terminal_text.h"

namespace tvt {
namespace {

using testing::fillScreen;
using testing::historyRows;
using testing::historyText;
using testing::rowAt;
using testing::screenText;

constexpr std::string_view kFull = "abcde|fghij|klmno";

class EraseDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { make(0); }
  void TearDown() override { Terminal::destroy(t); }
  // Any earlier terminal is destroyed first, so a test may call this, or SetUp, once per round
  // without leaking.
  void make(uint64_t scrollback) {
    if (t) Terminal::destroy(t);
    t = Terminal::create(Allocator(), {5, 3, scrollback, 1000});
    ASSERT_NE(t, nullptr);
  }
  void erase(EraseDisplayMode mode, bool protected_request = false) {
    ASSERT_TRUE(t->eraseDisplay(mode, protected_request));
    ASSERT_EQ(testing::screenCheck(t->screen()), "ok");
  }
  Cursor& cursor() { return t->screen().cursor(); }
  Terminal* t = nullptr;
};

TEST_F(EraseDisplayTest, ModesAroundTheCursor) {
  struct Case {
    EraseDisplayMode mode;
    uint16_t x, y;
    std::string_view want;
  };
  // The cursor's own cell is erased in both directions: at column 2 of row 1, Below leaves "fg..."
  // and Above leaves "...ij".
  const Case cases[] = {
      {EraseDisplayMode::Below, 2, 1, "abcde|fg...|....."},
      {EraseDisplayMode::Below, 2, 2, "abcde|fghij|kl..."},
      {EraseDisplayMode::Below, 0, 0, ".....|.....|....."},
      {EraseDisplayMode::Above, 2, 1, ".....|...ij|klmno"},
      {EraseDisplayMode::Above, 2, 0, "...de|fghij|klmno"},
      {EraseDisplayMode::Above, 4, 2, ".....|.....|....."},
      {EraseDisplayMode::Complete, 2, 1, ".....|.....|....."},
  };
  for (const Case& c : cases) {
    SetUp();
    fillScreen(*t, kFull);
    t->screen().cursorAbsolute(c.x, c.y);
    cursor().pending_wrap = true;
    erase(c.mode);
    EXPECT_EQ(screenText(*t), c.want) << static_cast<int>(c.mode) << " at " << c.x << "," << c.y;
    EXPECT_FALSE(cursor().pending_wrap);
    EXPECT_EQ(cursor().x, c.x);
    EXPECT_EQ(cursor().y, c.y);
    // The clear flag depends on the mode, not on the outcome: Below from the top-left cell blanks
    // the whole screen too, yet must not set it.
    EXPECT_EQ(t->flags.dirtyClear(), c.mode == EraseDisplayMode::Complete);
  }
}

TEST_F(EraseDisplayTest, AboveTakesTheWholeWideCharacterUnderTheCursor) {
  fillScreen(*t, "abWe|fghij");
  t->screen().cursorAbsolute(2, 1);
  erase(EraseDisplayMode::Below);
  EXPECT_EQ(screenText(*t), "abW_e|fg...|.....");
  t->screen().cursorAbsolute(2, 0);
  // The cursor is on the first half of the wide character, at column 2. Erasing columns 0 to 2
  // alone would leave half a character, so its tail in column 3 goes as well and only 'e' stays.
  erase(EraseDisplayMode::Above);
  EXPECT_EQ(screenText(*t), "....e|fg...|.....");
}

// DECSED always spares protected cells; ED spares them only while the
// protection came from SPA (ISO), not from DECSCA.
TEST_F(EraseDisplayTest, ProtectedCells) {
  struct Case {
    ProtectedMode mode;
    bool request;
    EraseDisplayMode erase;
    std::string_view want;
  };
  // 'b' and 'i' are the protected cells. They survive when the request asks for it or when the
  // mode is Iso; with Dec and no request the whole screen goes blank.
  const Case cases[] = {
      {ProtectedMode::Dec, true, EraseDisplayMode::Complete, ".b...|...i.|....."},
      {ProtectedMode::Iso, false, EraseDisplayMode::Complete, ".b...|...i.|....."},
      {ProtectedMode::Dec, false, EraseDisplayMode::Complete, ".....|.....|....."},
      {ProtectedMode::Dec, true, EraseDisplayMode::Below, ".b...|...i.|....."},
      {ProtectedMode::Iso, false, EraseDisplayMode::Above, ".b...|...i.|....."},
      {ProtectedMode::Dec, false, EraseDisplayMode::Above, ".....|.....|....."},
  };
  for (const Case& c : cases) {
    SetUp();
    for (std::string_view row : {"abcde", "fghij", "klmno"}) {
      for (char ch : row) {
        // The flag is set before each print because a cell takes its protection from the cursor
        // when it is written. The rows need no line feeds, since the sixth character wraps by
        // itself.
        cursor().protected_ = ch == 'b' || ch == 'i';
        ASSERT_TRUE(t->print(static_cast<uint8_t>(ch)));
      }
    }
    cursor().protected_ = false;
    t->screen().protected_mode = c.mode;
    // Above starts from the last cell and the other modes from the first, so each erase covers the
    // whole screen and only protection can spare a cell.
    t->screen().cursorAbsolute(c.erase == EraseDisplayMode::Above ? 4 : 0, c.erase == EraseDisplayMode::Above ? 2 : 0);
    erase(c.erase, c.request);
    EXPECT_EQ(screenText(*t), c.want) << static_cast<int>(c.mode) << " " << c.request;
  }
}

TEST_F(EraseDisplayTest, BlanksTakeTheCursorBackground) {
  fillScreen(*t, kFull);
  cursor().style = testing::rgbStyle(0x123456);
  ASSERT_TRUE(t->screen().manualStyleUpdate());
  erase(EraseDisplayMode::Complete);
  const Cell& cell = testing::cellAt(*t, 3, 2);
  // The colour is stored in the blank cell itself, so the cell refers to no style and its style id
  // stays 0.
  EXPECT_EQ(cell.contentTag(), ContentTag::BgColorRgb);
  EXPECT_EQ(cell.styleId(), 0);
}

// A screen that ends at a prompt keeps its content in the scrollback on the
// primary screen; on the alternate screen it is only blanked. A cursor whose
// row went into the scrollback lands on the top-left cell.
TEST_F(EraseDisplayTest, CompleteEraseAtAPromptScrollsTheContentAway) {
  struct Case {
    bool alternate;
    bool prompt_on_bottom;
    std::string_view history;
    uint16_t x, y;
  };
  const Case cases[] = {
      {false, true, "abcde|fghij|klmno", 0, 0},
      {false, false, "", 1, 2},
      {true, true, "", 1, 2},
  };
  for (const Case& c : cases) {
    make(100'000);
    if (c.alternate) {
      // The switch comes before the text and the prompt mark, so both land on the screen that is
      // erased.
      ASSERT_TRUE(t->switchScreen(mode::kAltScreen, true));
    }
    fillScreen(*t, kFull);
    if (c.prompt_on_bottom) rowAt(*t, 2).setSemanticPrompt(SemanticPrompt::Prompt);
    t->screen().cursorAbsolute(1, 2);
    erase(EraseDisplayMode::Complete);
    EXPECT_EQ(historyText(*t), c.history) << c.alternate << c.prompt_on_bottom;
    EXPECT_EQ(screenText(*t), ".....|.....|.....");
    EXPECT_EQ(cursor().x, c.x);
    EXPECT_EQ(cursor().y, c.y);
    EXPECT_TRUE(t->flags.dirtyClear());
  }
}

TEST_F(EraseDisplayTest, ScrollCompletePushesTheScreenIntoTheScrollback) {
  make(100'000);
  fillScreen(*t, "abcde|fghij");
  t->screen().cursorAbsolute(4, 1);
  cursor().pending_wrap = true;
  erase(EraseDisplayMode::ScrollComplete);
  // The empty third row is not pushed: history gets the two rows with text and no blank one.
  EXPECT_EQ(historyText(*t), "abcde|fghij");
  EXPECT_EQ(screenText(*t), ".....|.....|.....");
  EXPECT_FALSE(cursor().pending_wrap);
  EXPECT_TRUE(t->screen().images().dirty);
}

// A screen without scrollback, as the alternate screen is, only blanks.
TEST_F(EraseDisplayTest, ScrollCompleteKeepsNoHistoryWithoutScrollback) {
  fillScreen(*t, kFull);
  erase(EraseDisplayMode::ScrollComplete);
  EXPECT_EQ(historyRows(*t), 0u);
  EXPECT_EQ(screenText(*t), ".....|.....|.....");
}

TEST_F(EraseDisplayTest, ScrollCompleteWithoutMemoryFallsBackToACompleteErase) {
  testing::ArmedAllocator allocator;
  // The fixture's terminal has to go before t is replaced, or it would leak.
  Terminal::destroy(t);
  // The scrollback limit is large enough that the loop below runs out of memory, not out of
  // allowed history.
  t = Terminal::create(Allocator(allocator.get()), {1000, 3, 100'000'000, 1000});
  ASSERT_NE(t, nullptr);
  // Line feeds use up the pages the list keeps in reserve; the first one
  // that needs a new page fails, and so does the scroll clear after it.
  allocator.armed = true;
  while (t->index()) ASSERT_LT(historyRows(*t), 100'000u);
  fillScreen(*t, kFull);
  testing::LogCapture log;
  erase(EraseDisplayMode::ScrollComplete);
  allocator.armed = false;
  EXPECT_NE(log.joined().find("scroll clear failed, doing a normal clear err=error.OutOfMemory"), std::string::npos)
      << log.joined();
  // The rows are 1000 columns wide, so only the five columns that held text are compared.
  EXPECT_EQ(testing::rowText(*t, PointTag::Active, 0).substr(0, 5), ".....");
  EXPECT_EQ(testing::rowText(*t, PointTag::Active, 2).substr(0, 5), ".....");
  EXPECT_TRUE(t->flags.dirtyClear());
  // The allocator is local to this test, so the terminal must be destroyed before it goes out of
  // scope. Setting t to null then keeps TearDown from destroying the same terminal again.
  Terminal::destroy(t);
  t = nullptr;
  EXPECT_EQ(allocator.liveBlocks(), 0u);
}

// Placements anchored to the screen go with what it showed, and so do images
// left without placements; virtual placements stay.
TEST_F(EraseDisplayTest, CompleteErasesRemoveTheScreensImages) {
  for (EraseDisplayMode mode : {EraseDisplayMode::Complete, EraseDisplayMode::ScrollComplete}) {
    make(100'000);
    fillScreen(*t, kFull);
    kitty::ImageStorage& images = t->screen().images();
    PageList& pages = t->screen().pages();
    testing::SteppingClock clock;
    ASSERT_TRUE(images.addImage(pages, testing::makeImage(Allocator(), clock.clock(), 1, 4, 4)));
    ASSERT_TRUE(images.addImage(pages, testing::makeImage(Allocator(), clock.clock(), 2, 4, 4)));
    testing::place(images, pages, {1, kitty::PlacementIdTag::External, 1}, Point{PointTag::Active, 1, 1});
    // Without a point the placement is virtual. Image 2 therefore keeps a placement through the
    // erase and stays, while image 1 loses its only one and is removed with it.
    testing::place(images, pages, {2, kitty::PlacementIdTag::External, 1}, std::nullopt);
    erase(mode);
    EXPECT_EQ(images.placements().find({1, kitty::PlacementIdTag::External, 1}), nullptr);
    EXPECT_EQ(images.findImage(1), nullptr);
    EXPECT_NE(images.placements().find({2, kitty::PlacementIdTag::External, 1}), nullptr);
    EXPECT_NE(images.findImage(2), nullptr);
    EXPECT_TRUE(images.dirty);
  }
}

TEST_F(EraseDisplayTest, ScrollbackEraseLeavesTheScreen) {
  make(100'000);
  fillScreen(*t, kFull);
  t->screen().cursorAbsolute(2, 2);
  // The cursor is on the bottom row, so each index scrolls one row into history: the three text
  // rows and one blank row make four.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(t->index());
  fillScreen(*t, "pqrst|uvwxy|z");
  t->screen().cursorAbsolute(3, 1);
  ASSERT_EQ(historyRows(*t), 4u);
  erase(EraseDisplayMode::Scrollback);
  EXPECT_EQ(historyRows(*t), 0u);
  EXPECT_EQ(screenText(*t), "pqrst|uvwxy|z....");
  EXPECT_EQ(cursor().x, 3);
  EXPECT_EQ(cursor().y, 1);
  // The visible rows did not change, so no full redraw is requested.
  EXPECT_FALSE(t->flags.dirtyClear());
}

}  // namespace
}  // namespace tvt
