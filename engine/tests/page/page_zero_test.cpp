// A page whose written memory is zeroed reads exactly like a fresh zeroed
// block, whatever its rows held and however they were reordered.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "page_fixture.h"

namespace tvt {
namespace {

// The side_data cases write at least three columns, so the style, grapheme and link land on cells
// that hold text.
struct ZeroCase {
  const char* name;
  uint16_t used_rows;  // 0: every row
  uint16_t used_cols;  // 0: every column
  uint16_t written;    // columns written per row, 0: all
  bool reordered;      // used rows point at cells of unused rows
  bool side_data;      // styles, graphemes, hyperlinks and strings
};

void PrintTo(const ZeroCase& c, std::ostream* os) { *os << c.name; }

class PageZeroTest : public ::testing::TestWithParam<ZeroCase> {};

// Side data goes into columns 0 (style), 1 (grapheme) and 2 (link).
void fillRow(Page& page, uint16_t y, uint16_t written, std::optional<uint16_t> link) {
  Row& row = page.getRow(y);
  row.setDirty(true);
  row.setWrap(true);
  const std::span<Cell> cells = page.getCells(row);
  // A written count of 0 selects the whole row; any other count must not exceed the row's width,
  // as first() requires. Letters repeat after 26 rows, so row 27 holds 'b' again.
  for (Cell& cell : written ? cells.first(written) : cells) cell.setCodepoint('a' + y % 26);
  if (!link) return;
  Cell& styled = page.getCells(row)[0];
  // The row number is the blue channel, so each filled row interns a style of its own instead of
  // sharing one.
  const uint16_t style = page.styles.add(page.memory, testing::rgbStyle(1, 2, static_cast<uint8_t>(y))).value();
  styled.setStyleId(style);
  row.setStyled(true);
  ASSERT_TRUE(page.appendGrapheme(row, page.getCells(row)[1], 0x301).has_value());
  // The cell's reference is counted before the link is attached; the reference from the original
  // add stays with the test until the fill loop is done.
  page.hyperlink_set.use(page.memory, *link);
  ASSERT_TRUE(page.setHyperlink(row, page.getCells(row)[2], *link).has_value());
}

bool allZero(const Page& page) {
  // The scan runs over all memory_len bytes, so a byte left in an unused row or in the side tables
  // counts too.
  return std::all_of(page.memory, page.memory + page.memory_len, [](uint8_t b) { return b == 0; });
}

TEST_P(PageZeroTest, LeavesNoWrittenByte) {
  const ZeroCase& c = GetParam();
  testing::PageBuffer buffer{kStandardCapacity};
  Page& page = buffer.page;
  if (c.used_rows) page.size.rows = c.used_rows;
  if (c.used_cols) page.size.cols = c.used_cols;
  // Side data stops at 30 rows: the 40-row case with side data fills rows 0 to 29 and leaves ten
  // empty.
  const uint16_t filled = c.side_data ? std::min<uint16_t>(page.size.rows, 30) : page.size.rows;
  // Swapping before the fill makes row 0 write into the cells of the capacity's last row, which
  // lies outside the 40 rows in use.
  if (c.reordered) std::swap(page.getRow(0), page.getRow(static_cast<uint16_t>(page.capacity.rows - 1)));
  std::optional<uint16_t> link;
  if (c.side_data) {
    link = page.hyperlink_set
               .add(page.memory, Hyperlink::withImplicitId(1, testing::pageString(page, "http://x")),
                    page.hyperlinkContext())
               .value();
  }
  for (uint16_t y = 0; y < filled; ++y) fillRow(page, y, c.written, link);
  // Only the cells hold the link.
  if (link) page.hyperlink_set.release(page.memory, *link);
  ASSERT_EQ(testing::verifyText(page), "ok");
  // Without this check the test would also pass if the fill had written nothing.
  ASSERT_FALSE(allZero(page));

  page.zeroWrittenMemory();

  EXPECT_TRUE(allZero(page));
}

INSTANTIATE_TEST_SUITE_P(Pages, PageZeroTest,
                         ::testing::Values(ZeroCase{"full", 0, 0, 0, false, false},
                                           ZeroCase{"some_rows", 40, 0, 0, false, false},
                                           ZeroCase{"narrower_than_capacity", 0, 80, 0, false, false},
                                           ZeroCase{"short_lines", 0, 0, 75, false, false},
                                           ZeroCase{"one_cell_lines", 0, 0, 1, false, false},
                                           ZeroCase{"reordered_rows", 40, 0, 0, true, false},
                                           ZeroCase{"side_data", 0, 0, 3, false, true},
                                           ZeroCase{"everything", 40, 80, 9, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tvt
