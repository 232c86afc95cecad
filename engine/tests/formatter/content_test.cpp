// The content pass in its three forms: blank cells and rows, trimming,
// unwrapping, style runs, links and page boundaries.
#include <gtest/gtest.h>

#include "formatter/formatter_fixture.h"
#include "page/page_node.h"

namespace tvt::testing {
namespace {

// Adds short ways to build options and styles to the formatter fixture. Several tests depend on
// its screen being 10 columns wide.
class ContentTest : public FormatterTest {
 protected:
  TvtFormatterTerminalOptions with(TvtFormatterFormat emit, bool unwrap, bool trim) {
    TvtFormatterTerminalOptions o = optionsFor(emit);
    o.unwrap = unwrap;
    o.trim = trim;
    return o;
  }
  Style bold() {
    Style s;
    s.set(style_flag::kBold, true);
    return s;
  }
  Style fg(uint8_t index) {
    Style s;
    s.fg_color = StyleColor::index(index);
    return s;
  }
};

TEST_F(ContentTest, EmptyScreenIsEmptyInEveryForm) {
  EXPECT_EQ(plain(), "");
  EXPECT_EQ(vt(), "");
  EXPECT_EQ(html(), wrapped(""));
}

TEST_F(ContentTest, BlankRowsBetweenTextBecomeLineBreaksAndTrailingOnesVanish) {
  // Rows are separated by a bare newline in plain text and HTML but by CR LF in VT, where a
  // newline alone would not return to column 0.
  print("ab\n\ncd");
  EXPECT_EQ(plain(), "ab\n\ncd");
  EXPECT_EQ(vt(), "ab\r\n\r\ncd");
  EXPECT_EQ(html(), wrapped("ab\n\ncd"));
}

TEST_F(ContentTest, LeadingBlankRowsKeepTheirLineBreaks) {
  print("\n\nab");
  EXPECT_EQ(plain(), "\n\nab");
}

TEST_F(ContentTest, BlankCellsBeforeTextBecomeSpacesAndTrailingOnesVanish) {
  print("a");
  // Columns 1 to 4 are never written. They turn into four spaces only because the b comes after
  // them; blanks with nothing behind them are dropped.
  screen().cursorAbsolute(5, 0);
  print("b");
  EXPECT_EQ(plain(), "a    b");
  EXPECT_EQ(vt(), "a    b");
}

TEST_F(ContentTest, TrimDropsTrailingSpacesInPlainTextOnly) {
  // These spaces were printed, so they are text, unlike empty cells: without trim they are kept.
  // The VT form keeps them even with trim on.
  print("ab  \n   \ncd  ");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_PLAIN, false, false)), "ab  \n   \ncd  ");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_PLAIN, false, true)), "ab\n\ncd");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_VT, false, true)), "ab  \r\n   \r\ncd  ");
}

// A row of spaces under trim is as blank as an empty one: no line break
// after the last row with text.
TEST_F(ContentTest, TrimmedRowsOfSpacesAtTheEndWriteNothing) {
  print("ab\n   \n  ");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_PLAIN, false, true)), "ab");
}

TEST_F(ContentTest, BackgroundOnlyRowsAreBlankInEveryForm) {
  print("ab\n");
  Style bg;
  bg.bg_color = StyleColor::index(4);
  setStyle(bg);
  // Erasing with a coloured pen leaves cells that hold a background but no text. Such a row counts
  // as blank, so its colour is lost in every form.
  term().eraseLine(EraseLineMode::Complete, false);
  EXPECT_EQ(plain(), "ab");
  EXPECT_EQ(vt(), "ab");
  EXPECT_EQ(html(), wrapped("ab"));
}

TEST_F(ContentTest, BackgroundCellsBetweenTextAreSpacesInTheirColour) {
  print("a");
  Style bg;
  bg.bg_color = StyleColor::index(1);
  setStyle(bg);
  // Empties columns 1 and 2 in the pen's background. The pen is then reset and the cursor placed
  // at column 3, so that b is default text right after the coloured gap.
  term().eraseChars(2);
  setStyle(Style{});
  screen().cursorAbsolute(3, 0);
  print("b");
  EXPECT_EQ(plain(), "a  b");
  EXPECT_EQ(vt(), "a\x1b[0m\x1b[48;5;1m  \x1b[0mb");
  EXPECT_EQ(html(), wrapped("a<div style=\"display: inline;background-color: var(--vt-palette-1);\">  </div>b"));
}

TEST_F(ContentTest, SoftWrappedLineIsOneLineWhenUnwrapped) {
  // Fifteen characters wrap after the tenth. Unwrapping joins those two rows, while the real line
  // break before x always stays.
  print("0123456789abcde\nx");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_PLAIN, true, false)), "0123456789abcde\nx");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_PLAIN, false, false)), "0123456789\nabcde\nx");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_VT, true, false)), "0123456789abcde\r\nx");
}

TEST_F(ContentTest, BlanksAtTheEndOfAWrappedRowSurviveIntoItsContinuation) {
  print("abc");
  // The d fills the last column and the e wraps. Columns 3 to 8 were never written, yet they come
  // out as six spaces because the line goes on in the next row.
  screen().cursorAbsolute(9, 0);
  print("de");
  EXPECT_EQ(format(with(TVT_FORMATTER_FORMAT_PLAIN, true, false)), "abc      de");
}

// Without unwrap a soft-wrapped row ends its own line: blanks at its end
// are dropped there and never reach the start of the continuation's line.
TEST_F(ContentTest, BlanksAtTheEndOfAWrappedRowStayThereWhenNotUnwrapped) {
  struct Case {
    const char* name;
    bool erase;  // the end of the first row emptied instead of spaces
    TvtFormatterFormat emit;
    bool trim;
    std::string expected;
  };
  const Case cases[] = {
      {"trimmed spaces, plain", false, TVT_FORMATTER_FORMAT_PLAIN, true, "abc\nkl"},
      {"kept spaces, plain", false, TVT_FORMATTER_FORMAT_PLAIN, false, "abc       \nkl"},
      {"empty cells, plain", true, TVT_FORMATTER_FORMAT_PLAIN, false, "abc\nkl"},
      {"empty cells, VT", true, TVT_FORMATTER_FORMAT_VT, false, "abc\r\nkl"},
      {"empty cells, HTML", true, TVT_FORMATTER_FORMAT_HTML, false, wrapped("abc\nkl")},
  };
  for (const Case& c : cases) {
    // A fresh terminal for each case, since some of them empty cells.
    make(10, 4);
    const std::string bytes = "abc       kl";  // seven spaces fill the first row
    tvt_terminal_vt_write(handle, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const Pin top = screen().pages().getTopLeft(PointTag::Active);
    Row& row = top.node->page.getRow(top.y);
    // Erasing through the stream would end the wrap; the cells are emptied
    // in the page, as a program that left them unwritten would.
    if (c.erase) screen().clearCells(top.node->page, row, 3, 7);
    // Without the wrap flag the rows would be separate lines, and the case would test nothing
    // about soft wraps.
    ASSERT_TRUE(row.wrap()) << c.name;
    EXPECT_EQ(format(with(c.emit, false, c.trim)), c.expected) << c.name;
    // When unwrapped, the seven blanks sit inside a line, so they come out as spaces whether they
    // were printed or empty and whether trim is on or off.
    EXPECT_EQ(format(with(c.emit, true, c.trim)), c.emit == TVT_FORMATTER_FORMAT_HTML
                                                          ? wrapped("abc       kl")
                                                          : "abc       kl")
        << c.name << ", unwrapped";
  }
}

TEST_F(ContentTest, VtStyleRunsOpenOnChangeAndCloseBeforeDefault) {
  setStyle(bold());
  print("x");
  setStyle(Style{});
  print("y");
  // A run opens with a reset before its own attributes, so it does not depend on what was active
  // earlier. Going back to default needs just the reset.
  EXPECT_EQ(vt(), "\x1b[0m\x1b[1mx\x1b[0my");
  EXPECT_EQ(plain(), "xy");
}

TEST_F(ContentTest, VtStyleChangeBetweenStylesReopensWithoutClosing) {
  setStyle(bold());
  print("x");
  setStyle(fg(2));
  print("y");
  // A single reset between x and y both ends bold and opens the next run.
  EXPECT_EQ(vt(), "\x1b[0m\x1b[1mx\x1b[0m\x1b[38;5;2my\x1b[0m");
}

TEST_F(ContentTest, VtContentEndsWithResetWhenTheLastCellWasStyled) {
  setStyle(bold());
  print("ab");
  setStyle(Style{});
  print("\n\n");
  // The blank rows at the end are dropped, but the closing reset is still written, so bold does
  // not leak into whatever follows.
  EXPECT_EQ(vt(), "\x1b[0m\x1b[1mab\x1b[0m");
}

TEST_F(ContentTest, VtRunClosesBeforeLineBreaks) {
  setStyle(bold());
  print("a\nb");
  // The style is closed before the line break and opened again on the next row, even though both
  // rows look the same.
  EXPECT_EQ(vt(), "\x1b[0m\x1b[1ma\x1b[0m\r\n\x1b[0m\x1b[1mb\x1b[0m");
  EXPECT_EQ(html(), wrapped("<div style=\"display: inline;font-weight: bold;\">a</div>\n"
                            "<div style=\"display: inline;font-weight: bold;\">b</div>"));
}

TEST_F(ContentTest, DefaultScreenHasNoEscapeSequence) {
  print("plain text\nmore");
  EXPECT_EQ(vt().find('\x1b'), std::string::npos);
}

TEST_F(ContentTest, WideCharactersAndGraphemesAreWrittenOnce) {
  // The first character covers two cells and must not be written for both. The accent shares a
  // cell with its e. In HTML the two non-ASCII code points become decimal references: U+4E2D is
  // 20013 and U+0301 is 769.
  print("\u4e2d" "e\u0301!");
  EXPECT_EQ(plain(), "\u4e2d" "e\u0301!");
  EXPECT_EQ(html(), wrapped("&#20013;e&#769;!"));
}

TEST_F(ContentTest, HtmlEscapesCellText) {
  print("<\"x\">&'");
  EXPECT_EQ(html(), wrapped("&lt;&quot;x&quot;&gt;&amp;&#39;"));
}

TEST_F(ContentTest, HtmlNeighbouringCellsOfOneLinkShareOneElement) {
  startLink("http://a.example/");
  print("ab");
  startLink("http://b.example/");
  print("cd");
  screen().endHyperlink();
  print("e");
  EXPECT_EQ(html(), wrapped("<a href=\"http://a.example/\">ab</a><a href=\"http://b.example/\">cd</a>e"));
  // Plain text and VT leave links out and keep their text.
  EXPECT_EQ(plain(), "abcde");
  EXPECT_EQ(vt(), "abcde");
}

TEST_F(ContentTest, HtmlLinkStaysOpenAcrossLineBreaksWithoutStyle) {
  startLink("http://a.example/");
  print("ab\ncd");
  // With no style run to close at the end of the row, one element spans the break; compare the
  // styled link further down.
  EXPECT_EQ(html(), wrapped("<a href=\"http://a.example/\">ab\ncd</a>"));
}

// A style change inside a link closes the link first and reopens it inside
// the new run, so the elements nest.
TEST_F(ContentTest, HtmlStyleChangeInsideLinkKeepsElementsNested) {
  startLink("http://a.example/");
  print("a");
  setStyle(bold());
  print("b");
  setStyle(Style{});
  print("c");
  EXPECT_EQ(html(), wrapped("<a href=\"http://a.example/\">a</a>"
                            "<div style=\"display: inline;font-weight: bold;\"><a href=\"http://a.example/\">b</a></div>"
                            "<a href=\"http://a.example/\">c</a>"));
}

TEST_F(ContentTest, HtmlStyledLinkAcrossRowsClosesAndReopens) {
  setStyle(bold());
  startLink("http://a.example/");
  print("a\nb");
  const std::string run = "<div style=\"display: inline;font-weight: bold;\"><a href=\"http://a.example/\">";
  // The run ends at the line break, and the link inside it has to close first, so both are
  // reopened on the next row.
  EXPECT_EQ(html(), wrapped(run + "a</a></div>\n" + run + "b</a></div>"));
}

// Only the link is left out for the javascript and data schemes; the cell text stays. As neither
// produces an element, their cells run together as abcd.
TEST_F(ContentTest, HtmlLinksToOtherSchemesAreWrittenAsText) {
  startLink("javascript:alert(1)");
  print("ab");
  startLink("data:text/html,<script>");
  print("cd");
  startLink("mailto:x@example.org");
  print("e");
  EXPECT_EQ(html(), wrapped("abcd<a href=\"mailto:x@example.org\">e</a>"));
}

// Rows a page apart: the second page gets its own wrapper, and the line
// break pending at the boundary opens it.
class PageBoundaryTest : public ContentTest {
 protected:
  void SetUp() override {
    make(10, 4, 1'000'000);
    // Prints until a second page appears. The large scrollback given to make keeps the earlier
    // rows, so the list of rows matches the whole content.
    for (int i = 0; screen().pages().first() == screen().pages().last(); ++i) {
      print("r" + std::to_string(i) + "\n");
      rows.push_back("r" + std::to_string(i));
    }
    // Rows with an index below this are on the first page.
    first_page_rows = screen().pages().first()->page.size.rows;
  }

  std::vector<std::string> rows;
  uint16_t first_page_rows = 0;
};

TEST_F(PageBoundaryTest, HtmlWritesOneWrapperPerPage) {
  std::string first;
  std::string second;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string& part = i < first_page_rows ? first : second;
    // The break goes with the row after it, so the one at the page boundary lands at the start of
    // the second wrapper and not at the end of the first.
    if (i != 0) part += "\n";
    part += rows[i];
  }
  EXPECT_EQ(html(), wrapped(first) + wrapped(second));
}

TEST_F(PageBoundaryTest, PlainTextHasNoSeam) {
  std::string expected;
  // The last print left the cursor on an empty row, which adds no line break at the end.
  for (size_t i = 0; i < rows.size(); ++i) expected += (i ? "\n" : "") + rows[i];
  EXPECT_EQ(plain(), expected);
}

}  // namespace
}  // namespace tvt::testing
