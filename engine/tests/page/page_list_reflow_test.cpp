/*
 * Checks how a PageList rewraps its text when its width changes with reflow on. A typical test
 * writes rows in a short notation (a trailing | marks a soft-wrapped row, W a wide character, >
 * the spacer left where a wide character did not fit), resizes through reflowTo, runs verifyText
 * and compares rows, pins, marks or side data. Later tests fill rows at page boundaries with
 * styles, graphemes and links. Growth can replace a page's node, so pins are looked up again by
 * screen row afterwards.
 */
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "page_list_fixture.h"
#include "page_list_text.h"
#include "support/log_capture.h"

namespace tvt {
namespace {

using testing::allRows;
using testing::logicalLines;
using testing::putRows;
using testing::screenPin;
using testing::verifyText;

// The row count is left unset, so just the width changes. A cursor, when given, is in active-area
// coordinates, which equal screen coordinates while there is no history.
Expected<void, PageListError> reflowTo(PageList& list, uint16_t cols, std::optional<ResizeCursor> cursor = {}) {
  return list.resize(ResizeOptions{cols, std::nullopt, cursor, true});
}

// Rows missing from before stay blank, whereas after must list blank rows too, because it is
// compared with the full output of allRows.
struct ReflowCase {
  const char* name;
  uint16_t cols_before;
  uint16_t rows;
  std::vector<std::string> before;
  uint16_t cols_after;
  std::vector<std::string> after;  // every row of the list
};

// Joining rows shortens the text, and the list is filled up to its screen height: ab|, cd|, e
// becomes abcde plus two blank rows. A wide character needs two cells, so abcWd at width 4 leaves
// a spacer in column 3 and puts Wd on the next row. At width 1 it cannot fit at all: its place is
// left blank, while the row before stays marked as wrapped.
TEST(PageListReflow, RewrapsLogicalLines) {
  // Blank rows between hard line ends are kept, but one that continues a wrapped row just ends
  // that line: ab|, blank, cd gives ab, cd.
  const ReflowCase cases[] = {
      {"soft-wrapped word joins", 2, 3, {"ab|", "cd|", "e"}, 5, {"abcde", "", ""}},
      {"joined line keeps rows below", 2, 4, {"ab|", "cd|", "e", "f"}, 6, {"abcde", "f", "", ""}},
      {"hard line ends stay", 3, 3, {"abc", "", "abc"}, 7, {"abc", "", "abc"}},
      {"narrowing splits", 6, 3, {"abcdef", "gh"}, 4, {"abcd|", "ef", "gh"}},
      {"wide character at the new edge", 6, 3, {"abcWd"}, 4, {"abc>|", "Wd", ""}},
      {"wide character at width 1", 3, 3, {"aW"}, 1, {"a|", "", ""}},
      {"spacer head dropped when widening", 4, 3, {"abc>|", "Wd"}, 8, {"abcWd", "", ""}},
      {"blank rows between lines kept", 4, 4, {"ab", "", "", "cd"}, 2, {"ab", "", "", "cd"}},
      {"narrow then every row refilled", 4, 2, {"abcd|", "efgh"}, 2, {"ab|", "cd|", "ef|", "gh"}},
      {"a blank continuation row ends its line", 2, 4, {"ab|", "", "cd"}, 4, {"ab", "cd", "", ""}},
  };
  for (const ReflowCase& c : cases) {
    PageList list{Allocator()};
    ASSERT_TRUE(list.init(c.cols_before, c.rows, 1 << 20).has_value());
    putRows(list, 0, c.before);
    ASSERT_TRUE(reflowTo(list, c.cols_after).has_value()) << c.name;
    EXPECT_EQ(verifyText(list), "ok") << c.name;
    EXPECT_EQ(list.cols(), c.cols_after) << c.name;
    EXPECT_EQ(allRows(list), c.after) << c.name;
  }
}

// The style sits in column 5, past the two letters, so it belongs to the blank tail that is not
// copied. The row's styled flag must then be clear too, since no cell backs it.
TEST(PageListReflow, TrailingStyledBlanksAreNotCopied) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(10, 2, 0).has_value());
  putRows(list, 0, {"ab"});
  Page& page = list.first()->page;
  const Expected<uint16_t, SetError> style = page.styles.add(page.memory, testing::paletteStyle(3));
  ASSERT_TRUE(style.has_value());
  page.getCell(0, 5).setStyleId(*style);
  page.getRow(0).setStyled(true);
  ASSERT_TRUE(reflowTo(list, 20).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.first()->page.getCell(0, 5).styleId(), 0);
  EXPECT_FALSE(list.first()->page.getRow(0).styled());
}

// A blank row has no text to carry its mark along, so the mark must be kept for the row itself.
// Row 2 shows that it does not spill onto the next blank row.
TEST(PageListReflow, APromptMarkOnABlankRowSurvives) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(10, 4, 0).has_value());
  putRows(list, 0, {"out", "", "", "next"});
  testing::rowAt(screenPin(list, 1)).setSemanticPrompt(SemanticPrompt::Prompt);
  ASSERT_TRUE(reflowTo(list, 5).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"out", "", "", "next"}));
  EXPECT_EQ(testing::rowAt(screenPin(list, 1)).semanticPrompt(), SemanticPrompt::Prompt);
  EXPECT_EQ(testing::rowAt(screenPin(list, 2)).semanticPrompt(), SemanticPrompt::None);
}

// Two marked rows become one, which holds a single mark. Prompt has to win over
// PromptContinuation, or the line would no longer count as the start of a prompt.
TEST(PageListReflow, AJoinedLineKeepsTheMarkOfItsFirstRow) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(4, 3, 0).has_value());
  putRows(list, 0, {"$ ab|", "cd"});
  testing::rowAt(screenPin(list, 0)).setSemanticPrompt(SemanticPrompt::Prompt);
  testing::rowAt(screenPin(list, 1)).setSemanticPrompt(SemanticPrompt::PromptContinuation);
  ASSERT_TRUE(reflowTo(list, 10).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"$ abcd", "", ""}));
  EXPECT_EQ(testing::rowAt(screenPin(list, 0)).semanticPrompt(), SemanticPrompt::Prompt);
}

// The h is cell 1 of the second row, so cell 6 + 1 = 7 of the joined line. At width 4 that is row
// 7 / 4 = 1, column 7 % 4 = 3.
TEST(PageListReflow, TrackedPinsFollowTheirCells) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(6, 3, 0).has_value());
  putRows(list, 0, {"abcdef|", "ghij"});
  const Expected<TrackedPin*, PageListError> on_h = list.trackPin(screenPin(list, 1, 1));
  ASSERT_TRUE(on_h.has_value());
  ASSERT_TRUE(reflowTo(list, 4).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(allRows(list), (std::vector<std::string>{"abcd|", "efgh|", "ij"}));
  EXPECT_EQ(list.pointFromPin(PointTag::Screen, (*on_h)->pin()), (Point{PointTag::Screen, 3, 1}));
}

// A cursor past the content of its row keeps its column, clamped to the new
// width, on the row of its own line; where the line above ended does not
// matter.
TEST(PageListReflow, ACursorPastTheContentKeepsItsColumnOnItsOwnRow) {
  struct Case {
    const char* name;
    uint16_t cols_before;
    std::vector<std::string> before;
    Point cursor;  // screen
    uint16_t cols_after;
    Point expected;  // screen
  };
  // The first case joins 40 + 35 = 75 cells into one row of 80, so the blank row moves from 2 to 1
  // and column 10 stays. Column 30 at width 20 is clamped to 19. In the last case abcdefgh splits
  // into two rows of 4, so ab lands on row 2 and column 5 is clamped to 3.
  const Case cases[] = {
      {"blank row after a long line, widening", 40, {std::string(40, 'x') + "|", std::string(35, 'y'), ""},
       Point{PointTag::Screen, 10, 2}, 80, Point{PointTag::Screen, 10, 1}},
      {"after the prompt, narrowing", 20, {"abcdefghijklmnopq", "$"}, Point{PointTag::Screen, 2, 1}, 18,
       Point{PointTag::Screen, 2, 1}},
      {"past the new width", 40, {"abcdefghijklmnopq", ""}, Point{PointTag::Screen, 30, 1}, 20,
       Point{PointTag::Screen, 19, 1}},
      {"continuation after a row that filled its last column", 8, {"abcdefgh|", "ab"},
       Point{PointTag::Screen, 5, 1}, 4, Point{PointTag::Screen, 3, 2}},
  };
  for (const Case& c : cases) {
    PageList list{Allocator()};
    ASSERT_TRUE(list.init(c.cols_before, 4, 0).has_value());
    putRows(list, 0, c.before);
    // The pin is what the test reads back, while the ResizeCursor below tells the resize where the
    // cursor is; both must name the same cell.
    const Expected<TrackedPin*, PageListError> cursor =
        list.trackPin(screenPin(list, c.cursor.y, c.cursor.x));
    ASSERT_TRUE(cursor.has_value());
    ASSERT_TRUE(reflowTo(list, c.cols_after, ResizeCursor{c.cursor.x, static_cast<uint16_t>(c.cursor.y)})
                    .has_value())
        << c.name;
    EXPECT_EQ(verifyText(list), "ok") << c.name;
    EXPECT_EQ(list.pointFromPin(PointTag::Screen, (*cursor)->pin()), c.expected) << c.name;
  }
}

// All 15 rows are blank, 5 of them history, and the cursor is on active row 4, screen row 9.
// Dropping the blank rows below it would pull history in above and push the cursor down the
// screen.
TEST(PageListReflow, WideningKeepsTheBlankRowsBelowAMidScreenCursor) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(10, 10, 1 << 20).has_value());
  testing::growBy(list, 5);  // some history above
  const Expected<TrackedPin*, PageListError> cursor = list.trackPin(screenPin(list, 5 + 4, 0));
  ASSERT_TRUE(cursor.has_value());
  ASSERT_TRUE(reflowTo(list, 20, ResizeCursor{0, 4}).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  const std::optional<Point> at = list.pointFromPin(PointTag::Active, (*cursor)->pin());
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(at->y, 4u);
}

// Column 8 is past the new width but holds a letter, so the pin follows its cell instead of being
// clamped: 8 = 5 + 3 puts i on row 1, column 3.
TEST(PageListReflow, NarrowingWithTheCursorPastTheNewWidthStillMovesItsPin) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(10, 3, 0).has_value());
  putRows(list, 0, {"abcdefghij"});
  const Expected<TrackedPin*, PageListError> cursor = list.trackPin(screenPin(list, 0, 8));
  ASSERT_TRUE(cursor.has_value());
  ASSERT_TRUE(reflowTo(list, 5, ResizeCursor{8, 0}).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.pointFromPin(PointTag::Screen, (*cursor)->pin()), (Point{PointTag::Screen, 3, 1}));
}

// Two of the five rows are history, and scrolling up by one pins the viewport to row 1. At width
// 12 the three wrapped rows become one and three rows remain, all active, so the pin no longer
// points into history.
TEST(PageListReflow, APinnedViewportInsideTheActiveAreaBecomesActive) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(4, 3, 1 << 20).has_value());
  testing::growBy(list, 2);
  putRows(list, 0, {"abcd|", "efgh|", "ij"});
  list.scroll(Scroll::deltaRow(-1));
  ASSERT_EQ(list.viewport(), ViewportTag::Pin);
  ASSERT_TRUE(reflowTo(list, 12).has_value());
  EXPECT_EQ(verifyText(list), "ok");
  EXPECT_EQ(list.viewport(), ViewportTag::Active);
}

TEST(PageListReflow, AnyWidthKeepsTheTextOfEveryLogicalLine) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(30, 8, 1 << 24).has_value());
  testing::growTo(list, 400);
  uint32_t seed = 12345;
  // A linear congruential step on a fixed seed, so every run gets the same rows. Unsigned overflow
  // wraps, and the upper bits are used because the low ones repeat quickly. The result is 0 to n -
  // 1; n must not be zero.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (uint32_t y = 0; y < 400; ++y) {
    std::string row;
    const uint32_t len = next(31);
    while (row.size() + 1 < len) row += next(6) == 0 ? std::string("W") + ' ' : std::string(1, 'a' + next(26));
    // About a third of the rows become full-width wrapped rows, which makes logical lines of
    // several rows. The last row is left out, because a wrapped row needs one after it to continue
    // into.
    if (next(3) == 0 && y + 1 < 400) row = std::string(30, 'r') + "|";
    testing::putRow(list, y, row.substr(0, row.back() == '|' ? row.size() : std::min<size_t>(row.size(), 30)));
  }
  ASSERT_EQ(verifyText(list), "ok");
  const std::vector<std::string> lines = logicalLines(list);
  // The widths are applied in turn to the same list, so each reflow starts from the layout the
  // previous one left. The smallest is 2, the least that holds a wide character; width 1 would
  // lose text.
  for (uint16_t cols : {7, 13, 2, 50, 29, 30, 120, 3}) {
    ASSERT_TRUE(reflowTo(list, cols).has_value()) << cols;
    ASSERT_EQ(verifyText(list), "ok") << cols;
    const std::vector<std::string> now = logicalLines(list);
    // Running to the longer size reports missing and surplus lines alike. It stops at the first
    // difference, because one lost line would shift all that follow.
    for (size_t i = 0; i < std::max(now.size(), lines.size()); ++i) {
      if (i >= now.size() || i >= lines.size() || now[i] != lines[i]) {
        ADD_FAILURE() << cols << " line " << i << " of " << lines.size() << "/" << now.size() << ": '"
                      << (i < lines.size() ? lines[i] : "-") << "' became '" << (i < now.size() ? now[i] : "-") << "'";
        break;
      }
    }
  }
}

// Side data: each of a row's cells gets its own style, and with links every
// fifth a hyperlink and a grapheme. A page that runs short is enlarged.
void decorate(PageList& list, uint32_t y, bool links = true) {
  Pin pin = screenPin(list, y);
  for (uint16_t x = 0; x < list.cols(); ++x) {
    // Each attempt skips what an earlier one has already set on the cell, so a retry after growth
    // adds no second style or combining mark. The references are taken anew because growth can
    // replace the node.
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 20);
      Page& page = pin.node->page;
      Row& row = page.getRow(pin.y);
      Cell& cell = page.getCell(pin.y, x);
      bool ok = true;
      if (cell.styleId() == 0) {
        const Expected<uint16_t, SetError> style =
            page.styles.add(page.memory, testing::rgbStyle(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7));
        if (style) {
          cell.setStyleId(*style);
          row.setStyled(true);
        }
        ok = style.has_value();
      }
      if (ok && links && x % 5 == 0 && !cell.hasGrapheme()) ok = page.appendGrapheme(row, cell, 0x301).has_value();
      if (ok && links && x % 5 == 0 && !cell.hyperlink()) {
        const std::string uri = "https://example.org/" + std::to_string(y);
        const std::optional<PageString> stored = storeString(
            page.memory, page.string_alloc, {reinterpret_cast<const uint8_t*>(uri.data()), uri.size()});
        ok = stored.has_value();
        if (ok) {
          const Hyperlink link = Hyperlink::withImplicitId(y, *stored);
          const auto id = page.hyperlink_set.add(page.memory, link, page.hyperlinkContext());
          // A link that was not added does not own its strings, so they are freed before a retry
          // stores them again. Once added, a link that cannot be set on the cell is undone by
          // releasing its id.
          if (!id) link.freeStrings(page);
          ok = id && page.setHyperlink(row, cell, *id).has_value();
          if (id && !ok) page.hyperlink_set.release(page.memory, *id);
        }
      }
      if (ok) break;
      // Which budget ran short is not recorded, so all of them are enlarged. Each call returns the
      // node to go on with, and the next call must use that one.
      const Expected<PageNode*, PageListError> grown = list.increaseCapacity(pin.node, std::nullopt);
      ASSERT_TRUE(grown.has_value());
      PageNode* node = *grown;
      for (CapacityField field : {CapacityField::Styles, CapacityField::GraphemeBytes, CapacityField::HyperlinkBytes,
                                  CapacityField::StringBytes}) {
        const Expected<PageNode*, PageListError> more = list.increaseCapacity(node, field);
        ASSERT_TRUE(more.has_value());
        node = *more;
      }
      pin = screenPin(list, y);
    }
  }
}

// Each group of three rows is a wrapped row of 200 cells, a c that continues it and a blank row.
// At width 77 the 201 cells take rows of 77, 77 and 47 cells.
TEST(PageListReflow, CarriesGraphemesHyperlinksAndStylesAcrossPages) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(200, 4, 1 << 30).has_value());
  testing::growTo(list, 300);
  for (uint32_t y = 0; y < 300; y += 3) {
    testing::putRow(list, y, std::string(199, 'a') + "b|");
    testing::putRow(list, y + 1, "c");
    decorate(list, y);
  }
  ASSERT_EQ(verifyText(list), "ok");
  const std::vector<std::string> lines = logicalLines(list);
  ASSERT_TRUE(reflowTo(list, 77).has_value());
  ASSERT_EQ(verifyText(list), "ok");
  EXPECT_EQ(logicalLines(list), lines);
  // The first row of every line, now at width 77: cell 5 keeps its style,
  // combining mark and link.
  Pin row = screenPin(list, 0);
  Page& page = row.node->page;
  // Column 5 is a multiple of 5, so decorate gave it a combining mark and a link as well as a
  // style.
  const Cell& cell = page.getCell(row.y, 5);
  ASSERT_NE(cell.styleId(), 0);
  EXPECT_EQ(page.styles.get(page.memory, cell.styleId()), testing::rgbStyle(5, 0, 7));
  ASSERT_TRUE(page.lookupGrapheme(cell).has_value());
  EXPECT_EQ((*page.lookupGrapheme(cell))[0], 0x301u);
  const std::optional<uint16_t> link = page.lookupHyperlink(cell);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(testing::textOf(page, page.hyperlink_set.get(page.memory, *link).uri), "https://example.org/0");
  ASSERT_TRUE(reflowTo(list, 200).has_value());
  ASSERT_EQ(verifyText(list), "ok");
  EXPECT_EQ(logicalLines(list), lines);
}

TEST(PageListReflow, ALineWithMoreStylesThanAPageHoldsGrowsTheStyleSet) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(100, 3, 1 << 30).has_value());
  // The number of rows a standard page holds at this width, which makes row first_rows - 1 the
  // last of the first page and first_rows the first of the second.
  const uint32_t first_rows = kStandardCapacity.adjust(100)->rows;
  testing::growTo(list, first_rows + 3);
  // 100 styles on each side of a page boundary: 200 in the joined line.
  putRows(list, first_rows - 1, {std::string(100, 'a') + "|", std::string(100, 'b')});
  decorate(list, first_rows - 1, false);
  decorate(list, first_rows, false);
  ASSERT_EQ(verifyText(list), "ok");
  // The source page has not grown, so a larger style capacity after the resize comes from the
  // reflow.
  ASSERT_EQ(list.first()->page.capacity.styles, kStandardCapacity.styles);
  testing::LogCapture logs;
  ASSERT_TRUE(reflowTo(list, 200).has_value());
  ASSERT_EQ(verifyText(list), "ok");
  const Pin joined = screenPin(list, first_rows - 1);
  Page& page = joined.node->page;
  EXPECT_GT(page.capacity.styles, kStandardCapacity.styles);
  for (uint16_t x = 0; x < 200; ++x) EXPECT_NE(page.getCell(joined.y, x).styleId(), 0) << x;
  EXPECT_NE(logs.joined().find("adjusting page capacity="), std::string::npos);
}

// Gives every cell of row y a hyperlink of its own, enlarging the page as
// needed.
void linkEveryCell(PageList& list, uint32_t y) {
  Pin pin = screenPin(list, y);
  for (uint16_t x = 0; x < list.cols(); ++x) {
    const std::string uri = "u" + std::to_string(y) + "-" + std::to_string(x);
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 20);
      Page& page = pin.node->page;
      const std::optional<PageString> stored = storeString(
          page.memory, page.string_alloc, {reinterpret_cast<const uint8_t*>(uri.data()), uri.size()});
      // The budget to enlarge depends on how far the attempt got: string space until the URI is
      // stored, hyperlink space from then on.
      std::optional<CapacityField> grow = CapacityField::StringBytes;
      if (stored) {
        const Hyperlink link = Hyperlink::withImplicitId(x, *stored);
        const auto id = page.hyperlink_set.add(page.memory, link, page.hyperlinkContext());
        grow = CapacityField::HyperlinkBytes;
        // A failed attempt gives back what it took, the strings if the link was not added or the
        // id if it could not be set, and the next one stores the URI afresh.
        if (!id) link.freeStrings(page);
        if (id && page.setHyperlink(page.getRow(pin.y), page.getCell(pin.y, x), *id)) break;
        if (id) page.hyperlink_set.release(page.memory, *id);
      }
      const Expected<PageNode*, PageListError> grown = list.increaseCapacity(pin.node, grow);
      ASSERT_TRUE(grown.has_value()) << x;
      pin = screenPin(list, y);
    }
  }
}

size_t linkedCells(const PageList& list, uint32_t y) {
  const Pin pin = screenPin(list, y);
  const Page& page = pin.node->page;
  size_t n = 0;
  for (const Cell& cell : page.getCells(page.getRow(pin.y))) n += cell.hyperlink() ? 1 : 0;
  return n;
}

// A page's hyperlink budget tops out near 1,365 links; rows that bring more
// into one destination page move on to a fresh page instead.
TEST(PageListReflow, RowsThatOverfillAPageMoveToANewOneWithoutLoss) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(200, 3, 1 << 30).has_value());
  const uint32_t first_rows = kStandardCapacity.adjust(200)->rows;
  testing::growTo(list, first_rows + 8);
  // Six of these rows lie on each side of the page boundary, so each source page holds 6 * 200 =
  // 1,200 links, within its budget. At width 199 every row splits into 199 + 1 cells, which
  // changes how the rows fall into pages.
  for (uint32_t y = first_rows - 6; y < first_rows + 6; ++y) {
    testing::putRow(list, y, std::string(200, 'x'));
    linkEveryCell(list, y);
  }
  ASSERT_EQ(verifyText(list), "ok");
  testing::LogCapture logs;
  ASSERT_TRUE(reflowTo(list, 199).has_value());
  ASSERT_EQ(verifyText(list), "ok");
  for (uint32_t line = 0; line < 12; ++line) {
    const uint32_t y = first_rows - 6 + 2 * line;
    EXPECT_EQ(linkedCells(list, y) + linkedCells(list, y + 1), 200u) << line;
  }
  EXPECT_EQ(logs.joined().find("discarding cell managed memory"), std::string::npos);
}

// The joined line has more links than even an empty page can take, so moving it to a fresh page
// does not help. Its text must arrive whole while part of the links is given up, and the log has
// to say so.
TEST(PageListReflow, AFirstRowThatCannotHoldItsLinksKeepsItsText) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(1000, 3, 1 << 30).has_value());
  const uint32_t first_rows = kStandardCapacity.adjust(1000)->rows;
  testing::growTo(list, first_rows + 3);
  // One line of 2,000 linked cells, half in each of two pages.
  testing::putRow(list, first_rows - 1, std::string(1000, 'x') + "|");
  testing::putRow(list, first_rows, std::string(1000, 'y'));
  linkEveryCell(list, first_rows - 1);
  linkEveryCell(list, first_rows);
  ASSERT_EQ(verifyText(list), "ok");
  testing::LogCapture logs;
  ASSERT_TRUE(reflowTo(list, 2000).has_value());
  ASSERT_EQ(verifyText(list), "ok");
  const Pin row = screenPin(list, first_rows - 1);
  EXPECT_EQ(row.y, 0) << "the line ends up alone at the top of a page";
  EXPECT_EQ(testing::cellText(row.node->page, row.node->page.getRow(row.y)),
            std::string(1000, 'x') + std::string(1000, 'y'));
  const size_t linked = linkedCells(list, first_rows - 1);
  EXPECT_GT(linked, 1000u);
  EXPECT_LT(linked, 2000u);
  EXPECT_NE(logs.joined().find("reflowRow OutOfSpace on first row, discarding cell managed memory"),
            std::string::npos);
}

}  // namespace
}  // namespace tvt
