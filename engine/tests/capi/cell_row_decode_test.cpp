// The cell and row word decoders over words read from a real screen.
#include "capi/capi_terminal_fixture.h"

namespace {

using CellRowDecodeTest = tvt::testing::CapiTerminalTest;

// T must match the key's output type: in these tests uint32_t for the code point, int32_t for the
// tag, width and semantic kind, uint16_t for the style id and bool for flags.
template <typename T>
T cellField(uint64_t cell, TvtCellData key) {
  T value{};
  EXPECT_EQ(tvt_cell_get(cell, key, &value), TVT_SUCCESS) << "key " << key;
  return value;
}

TEST_F(CellRowDecodeTest, TextCell) {
  // SGR 1 makes the A bold and the reset comes after it, so cell 0 keeps a style of its own while
  // cell 1 is never written and serves as the blank.
  write("\x1b[1mA\x1b[m");
  const uint64_t cell = cellWord(ref(TVT_POINT_TAG_ACTIVE, 0, 0));
  EXPECT_EQ(cellField<uint32_t>(cell, TVT_CELL_DATA_CODEPOINT), 'A');
  EXPECT_EQ(cellField<int32_t>(cell, TVT_CELL_DATA_CONTENT_TAG), 0);
  EXPECT_EQ(cellField<int32_t>(cell, TVT_CELL_DATA_WIDE), 0);
  EXPECT_TRUE(cellField<bool>(cell, TVT_CELL_DATA_HAS_TEXT));
  EXPECT_TRUE(cellField<bool>(cell, TVT_CELL_DATA_HAS_STYLING));
  EXPECT_NE(cellField<uint16_t>(cell, TVT_CELL_DATA_STYLE_ID), 0);
  EXPECT_FALSE(cellField<bool>(cell, TVT_CELL_DATA_HAS_HYPERLINK));
  EXPECT_FALSE(cellField<bool>(cell, TVT_CELL_DATA_PROTECTED));
  const uint64_t blank = cellWord(ref(TVT_POINT_TAG_ACTIVE, 1, 0));
  EXPECT_FALSE(cellField<bool>(blank, TVT_CELL_DATA_HAS_TEXT));
  EXPECT_FALSE(cellField<bool>(blank, TVT_CELL_DATA_HAS_STYLING));
}

TEST_F(CellRowDecodeTest, WideCellAndItsTail) {
  write("\xe4\xb8\xad");  // U+4E2D, two columns
  const uint64_t head = cellWord(ref(TVT_POINT_TAG_ACTIVE, 0, 0));
  // The character covers columns 0 and 1. The first cell holds the code point and reads as width
  // kind 1, the second is its tail and reads as 2.
  const uint64_t tail = cellWord(ref(TVT_POINT_TAG_ACTIVE, 1, 0));
  EXPECT_EQ(cellField<int32_t>(head, TVT_CELL_DATA_WIDE), 1);
  EXPECT_EQ(cellField<uint32_t>(head, TVT_CELL_DATA_CODEPOINT), 0x4E2Du);
  EXPECT_EQ(cellField<int32_t>(tail, TVT_CELL_DATA_WIDE), 2);
}

TEST_F(CellRowDecodeTest, BackgroundOnlyCellsHaveNoCodePoint) {
  // Erasing to the end of the line fills the cells with the current background: row 0 gets the
  // direct color 17, 34, 51 and row 1 palette entry 5, from SGR 45 (45 - 40).
  write("\x1b[48;2;17;34;51m\x1b[K\r\n\x1b[45m\x1b[K");
  const uint64_t rgb = cellWord(ref(TVT_POINT_TAG_ACTIVE, 3, 0));
  // Tag 3 marks a direct color and tag 2, below, a palette index. Either way the code point must
  // read as 0, not as color bits.
  EXPECT_EQ(cellField<int32_t>(rgb, TVT_CELL_DATA_CONTENT_TAG), 3);
  EXPECT_EQ(cellField<uint32_t>(rgb, TVT_CELL_DATA_CODEPOINT), 0u);
  EXPECT_FALSE(cellField<bool>(rgb, TVT_CELL_DATA_HAS_TEXT));
  const TvtColorRgb color = cellField<TvtColorRgb>(rgb, TVT_CELL_DATA_COLOR_RGB);
  EXPECT_EQ(color.r, 17);
  EXPECT_EQ(color.g, 34);
  EXPECT_EQ(color.b, 51);
  const uint64_t palette = cellWord(ref(TVT_POINT_TAG_ACTIVE, 3, 1));
  EXPECT_EQ(cellField<int32_t>(palette, TVT_CELL_DATA_CONTENT_TAG), 2);
  EXPECT_EQ(cellField<uint32_t>(palette, TVT_CELL_DATA_CODEPOINT), 0u);
  EXPECT_EQ(cellField<uint8_t>(palette, TVT_CELL_DATA_COLOR_PALETTE), 5);
}

TEST_F(CellRowDecodeTest, ProtectedAndPromptCells) {
  // DECSCA 1 protects the P and DECSCA 0 ends the protection. OSC 133;A then starts a prompt, and
  // as the cursor is already past column 0 it moves to a fresh row, so the $ is read from row 1.
  write("\x1b[1\"qP\x1b[0\"q\x1b]133;A\x07$");
  EXPECT_TRUE(cellField<bool>(cellWord(ref(TVT_POINT_TAG_ACTIVE, 0, 0)), TVT_CELL_DATA_PROTECTED));
  const TvtGridRef prompt = ref(TVT_POINT_TAG_ACTIVE, 0, 1);
  // The prompt is recorded twice: as kind 2 in the cell and as mark 1 in its row.
  EXPECT_EQ(cellField<int32_t>(cellWord(prompt), TVT_CELL_DATA_SEMANTIC_CONTENT), 2);
  uint64_t row = 0;
  ASSERT_EQ(tvt_grid_ref_row(term_, &prompt, &row), TVT_SUCCESS);
  int32_t mark = 0;
  ASSERT_EQ(tvt_row_get(row, TVT_ROW_DATA_SEMANTIC_PROMPT, &mark), TVT_SUCCESS);
  EXPECT_EQ(mark, 1);
}

TEST(RowDecodeTest, EveryFlagBit) {
  struct Case {
    TvtRowData key;
    unsigned bit;
  };
  // Bits 37 and 38 are absent from the table because they hold the prompt mark, a number rather
  // than a flag, which is checked after the loop.
  for (const Case c : {Case{TVT_ROW_DATA_WRAP, 32}, Case{TVT_ROW_DATA_WRAP_CONTINUATION, 33},
                       Case{TVT_ROW_DATA_GRAPHEME, 34}, Case{TVT_ROW_DATA_STYLED, 35}, Case{TVT_ROW_DATA_HYPERLINK, 36},
                       Case{TVT_ROW_DATA_KITTY_VIRTUAL_PLACEHOLDER, 39}, Case{TVT_ROW_DATA_DIRTY, 40}}) {
    bool on = false;
    ASSERT_EQ(tvt_row_get(uint64_t{1} << c.bit, c.key, &on), TVT_SUCCESS);
    EXPECT_TRUE(on) << "key " << c.key;
    // The inverted word has all other bits set, so a decoder that looks at a neighbouring bit or
    // at more than one fails here.
    ASSERT_EQ(tvt_row_get(~(uint64_t{1} << c.bit), c.key, &on), TVT_SUCCESS);
    EXPECT_FALSE(on) << "key " << c.key;
  }
  int32_t mark = 0;
  // 2 << 37 sets bit 38 alone, which must come back as the value 2 once the field is shifted down.
  ASSERT_EQ(tvt_row_get(uint64_t{2} << 37, TVT_ROW_DATA_SEMANTIC_PROMPT, &mark), TVT_SUCCESS);
  EXPECT_EQ(mark, 2);
}

TEST(CellRowDecodeKeysTest, UnknownKeysAndNullOuts) {
  uint32_t out = 0;
  EXPECT_EQ(tvt_cell_get(0, TVT_CELL_DATA_INVALID, &out), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_cell_get(0, static_cast<TvtCellData>(12), &out), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_cell_get(0, TVT_CELL_DATA_CODEPOINT, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_row_get(0, TVT_ROW_DATA_INVALID, &out), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_row_get(0, static_cast<TvtRowData>(9), &out), TVT_INVALID_VALUE);

  uint32_t cp = 0;
  int32_t wide = 9;
  // The middle key is unknown, so the batch stops at index 1: the code point before it has been
  // written, while wide after it keeps its 9.
  const TvtCellData cell_keys[] = {TVT_CELL_DATA_CODEPOINT, static_cast<TvtCellData>(13), TVT_CELL_DATA_WIDE};
  void* cell_outs[] = {&cp, &out, &wide};
  size_t index = 9;
  // The code point starts at bit 2 of the cell word, so 'z' (0x7A) is passed as 0x1E8.
  EXPECT_EQ(tvt_cell_get_multi(uint64_t{'z'} << 2, 3, cell_keys, cell_outs, &index), TVT_INVALID_VALUE);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(cp, uint32_t{'z'});
  EXPECT_EQ(wide, 9);

  bool wrap = false, dirty = false;
  const TvtRowData row_keys[] = {TVT_ROW_DATA_WRAP, TVT_ROW_DATA_DIRTY};
  void* row_outs[] = {&wrap, &dirty};
  // Only bit 40, the dirty flag, is set, so wrap at bit 32 reads false. On success the index
  // equals the count, 2.
  EXPECT_EQ(tvt_row_get_multi(uint64_t{1} << 40, 2, row_keys, row_outs, &index), TVT_SUCCESS);
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(wrap);
  EXPECT_TRUE(dirty);
  EXPECT_EQ(tvt_row_get_multi(0, 2, nullptr, row_outs, &index), TVT_INVALID_VALUE);
}

}  // namespace
