// Resizing the terminal: tab stops, reflow of the primary screen only, the
// cursor and saved cursor following their text, prompt clearing, and a
// consistent terminal after an allocation failure anywhere.
#include <gtest/gtest.h>

#include <string>

#include "page/page_list_text.h"
#include "screen_fixture.h"
#include "support/log_capture.h"
#include "support/test_allocator.h"
#include "terminal/terminal.h"
#include "terminal/terminal_handle.h"
#include "tvt/terminal.h"

namespace tvt {
namespace {

using testing::activeRows;
using testing::screenCheck;

// Each test owns one terminal through the raw pointer t_, which TearDown destroys. The ASSERT
// macros inside the helpers return only from the helper, so a failed create or print does not stop
// the test body by itself.
class ResizeTest : public ::testing::Test {
 protected:
  void SetUp() override { create(Allocator(), 10, 3); }
  void TearDown() override { Terminal::destroy(t_); }

  // Replaces the current terminal, so a test can start over with another size or a blank screen.
  // On the first call t_ is still null, so destroy has to accept null.
  void create(const Allocator& allocator, uint16_t cols, uint16_t rows) {
    Terminal::destroy(t_);
    t_ = Terminal::create(allocator, TerminalOptions{cols, rows, 1 << 20, 1000});
    ASSERT_NE(t_, nullptr);
  }
  // A newline becomes a carriage return plus index, so the text after it starts at column 0 of the
  // next row. Other bytes go in one at a time as code points, which limits the text to ASCII. Long
  // lines are left to the terminal's own wrapping.
  void print(std::string_view text) {
    for (char c : text) {
      if (c == '\n') {
        t_->carriageReturn();
        ASSERT_TRUE(t_->index().has_value());
      } else {
        ASSERT_TRUE(t_->print(static_cast<uint8_t>(c)).has_value());
      }
    }
  }
  void resize(uint16_t cols, uint16_t rows) { ASSERT_TRUE(t_->resize(Allocator(), cols, rows).has_value()); }
  // Visits both screens when the alternate one exists, not just the active one, since a resize has
  // to keep them at the same size. The margins are inclusive indexes, so a region reaching the far
  // edges ends at rows - 1 and cols - 1.
  void expectConsistent() {
    t_->screens.forEach([&](Screen& screen) {
      EXPECT_EQ(screen.pages().cols(), t_->cols);
      EXPECT_EQ(screen.pages().rows(), t_->rows);
      EXPECT_EQ(screenCheck(screen), "ok");
    });
    EXPECT_EQ(t_->scrolling_region.bottom, t_->rows - 1);
    EXPECT_EQ(t_->scrolling_region.right, t_->cols - 1);
  }
  // A '|' at the end of a row marks that it wrapped onto the next one, and blank cells at the end
  // are left out. The key defaults to the primary screen even while the alternate one is active.
  std::vector<std::string> screenRows(ScreenKey key = ScreenKey::Primary) {
    return activeRows(t_->screens.get(key)->pages());
  }
  Cursor& cursor() { return t_->screen().cursor(); }

  Terminal* t_ = nullptr;
};

// The 15 letters wrap after 'j' at 10 columns. At 20 columns they join into one row with the
// cursor just after them at x 15, and at 5 columns they fill exactly three rows, so nothing
// scrolls off.
TEST_F(ResizeTest, AutowrapReflowsThePrimaryScreenAndTheCursorFollows) {
  print("abcdefghijklmno");
  ASSERT_EQ(screenRows(), (std::vector<std::string>{"abcdefghij|", "klmno", ""}));
  resize(20, 3);
  expectConsistent();
  EXPECT_EQ(screenRows(), (std::vector<std::string>{"abcdefghijklmno", "", ""}));
  EXPECT_EQ(cursor().x, 15);
  EXPECT_EQ(cursor().y, 0);
  resize(5, 3);
  expectConsistent();
  EXPECT_EQ(screenRows(), (std::vector<std::string>{"abcde|", "fghij|", "klmno"}));
}

// Autowrap is switched off only after printing, so the text itself still wraps at 10 columns. The
// cut to 5 columns then drops "fghij" from the first row, while "klmno" fits and stays where it
// was.
TEST_F(ResizeTest, WithoutAutowrapRowsAreCutNotReflowed) {
  print("abcdefghijklmno");
  ASSERT_TRUE(t_->setMode(mode::kWraparound, false).has_value());
  resize(5, 3);
  expectConsistent();
  EXPECT_EQ(screenRows(), (std::vector<std::string>{"abcde|", "klmno", ""}));
}

// Autowrap is still on here, so it is the screen and not the mode that prevents the reflow: at 20
// columns the text still breaks after 'j'. Leaving the alternate screen then checks that the
// primary one took the new size too.
TEST_F(ResizeTest, TheAlternateScreenIsNeverReflowed) {
  ASSERT_TRUE(t_->setMode(mode::kAltScreenSave, true).has_value());
  print("abcdefghijklmno");
  resize(20, 3);
  expectConsistent();
  EXPECT_EQ(screenRows(ScreenKey::Alternate), (std::vector<std::string>{"abcdefghij|", "klmno", ""}));
  ASSERT_TRUE(t_->setMode(mode::kAltScreenSave, false).has_value());
  expectConsistent();
}

TEST_F(ResizeTest, TabStopsSurviveOnlyWhenTheWidthStays) {
  t_->tabClearAll();
  // setCursorPos takes a 1-based row and column, so this puts the stop at index 3.
  t_->setCursorPos(1, 4);
  t_->tabSet();
  resize(10, 5);
  EXPECT_TRUE(t_->tabstops.get(3));
  // A new width brings back the default stops every 8 columns. Index 8 was cleared above, so
  // finding it set again shows a reset and not just an extension to the new columns.
  resize(30, 5);
  EXPECT_FALSE(t_->tabstops.get(3));
  EXPECT_TRUE(t_->tabstops.get(8));
  EXPECT_TRUE(t_->tabstops.get(24));
}

TEST_F(ResizeTest, TheSavedCursorFollowsItsText) {
  print("abcdefghijkl");
  // Row 2, column 2 is index 11 in the text: 10 letters on the first row plus one. Once the rows
  // join at 20 columns, the saved position must be x 11 on row 0.
  t_->setCursorPos(2, 2);  // on 'l'
  t_->saveCursor();
  resize(20, 3);
  expectConsistent();
  ASSERT_TRUE(t_->screen().saved_cursor.has_value());
  EXPECT_EQ(t_->screen().saved_cursor->x, 11);
  EXPECT_EQ(t_->screen().saved_cursor->y, 0);
}

// Ten letters fill the row, leaving the cursor on the last column with the wrap still due. At 20
// columns there is room after 'j', so the saved cursor becomes a plain position at x 10; keeping
// the flag would wrap the next character too early.
TEST_F(ResizeTest, ASavedCursorWithPendingWrapMovesRightWhenNoLongerAtTheEdge) {
  print("abcdefghij");
  ASSERT_TRUE(cursor().pending_wrap);
  t_->saveCursor();
  resize(20, 3);
  ASSERT_TRUE(t_->screen().saved_cursor.has_value());
  EXPECT_FALSE(t_->screen().saved_cursor->pending_wrap);
  EXPECT_EQ(t_->screen().saved_cursor->x, 10);
}

// The option string given with the prompt mark, and the rows expected after widening.
struct PromptCase {
  const char* options;
  std::vector<std::string> after;
};

// At 10 columns the prompt and input take two rows, "$ abcdefgh" and "ijk". With no option both
// are blanked, with redraw=0 neither is and they join, and with redraw=last only "ijk" goes. That
// last result shows the blanking works on the rows as they were before the reflow.
TEST_F(ResizeTest, ThePromptIsBlankedAsFarAsTheShellRedrawsIt) {
  const PromptCase cases[] = {
      {"", {"out", "", ""}},
      {"redraw=0", {"out", "$ abcdefghijk", ""}},
      {"redraw=last", {"out", "$ abcdefgh", ""}},
  };
  for (const PromptCase& c : cases) {
    create(Allocator(), 10, 3);
    print("out\n");
    ASSERT_TRUE(t_->semanticPrompt(osc::SemanticPromptAction::new_command, c.options).has_value());
    print("$ ");
    ASSERT_TRUE(t_->semanticPrompt(osc::SemanticPromptAction::end_prompt_start_input, "").has_value());
    print("abcdefghijk");
    resize(20, 3);
    expectConsistent();
    EXPECT_EQ(screenRows(), c.after) << c.options;
  }
}

TEST_F(ResizeTest, TheCursorKeepsItsStyleAndHyperlinkAcrossAReflow) {
  Cursor& c = cursor();
  c.style = testing::fgStyle(4);
  // Gives the cursor a style id for the style just assigned; the id is what the printed cells and
  // the checks below depend on.
  ASSERT_TRUE(t_->screen().manualStyleUpdate().has_value());
  ASSERT_TRUE(t_->screen().startHyperlink(testing::bytes("https://example.org"), std::nullopt).has_value());
  print("abcdefghijkl");
  resize(4, 3);
  expectConsistent();
  ASSERT_NE(cursor().style_id, 0);
  ASSERT_NE(cursor().hyperlink, nullptr);
  EXPECT_NE(cursor().hyperlink_id, 0);
  // Style ids belong to a page's own table, and a reflow can move the cursor to another page. The
  // id is therefore looked up in the page the cursor's pin points to now.
  const Page& page = cursor().page_pin->pin().node->page;
  EXPECT_EQ(page.styles.get(page.memory, cursor().style_id), testing::fgStyle(4));
  print("mn");
  expectConsistent();
}

// The mode that permits column switching goes first, as the 132-column mode has no effect without
// it. Switching back gives 80 columns, not the 10 the fixture started with.
TEST_F(ResizeTest, DecColumnModeResizesTo132AndBack) {
  ASSERT_TRUE(t_->setMode(mode::kEnableMode3, true).has_value());
  ASSERT_TRUE(t_->setMode(mode::kColumn132, true).has_value());
  EXPECT_EQ(t_->cols, 132);
  expectConsistent();
  ASSERT_TRUE(t_->setMode(mode::kColumn132, false).has_value());
  EXPECT_EQ(t_->cols, 80);
  expectConsistent();
}

// Rows "1" and "2" are in the scrollback before the resize. The two added rows are filled from
// there, which pushes the cursor from row 2 down to row 4 along with its text.
TEST_F(ResizeTest, GrowingRowsWithTheCursorAtTheBottomBringsHistoryBack) {
  print("1\n2\n3\n4\n5");
  ASSERT_EQ(screenRows(), (std::vector<std::string>{"3", "4", "5"}));
  resize(10, 5);
  expectConsistent();
  EXPECT_EQ(screenRows(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(cursor().y, 4);
}

// Appends instead of assigning, so the test sees everything written, including any unexpected
// extra report.
void recordPty(TvtTerminal*, void* userdata, const uint8_t* bytes, uint64_t len) {
  static_cast<std::string*>(userdata)->append(reinterpret_cast<const char*>(bytes), len);
}

TEST(TerminalHandleResize, ANewSizeIsReportedInBandAndEndsSynchronizedOutput) {
  TvtTerminal* term = nullptr;
  ASSERT_EQ(tvt_terminal_new(nullptr, &term, TvtTerminalOptions{80, 24, 10000}), TVT_SUCCESS);
  std::string pty;
  ASSERT_EQ(tvt_terminal_set(term, TVT_TERMINAL_OPT_USERDATA, &pty), TVT_SUCCESS);
  ASSERT_EQ(tvt_terminal_set(term, TVT_TERMINAL_OPT_WRITE_PTY, reinterpret_cast<const void*>(recordPty)),
            TVT_SUCCESS);
  Terminal& t = TerminalHandle::from(term)->terminal();
  // Set directly as bits, so that only the resize below can produce output or end synchronized
  // output.
  t.modes.set(mode::kInBandSizeReports, true);
  t.modes.set(mode::kSynchronizedOutput, true);
  ASSERT_EQ(tvt_terminal_resize(term, 100, 30, 9, 18), TVT_SUCCESS);
  // The report gives rows, columns, then the height and width in pixels: 30 rows of 18 make 540,
  // and 100 columns of 9 make 900.
  EXPECT_EQ(pty, "\x1b[48;30;100;540;900t");
  EXPECT_FALSE(t.modes.get(mode::kSynchronizedOutput));
  EXPECT_EQ(t.cols, 100);
  EXPECT_EQ(t.rows, 30);
  EXPECT_EQ(t.screen().pages().cols(), 100);
  EXPECT_EQ(t.screen().pages().rows(), 30);
  tvt_terminal_free(term);
}

// Any allocation may fail during a resize; the terminal then still matches
// its page lists and every check passes.
TEST(TerminalResizeFailure, EveryAllocationFailureLeavesAConsistentTerminal) {
  size_t allocations = 0;
  // One fixed script for every allocator, so the allocation count of the first pass covers the
  // failure points of the later ones. Results before the resize are ignored because a refused
  // allocation may land there; the script then carries on with whatever state is left.
  auto run = [](const Allocator& allocator, bool& resized) {
    Terminal* t = Terminal::create(allocator, TerminalOptions{40, 6, 1 << 22, 1000});
    if (!t) return static_cast<Terminal*>(nullptr);
    // Enough distinct styles that pages outgrow the standard size, which
    // the allocator then provides.
    for (int i = 0; i < 200; ++i) {
      uint32_t n = 0;
      for (char c : std::string("line ") + std::to_string(i) + " with some words to wrap around") {
        t->screen().cursor().style = testing::rgbStyle(static_cast<uint32_t>(i) << 8 | n++);
        (void)t->screen().manualStyleUpdate();
        (void)t->print(static_cast<uint8_t>(c));
      }
      t->carriageReturn();
      (void)t->index();
    }
    (void)t->setMode(mode::kAltScreenSave, true);
    (void)t->print('x');
    (void)t->setMode(mode::kAltScreenSave, false);
    resized = t->resize(allocator, 700, 9).has_value();
    return t;
  };
  {
    testing::CountingAllocator counting;
    bool resized = false;
    Terminal* t = run(Allocator(counting.get()), resized);
    ASSERT_TRUE(resized);
    allocations = counting.allocations();
    Terminal::destroy(t);
  }
  size_t failures = 0;
  // Moves the refused allocation through the whole script, one per run. When creation itself fails
  // there is no terminal to check, only the block count.
  for (size_t n = 1; n <= allocations; ++n) {
    testing::FailingAllocator failing(n);
    bool resized = false;
    Terminal* t = run(Allocator(failing.get()), resized);
    if (t) {
      if (!resized) ++failures;
      t->screens.forEach([&](Screen& screen) {
        EXPECT_EQ(screen.pages().cols(), t->cols) << n;
        EXPECT_EQ(screen.pages().rows(), t->rows) << n;
        EXPECT_EQ(screenCheck(screen), "ok") << n;
      });
      Terminal::destroy(t);
    }
    EXPECT_EQ(failing.liveBlocks(), 0u) << n;
  }
  // Guards against a loop that passes without ever failing inside resize, for example if all
  // refusals were met while printing.
  EXPECT_GT(failures, 3u) << "resizes that met a refused allocation";
}

}  // namespace
}  // namespace tvt
