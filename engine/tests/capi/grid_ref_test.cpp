// Grid references on a terminal fed with real sequences: resolving points,
// reading cells, rows, code points, hyperlinks and styles, and refusing
// references whose page is gone.
#include <vector>

#include "capi/capi_terminal_fixture.h"

namespace {

using GridRefTest = tvt::testing::CapiTerminalTest;

// The coordinate is zero-based: x is a column and y a row counted from the top of the space the
// tag names. With 7 rows of history, HISTORY row 6 is the last one and row 7 is already outside.
TvtPoint point(TvtPointTag tag, uint16_t x, uint32_t y) {
  TvtPoint p{};
  p.tag = tag;
  p.value.coordinate = {x, y};
  return p;
}

// Takes the packed cell word, not a reference, so callers go through cellWord first. A failed read
// is recorded by EXPECT_EQ and leaves cp at 0, which cannot match the letters the tests look for.
uint32_t codepointOf(uint64_t cell) {
  uint32_t cp = 0;
  EXPECT_EQ(tvt_cell_get(cell, TVT_CELL_DATA_CODEPOINT, &cp), TVT_SUCCESS);
  return cp;
}

TEST_F(GridRefTest, PointsOutsideTheirSpaceAreRefused) {
  writeLines(30);  // 7 rows of scrollback
  TvtGridRef out{};
  struct Case {
    TvtPoint at;
    TvtResult expected;
  };
  // The rows straddle the end of each space. Active and viewport rows run from 0 to 23, history
  // rows from 0 to 6, and screen rows from 0 to 30 because the screen space holds both parts: 7 +
  // 24 = 31 rows. Columns end at 79.
  const Case cases[] = {
      {point(TVT_POINT_TAG_ACTIVE, 79, 23), TVT_SUCCESS},   {point(TVT_POINT_TAG_ACTIVE, 80, 0), TVT_INVALID_VALUE},
      {point(TVT_POINT_TAG_ACTIVE, 0, 24), TVT_INVALID_VALUE}, {point(TVT_POINT_TAG_VIEWPORT, 0, 23), TVT_SUCCESS},
      {point(TVT_POINT_TAG_VIEWPORT, 0, 24), TVT_INVALID_VALUE}, {point(TVT_POINT_TAG_SCREEN, 0, 30), TVT_SUCCESS},
      {point(TVT_POINT_TAG_SCREEN, 0, 31), TVT_INVALID_VALUE}, {point(TVT_POINT_TAG_HISTORY, 0, 6), TVT_SUCCESS},
      {point(TVT_POINT_TAG_HISTORY, 0, 7), TVT_INVALID_VALUE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tvt_terminal_grid_ref(term_, c.at, &out), c.expected)
        << "tag " << c.at.tag << " at " << c.at.value.coordinate.x << "," << c.at.value.coordinate.y;
    // A null output must give the same result as a real one, so a host can test whether a point
    // resolves without keeping the reference.
    EXPECT_EQ(tvt_terminal_grid_ref(term_, c.at, nullptr), c.expected);
  }
  EXPECT_EQ(tvt_terminal_grid_ref(nullptr, point(TVT_POINT_TAG_ACTIVE, 0, 0), &out), TVT_INVALID_VALUE);
}

TEST_F(GridRefTest, ReferenceIsWrittenWhole) {
  // Cursor addresses in this sequence count from 1 and are given row first, so 3;5 puts the Q at x
  // 4, y 2.
  write("\x1b[3;5HQ");
  const TvtGridRef r = ref(TVT_POINT_TAG_ACTIVE, 4, 2);
  // Compared with a literal instead of sizeof, so that a change of the struct's size cannot slip
  // through by changing both sides at once.
  EXPECT_EQ(r.size, 24u);
  EXPECT_NE(r.node, nullptr);
  EXPECT_EQ(r.x, 4);
  EXPECT_EQ(codepointOf(cellWord(r)), 'Q');
}

TEST_F(GridRefTest, PointsOfAScrollbackCell) {
  writeLines(30);
  const TvtGridRef top = ref(TVT_POINT_TAG_SCREEN, 2, 0);
  EXPECT_EQ(codepointOf(cellWord(top)), 'n');  // "line 0"
  TvtPointCoordinate at{};
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &top, TVT_POINT_TAG_SCREEN, &at), TVT_SUCCESS);
  EXPECT_EQ(at.x, 2);
  EXPECT_EQ(at.y, 0u);
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &top, TVT_POINT_TAG_HISTORY, &at), TVT_SUCCESS);
  // The reference is still good, but its cell lies above the 24 rows on show. That is
  // TVT_NO_VALUE, kept apart from the TVT_INVALID_VALUE that a dead reference gives.
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &top, TVT_POINT_TAG_VIEWPORT, &at), TVT_NO_VALUE);
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &top, TVT_POINT_TAG_ACTIVE, &at), TVT_NO_VALUE);
  // Only the viewport moves, not the cells, so the same reference now resolves to viewport row 0
  // without being taken again.
  tvt_terminal_scroll_viewport(term_, {TVT_SCROLL_VIEWPORT_TOP, {}});
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &top, TVT_POINT_TAG_VIEWPORT, &at), TVT_SUCCESS);
  EXPECT_EQ(at.y, 0u);

  // The viewport is still scrolled to the top and covers screen rows 0 to 23. Active row 23 is
  // screen row 7 + 23 = 30, so it has a place in the active area but none in the viewport or the
  // history.
  const TvtGridRef active = ref(TVT_POINT_TAG_ACTIVE, 0, 23);
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &active, TVT_POINT_TAG_HISTORY, &at), TVT_NO_VALUE);
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &active, TVT_POINT_TAG_VIEWPORT, &at), TVT_NO_VALUE);
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &active, TVT_POINT_TAG_ACTIVE, &at), TVT_SUCCESS);
  EXPECT_EQ(at.y, 23u);
  EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &active, TVT_POINT_TAG_SCREEN, nullptr), TVT_SUCCESS);
}

TEST_F(GridRefTest, CombiningMarksJoinTheBaseCodePoint) {
  write("e\xcc\x81x");  // e, COMBINING ACUTE ACCENT, x
  const TvtGridRef accented = ref(TVT_POINT_TAG_ACTIVE, 0, 0);
  size_t len = 0;
  // A null buffer of capacity 0 is the way to ask for the length: the call reports
  // TVT_OUT_OF_SPACE and still stores the 2 code points it needs.
  EXPECT_EQ(tvt_grid_ref_graphemes(term_, &accented, nullptr, 0, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 2u);
  uint32_t one[1] = {};
  EXPECT_EQ(tvt_grid_ref_graphemes(term_, &accented, one, 1, &len), TVT_OUT_OF_SPACE);
  // Four slots are more than needed, so len, not the buffer's size, tells how many entries were
  // filled.
  std::vector<uint32_t> cps(4);
  ASSERT_EQ(tvt_grid_ref_graphemes(term_, &accented, cps.data(), cps.size(), &len), TVT_SUCCESS);
  ASSERT_EQ(len, 2u);
  EXPECT_EQ(cps[0], 'e');
  EXPECT_EQ(cps[1], 0x301u);

  // The x sits in column 1, which shows that the accent took no column of its own.
  const TvtGridRef plain = ref(TVT_POINT_TAG_ACTIVE, 1, 0);
  ASSERT_EQ(tvt_grid_ref_graphemes(term_, &plain, cps.data(), cps.size(), &len), TVT_SUCCESS);
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(cps[0], 'x');
  // Nothing was printed in column 5. A blank cell has zero code points, so even a buffer of
  // capacity 0 is large enough and the query succeeds.
  const TvtGridRef blank = ref(TVT_POINT_TAG_ACTIVE, 5, 0);
  EXPECT_EQ(tvt_grid_ref_graphemes(term_, &blank, nullptr, 0, &len), TVT_SUCCESS);
  EXPECT_EQ(len, 0u);

  // The flag belongs to the row: it is set because one cell in it holds more than one code point.
  // The row is reached through a reference to a cell in it.
  uint64_t row = 0;
  ASSERT_EQ(tvt_grid_ref_row(term_, &accented, &row), TVT_SUCCESS);
  bool grapheme = false;
  EXPECT_EQ(tvt_row_get(row, TVT_ROW_DATA_GRAPHEME, &grapheme), TVT_SUCCESS);
  EXPECT_TRUE(grapheme);
}

TEST_F(GridRefTest, HyperlinkTargets) {
  // The link covers only "ln" in columns 0 and 1. The second OSC 8, with no target, closes it, so
  // the space is column 2 and the 'p' in column 3 is unlinked.
  write("\x1b]8;;https://example.test/a\x1b\\ln\x1b]8;;\x1b\\ plain");
  const TvtGridRef linked = ref(TVT_POINT_TAG_ACTIVE, 1, 0);
  size_t len = 0;
  EXPECT_EQ(tvt_grid_ref_hyperlink_uri(term_, &linked, nullptr, 0, &len), TVT_OUT_OF_SPACE);
  EXPECT_EQ(len, 22u);
  // Sized to exactly the 22 bytes reported. The next call must succeed with that, so neither the
  // length nor the copy includes a terminating zero.
  std::string uri(len, '\0');
  ASSERT_EQ(tvt_grid_ref_hyperlink_uri(term_, &linked, reinterpret_cast<uint8_t*>(uri.data()), uri.size(), &len),
            TVT_SUCCESS);
  EXPECT_EQ(uri, "https://example.test/a");
  bool has_link = false;
  EXPECT_EQ(tvt_cell_get(cellWord(linked), TVT_CELL_DATA_HAS_HYPERLINK, &has_link), TVT_SUCCESS);
  EXPECT_TRUE(has_link);

  const TvtGridRef unlinked = ref(TVT_POINT_TAG_ACTIVE, 3, 0);
  // Starts from a value the call cannot be expected to leave, so the 0 checked below has to come
  // from the call itself.
  len = 99;
  EXPECT_EQ(tvt_grid_ref_hyperlink_uri(term_, &unlinked, nullptr, 0, &len), TVT_SUCCESS);
  EXPECT_EQ(len, 0u);
}

TEST_F(GridRefTest, CellStyles) {
  // In order: italic, underline style 3 as a colon subparameter, foreground RGB 1,2,3, and
  // underline colour from palette entry 9. The empty SGR before P drops them, so the two cells are
  // neighbours with different styles.
  write("\x1b[3;4:3;38;2;1;2;3;58;5;9mS\x1b[mP");
  TvtStyle style{};
  const TvtGridRef styled = ref(TVT_POINT_TAG_ACTIVE, 0, 0);
  ASSERT_EQ(tvt_grid_ref_style(term_, &styled, &style), TVT_SUCCESS);
  EXPECT_EQ(style.size, 72u);
  EXPECT_TRUE(style.italic);
  EXPECT_EQ(style.underline, 3);
  EXPECT_EQ(style.fg_color.tag, TVT_STYLE_COLOR_RGB);
  EXPECT_EQ(style.fg_color.value.rgb.g, 2);
  EXPECT_EQ(style.underline_color.tag, TVT_STYLE_COLOR_PALETTE);
  EXPECT_EQ(style.underline_color.value.palette, 9);
  const TvtGridRef plain = ref(TVT_POINT_TAG_ACTIVE, 1, 0);
  // The struct still holds the style of S. The default check below passes only if this call
  // overwrites the fields that S had set.
  ASSERT_EQ(tvt_grid_ref_style(term_, &plain, &style), TVT_SUCCESS);
  EXPECT_TRUE(tvt_style_is_default(&style));
  EXPECT_EQ(tvt_grid_ref_style(term_, &plain, nullptr), TVT_SUCCESS);
}

TEST_F(GridRefTest, WrappedRows) {
  // 85 characters on an 80-column row leave 80 on row 0 and 5 on row 1. Row 0 then carries the
  // wrap flag and row 1 the continuation flag.
  write(std::string(85, 'w'));
  uint64_t row = 0;
  bool wrap = false, continuation = false;
  const TvtGridRef first = ref(TVT_POINT_TAG_ACTIVE, 0, 0);
  ASSERT_EQ(tvt_grid_ref_row(term_, &first, &row), TVT_SUCCESS);
  EXPECT_EQ(tvt_row_get(row, TVT_ROW_DATA_WRAP, &wrap), TVT_SUCCESS);
  EXPECT_TRUE(wrap);
  const TvtGridRef second = ref(TVT_POINT_TAG_ACTIVE, 0, 1);
  ASSERT_EQ(tvt_grid_ref_row(term_, &second, &row), TVT_SUCCESS);
  EXPECT_EQ(tvt_row_get(row, TVT_ROW_DATA_WRAP_CONTINUATION, &continuation), TVT_SUCCESS);
  EXPECT_TRUE(continuation);
}

// A reference kept while the terminal changes must be refused, not read.
TEST_F(GridRefTest, StaleReferencesAreRefused) {
  struct Case {
    const char* change;
    // A plain function pointer, so the lambdas may not capture; they get the fixture as an
    // argument instead.
    void (*apply)(GridRefTest&);
  };
  const Case cases[] = {
      {"scrollback erased", [](GridRefTest& t) { t.write("\x1b[3J"); }},
      {"full reset", [](GridRefTest& t) { t.write("\x1b" "c"); }},
      {"host reset", [](GridRefTest& t) { tvt_terminal_reset(t.term_); }},
      {"alternate screen", [](GridRefTest& t) { t.write("\x1b[?1049h"); }},
  };
  for (const Case& c : cases) {
    // Enough history for several pages, so erasing it drops the first one.
    open(80, 24, 10'000'000);
    writeLines(3000);
    // The oldest row, so the reference points into the first page, the one that erasing the
    // history releases.
    const TvtGridRef kept = ref(TVT_POINT_TAG_SCREEN, 0, 0);
    // The alternate screen is the odd case: it does not erase the row, but a reference taken on
    // the primary screen must still be refused after the switch.
    c.apply(*this);
    uint64_t word = 0;
    size_t len = 0;
    TvtStyle style{};
    TvtPointCoordinate at{};
    EXPECT_EQ(tvt_grid_ref_cell(term_, &kept, &word), TVT_INVALID_VALUE) << c.change;
    EXPECT_EQ(tvt_grid_ref_row(term_, &kept, &word), TVT_INVALID_VALUE) << c.change;
    // With a valid reference this call would report a length, so TVT_INVALID_VALUE shows that the
    // reference is judged before the buffer.
    EXPECT_EQ(tvt_grid_ref_graphemes(term_, &kept, nullptr, 0, &len), TVT_INVALID_VALUE) << c.change;
    EXPECT_EQ(tvt_grid_ref_hyperlink_uri(term_, &kept, nullptr, 0, &len), TVT_INVALID_VALUE) << c.change;
    EXPECT_EQ(tvt_grid_ref_style(term_, &kept, &style), TVT_INVALID_VALUE) << c.change;
    EXPECT_EQ(tvt_terminal_point_from_grid_ref(term_, &kept, TVT_POINT_TAG_SCREEN, &at), TVT_INVALID_VALUE)
        << c.change;
  }
}

// Pruning hands the oldest page back as the newest one: a reference into it
// then names a live row of the new page. Either way nothing is read from
// released memory (this runs under the address sanitizer in the asan preset).
TEST_F(GridRefTest, ReferenceIntoPrunedScrollbackReadsOnlyLiveRows) {
  // The small scrollback limit is what makes the 20000 lines below push out the page that held the
  // first row.
  open(80, 24, 64 * 1024);
  writeLines(30);
  const TvtGridRef kept = ref(TVT_POINT_TAG_SCREEN, 0, 0);
  writeLines(20000);
  uint64_t word = 0;
  // The word is not compared with anything, since on success it describes whatever row now
  // occupies that place.
  const TvtResult result = tvt_grid_ref_cell(term_, &kept, &word);
  EXPECT_TRUE(result == TVT_SUCCESS || result == TVT_INVALID_VALUE) << result;
}

TEST_F(GridRefTest, ReferencesBeyondTheirPageAreRefused) {
  TvtGridRef r = ref(TVT_POINT_TAG_ACTIVE, 0, 0);
  uint64_t word = 0;
  // One past the last column, 79. The fields are then spoiled one after another, with x and y put
  // back to 0, so each refusal has a single cause.
  r.x = 80;
  EXPECT_EQ(tvt_grid_ref_cell(term_, &r, &word), TVT_INVALID_VALUE);
  r.x = 0;
  r.y = 60000;
  EXPECT_EQ(tvt_grid_ref_cell(term_, &r, &word), TVT_INVALID_VALUE);
  r.node = nullptr;
  r.y = 0;
  EXPECT_EQ(tvt_grid_ref_cell(term_, &r, &word), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_grid_ref_cell(term_, nullptr, &word), TVT_INVALID_VALUE);
  int local = 0;
  // Not null, yet not a page of this terminal either, so a null check alone would not be enough to
  // refuse it.
  r.node = &local;
  EXPECT_EQ(tvt_grid_ref_cell(term_, &r, &word), TVT_INVALID_VALUE);
}

}  // namespace
