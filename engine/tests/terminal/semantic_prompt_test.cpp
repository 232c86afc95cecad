/*
 * Drives a small terminal through shell prompt marks and checks what they leave on rows, printed
 * cells, the cursor and the terminal's flags. Tests act through mark(), which applies one action
 * and then checks the screen's consistency, and read back through row() and cell(), which turn
 * active-area coordinates into a place on a page. The option parser is also tested alone, without
 * a terminal. Table tests that need a fresh terminal for every case call TearDown() and SetUp()
 * themselves inside the loop.
 */
#include "terminal/semantic_prompt.h"

#include <gtest/gtest.h>

#include "terminal/screen_fixture.h"
#include "terminal/terminal.h"

namespace tvt {
namespace {

using Action = osc::SemanticPromptAction;

class SemanticPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The width of 20 matters to the soft wrap test, which counts on the 21st character landing on
    // the second row.
    t = Terminal::create(Allocator(), {20, 5, 0, 1000});
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override { Terminal::destroy(t); }
  Cursor& cursor() { return t->screen().cursor(); }
  // The pin's y is the row's place within its page, which need not equal the active y passed in.
  // The optional is dereferenced unchecked, so y must lie on the active screen.
  const Row& row(uint16_t y) {
    const Pin pin = *t->screen().pages().pin(Point{PointTag::Active, 0, y});
    return pin.node->page.getRow(pin.y);
  }
  const Cell& cell(uint16_t x, uint16_t y) {
    const Pin pin = *t->screen().pages().pin(Point{PointTag::Active, x, y});
    return pin.node->page.getCell(pin.y, x);
  }
  // ASSERT macros return only from this helper, so a failure here is recorded but the calling test
  // goes on.
  void mark(Action action, std::string_view options = {}) {
    ASSERT_TRUE(t->semanticPrompt(action, options));
    ASSERT_EQ(testing::screenCheck(t->screen()), "ok");
  }
  Terminal* t = nullptr;
};

TEST(SemanticPromptOptions, PromptKind) {
  struct Row {
    std::string_view options;
    std::optional<PromptKind> kind;
  };
  // The first k key decides, even with a bad value: "k=x;k=s" gives nothing and never reaches k=s.
  // A key must match whole, so "kk=s" is passed over and the scan goes on to k=c.
  const Row rows[] = {
      {"", std::nullopt},
      {"k=i", PromptKind::Initial},
      {"k=r", PromptKind::Right},
      {"k=c", PromptKind::Continuation},
      {"aid=3;k=s", PromptKind::Secondary},
      {"k=x;k=s", std::nullopt},
      {"k=ss;k=s", std::nullopt},
      {"kk=s;k=c", PromptKind::Continuation},
      {"redraw=0", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(semantic_prompt::parseOptions(row.options), row.kind) << row.options;
}

TEST_F(SemanticPromptTest, NewPromptInColumnZeroMarksTheRow) {
  mark(Action::fresh_line_new_prompt);
  EXPECT_EQ(cursor().y, 0);
  EXPECT_EQ(row(0).semanticPrompt(), SemanticPrompt::Prompt);
  EXPECT_TRUE(t->screen().semantic_prompt.seen);
  ASSERT_TRUE(t->print('$'));
  EXPECT_EQ(cell(0, 0).semanticContent(), SemanticContent::Prompt);
}

TEST_F(SemanticPromptTest, NewPromptAfterTextStartsAFreshLine) {
  // Nothing is printed first: a cursor away from column zero is enough to cause the fresh line,
  // and the row it leaves stays unmarked.
  t->screen().cursorAbsolute(10, 0);
  mark(Action::fresh_line_new_prompt);
  EXPECT_EQ(cursor().x, 0);
  EXPECT_EQ(cursor().y, 1);
  EXPECT_EQ(row(0).semanticPrompt(), SemanticPrompt::None);
  EXPECT_EQ(row(1).semanticPrompt(), SemanticPrompt::Prompt);
}

TEST_F(SemanticPromptTest, SecondaryKindMarksPromptContinuation) {
  mark(Action::prompt_start, "k=s");
  EXPECT_EQ(row(0).semanticPrompt(), SemanticPrompt::PromptContinuation);
}

TEST_F(SemanticPromptTest, OptionScan) {
  struct Case {
    std::string_view options;
    ShellRedraw redraw;
    ClickMode click;
  };
  // The first redraw key wins, and an unknown value such as 2 leaves the default, All.
  // click_events=1 takes precedence over cl, while click_events=0 lets cl decide. An unknown cl
  // value ends the search, so "cl=x;cl=m" gives None.
  const Case cases[] = {
      {"redraw=0", ShellRedraw::None, ClickMode::None},
      {"redraw=last", ShellRedraw::LastLine, ClickMode::None},
      {"redraw=2", ShellRedraw::All, ClickMode::None},
      {"redraw=0;redraw=last", ShellRedraw::None, ClickMode::None},
      {"click_events=1;cl=v", ShellRedraw::All, ClickMode::ClickEvents},
      {"click_events=0;cl=v", ShellRedraw::All, ClickMode::V},
      {"cl=line", ShellRedraw::All, ClickMode::Line},
      {"cl=x;cl=m", ShellRedraw::All, ClickMode::None},
      {"redraw;cl=w", ShellRedraw::All, ClickMode::W},
  };
  for (const Case& c : cases) {
    // The flags would carry over from the case before. The framework's own TearDown still frees
    // the terminal of the last case.
    TearDown();
    SetUp();
    mark(Action::new_command, c.options);
    EXPECT_EQ(t->flags.shellRedraw(), c.redraw) << c.options;
    EXPECT_EQ(t->screen().semantic_prompt.click, c.click) << c.options;
  }
}

TEST_F(SemanticPromptTest, PromptStartDoesNotScanOptions) {
  mark(Action::prompt_start, "redraw=0");
  EXPECT_EQ(t->flags.shellRedraw(), ShellRedraw::All);
}

TEST_F(SemanticPromptTest, EndInputInColumnZeroClearsTheMark) {
  mark(Action::prompt_start, "k=c");
  // No text came after the prompt mark, so the cursor is still in column zero of the marked row,
  // which is the condition for clearing it.
  mark(Action::end_input_start_output);
  EXPECT_EQ(row(0).semanticPrompt(), SemanticPrompt::None);
  EXPECT_EQ(cursor().semantic_content, SemanticContent::Output);
}

TEST_F(SemanticPromptTest, LineFeedAfterInput) {
  struct Case {
    Action action;
    SemanticContent content;
    SemanticPrompt new_row;
  };
  // Input ended by the line's end falls back to output at the line feed. The other form stays
  // input, so the new row is marked as a continuation.
  const Case cases[] = {
      {Action::end_prompt_start_input_terminate_eol, SemanticContent::Output, SemanticPrompt::None},
      {Action::end_prompt_start_input, SemanticContent::Input, SemanticPrompt::PromptContinuation},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    mark(Action::prompt_start);
    mark(c.action);
    ASSERT_TRUE(t->index());
    EXPECT_EQ(cursor().semantic_content, c.content);
    EXPECT_EQ(row(1).semanticPrompt(), c.new_row);
  }
}

TEST_F(SemanticPromptTest, SoftWrapCarriesThePrompt) {
  mark(Action::prompt_start);
  // Twenty characters fill row 0 and leave the wrap pending; the 21st performs it and lands in
  // column 0 of row 1.
  for (int i = 0; i < 21; ++i) ASSERT_TRUE(t->print('p'));
  EXPECT_EQ(row(1).semanticPrompt(), SemanticPrompt::PromptContinuation);
  EXPECT_EQ(cell(0, 1).semanticContent(), SemanticContent::Prompt);
}

}  // namespace
}  // namespace tvt
