// Formatting a selection: ordering of its ends, rectangles, wide
// characters, and refusing ends whose pages are gone.
#include <gtest/gtest.h>

#include "formatter/formatter_fixture.h"
#include "page/page_node.h"
#include "support/test_allocator.h"

namespace tvt::testing {
namespace {

// Turns coordinates of the active area into grid references, puts two of them into a selection and
// compares what the terminal formatter makes of it with an expected string. A reference names a
// page node, a column and a row within that page, so it is only good while the node still holds
// the same rows of the screen being formatted. Tests that go through format() see a refusal as the
// text "<error -2>". Those that keep a formatter alive check the result codes themselves and must
// free it.
class SelectionTest : public FormatterTest {
 protected:
  TvtGridRef ref(uint16_t x, uint32_t y, PointTag tag = PointTag::Active) {
    const std::optional<Pin> pin = screen().pages().pin(Point{tag, x, y});
    EXPECT_TRUE(pin.has_value());
    return TvtGridRef{sizeof(TvtGridRef), pin ? pin->node : nullptr, x, pin ? pin->y : uint16_t{0}};
  }

  // The options hold only a pointer to the selection, so the local has to live until format() has
  // returned.
  std::string selected(TvtGridRef start, TvtGridRef end, bool rectangle = false,
                       TvtFormatterFormat emit = TVT_FORMATTER_FORMAT_PLAIN) {
    TvtSelection selection{sizeof(TvtSelection), start, end, rectangle};
    TvtFormatterTerminalOptions options = optionsFor(emit);
    options.selection = &selection;
    return format(options);
  }
};

// Both ends are inclusive. From column 2 of row 0 to column 3 of row 1 gives "cdef" to the end of
// the first row, then "ghij". Two ends on one row are ordered by column, so 4 and 1 select columns
// 1 to 4.
TEST_F(SelectionTest, NormalSelectionRunsFromTheUpperEndInEitherOrder) {
  print("abcdef\nghijkl\nmnopqr");
  EXPECT_EQ(selected(ref(2, 0), ref(3, 1)), "cdef\nghij");
  EXPECT_EQ(selected(ref(3, 1), ref(2, 0)), "cdef\nghij");
  EXPECT_EQ(selected(ref(4, 1), ref(1, 1)), "hijk");
}

// The four calls name the four corners of one block, columns 2 to 4 of rows 0 to 2. With ends (4,
// 0) and (2, 2) the upper end has the larger column, so columns must be ordered apart from rows.
TEST_F(SelectionTest, RectangleTakesTheSameColumnsOfEachRow) {
  print("abcdef\nghijkl\nmnopqr");
  EXPECT_EQ(selected(ref(2, 0), ref(4, 2), true), "cde\nijk\nopq");
  EXPECT_EQ(selected(ref(4, 0), ref(2, 2), true), "cde\nijk\nopq");
  EXPECT_EQ(selected(ref(2, 2), ref(4, 0), true), "cde\nijk\nopq");
  EXPECT_EQ(selected(ref(4, 2), ref(2, 0), true), "cde\nijk\nopq");
}

// The wide character fills columns 1 and 2, so a start at column 2 has to move back one cell to
// take it whole; "b" is in column 3.
TEST_F(SelectionTest, StartOnTheRightHalfOfAWideCharacterIncludesIt) {
  print("a\u4e2d" "bc");
  EXPECT_EQ(selected(ref(2, 0), ref(3, 0)), "\u4e2d" "b");
}

// A wide character that did not fit in the last column leaves a spacer head
// there and continues on the next row.
TEST_F(SelectionTest, SpacerHeadAtTheEndPullsInTheWideCharacterWhenUnwrapping) {
  // Nine letters fill columns 0 to 8, and the one cell left cannot hold a two-cell character.
  print("abcdefghi\u4e2d" "z");
  TvtSelection selection{sizeof(TvtSelection), ref(0, 0), ref(9, 0), false};
  TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_PLAIN);
  options.selection = &selection;
  EXPECT_EQ(format(options), "abcdefghi");
  // The selection still ends at column 9 of row 0. Joining the wrapped rows adds the wide
  // character from the next row, but not the "z" after it.
  options.unwrap = true;
  EXPECT_EQ(format(options), "abcdefghi\u4e2d");
}

// The skipped row leaves no empty first line. On row 1 the wide character takes columns 0 and 1,
// so the end at column 2 is the "z".
TEST_F(SelectionTest, StartOnASpacerHeadSkipsItsRow) {
  print("abcdefghi\u4e2d" "z");
  EXPECT_EQ(selected(ref(9, 0), ref(2, 1)), "\u4e2d" "z");
}

// The selection takes the unstyled "b" and the bold "c", so the style run opens in the middle of
// the text and must be closed at its end.
TEST_F(SelectionTest, SelectionFormatsInVtAndHtmlToo) {
  Style bold;
  bold.set(style_flag::kBold, true);
  print("ab");
  setStyle(bold);
  print("cd");
  EXPECT_EQ(selected(ref(1, 0), ref(2, 0), false, TVT_FORMATTER_FORMAT_VT), "b\x1b[0m\x1b[1mc\x1b[0m");
  EXPECT_EQ(selected(ref(1, 0), ref(2, 0), false, TVT_FORMATTER_FORMAT_HTML),
            wrapped("b<div style=\"display: inline;font-weight: bold;\">c</div>"));
}

TEST_F(SelectionTest, NullNodeIsRefusedAtCreationAndLeaksNothing) {
  CountingAllocator alloc;
  print("ab");
  TvtSelection selection{sizeof(TvtSelection), ref(0, 0), ref(1, 0), false};
  selection.end.node = nullptr;
  TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_PLAIN);
  options.selection = &selection;
  // A non-null start value shows that the failed call itself sets the handle to null.
  TvtFormatter* formatter = reinterpret_cast<TvtFormatter*>(1);
  EXPECT_EQ(tvt_formatter_terminal_new(alloc.get(), &formatter, handle, options), TVT_INVALID_VALUE);
  EXPECT_EQ(formatter, nullptr);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
  // With the end valid again, only the null start can cause the second refusal.
  selection.end = ref(1, 0);
  selection.start.node = nullptr;
  EXPECT_EQ(tvt_formatter_terminal_new(alloc.get(), &formatter, handle, options), TVT_INVALID_VALUE);
  EXPECT_EQ(alloc.liveBlocks(), 0u);
}

TEST_F(SelectionTest, PositionsOutsideTheirPageAreRefused) {
  print("ab");
  TvtGridRef past_column = ref(1, 0);
  // Columns of this screen run from 0 to 9, so 10 is the first one outside.
  past_column.x = 10;
  EXPECT_EQ(selected(ref(0, 0), past_column), "<error -2>");
  TvtGridRef past_row = ref(1, 0);
  // Rows count from 0, so the row count is itself one past the last row.
  past_row.y = static_cast<uint16_t>(screen().pages().last()->page.size.rows);
  EXPECT_EQ(selected(past_row, ref(1, 0)), "<error -2>");
}

TEST_F(SelectionTest, PagesOfAnotherTerminalAreRefused) {
  TvtTerminal* other = nullptr;
  ASSERT_EQ(tvt_terminal_new(nullptr, &other, {10, 4, 0}), TVT_SUCCESS);
  PageNode* foreign = TerminalHandle::from(other)->terminal().screen().pages().first();
  // The other terminal stays alive during the call, so the node is a real page and is refused only
  // for not belonging to this screen.
  EXPECT_EQ(selected(ref(0, 0), TvtGridRef{sizeof(TvtGridRef), foreign, 1, 0}), "<error -2>");
  tvt_terminal_free(other);
}

// The formatter keeps two positions, not the pages: once the screen
// switches or the page is recycled for new rows, output is refused.
TEST_F(SelectionTest, SelectionOfAScreenNoLongerActiveIsRefused) {
  print("ab");
  TvtSelection selection{sizeof(TvtSelection), ref(0, 0), ref(1, 0), false};
  TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_PLAIN);
  options.selection = &selection;
  TvtFormatter* formatter = nullptr;
  ASSERT_EQ(tvt_formatter_terminal_new(nullptr, &formatter, handle, options), TVT_SUCCESS);
  size_t len = 0;
  uint8_t buf[16];
  EXPECT_EQ(tvt_formatter_format_buf(formatter, buf, sizeof buf, &len), TVT_SUCCESS);
  EXPECT_EQ(len, 2u);
  ASSERT_TRUE(term().switchScreen(mode::kAltScreen, true));
  EXPECT_EQ(tvt_formatter_format_buf(formatter, buf, sizeof buf, &len), TVT_INVALID_VALUE);
  // A null buffer of no capacity asks only for the length, and that too is refused.
  EXPECT_EQ(tvt_formatter_format_buf(formatter, nullptr, 0, &len), TVT_INVALID_VALUE);
  uint8_t* out = nullptr;
  EXPECT_EQ(tvt_formatter_format_alloc(formatter, nullptr, &out, &len), TVT_INVALID_VALUE);
  // The refusal does not stick: back on the first screen, the same formatter works again.
  ASSERT_TRUE(term().switchScreen(mode::kAltScreen, false));
  EXPECT_EQ(tvt_formatter_format_buf(formatter, buf, sizeof buf, &len), TVT_SUCCESS);
  tvt_formatter_free(formatter);
}

TEST_F(SelectionTest, SelectionOfARecycledPageIsRefused) {
  make(10, 4, 1);
  print("top");
  TvtSelection selection{sizeof(TvtSelection), ref(0, 0), ref(2, 0), false};
  TvtFormatterTerminalOptions options = optionsFor(TVT_FORMATTER_FORMAT_PLAIN);
  options.selection = &selection;
  TvtFormatter* formatter = nullptr;
  ASSERT_EQ(tvt_formatter_terminal_new(nullptr, &formatter, handle, options), TVT_SUCCESS);
  // A recycled page can keep its node address and get a new serial, so the loop ends when either
  // of the two changes.
  const uint64_t serial = static_cast<PageNode*>(selection.start.node)->serial;
  while (screen().pages().first() == selection.start.node && screen().pages().first()->serial == serial) {
    print("more\n");
  }
  size_t len = 0;
  EXPECT_EQ(tvt_formatter_format_buf(formatter, nullptr, 0, &len), TVT_INVALID_VALUE);
  tvt_formatter_free(formatter);
}

// Rows of a rectangle on two pages stay on lines of their own.
TEST_F(SelectionTest, RectangleAcrossAPageBoundaryKeepsItsLineBreak) {
  make(10, 4, 1'000'000);
  int n = 0;
  while (screen().pages().first() == screen().pages().last()) print("x" + std::to_string(n++) + "\n");
  print("x" + std::to_string(n));
  const uint16_t last_row = static_cast<uint16_t>(screen().pages().first()->page.size.rows - 1);
  const TvtGridRef upper{sizeof(TvtGridRef), screen().pages().first(), 1, last_row};
  const TvtGridRef lower{sizeof(TvtGridRef), screen().pages().last(), 2, 0};
  const std::string upper_text = std::to_string(last_row);
  const std::string lower_text = std::to_string(n);
  // Row r of the first page reads "x" and r, so the next page must start with last_row + 1.
  // Columns 1 and 2 skip the "x": if last_row were 214, both lines would read "21".
  ASSERT_EQ(n, last_row + 1);
  EXPECT_EQ(selected(upper, lower, true), upper_text.substr(0, 2) + "\n" + lower_text.substr(0, 2));
}

}  // namespace
}  // namespace tvt::testing
