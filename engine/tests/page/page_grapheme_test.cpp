/*
 * Tests how extra code points are attached to a cell, stored in chunks of four and found again
 * through a map keyed by the cell's offset. Two resources can run out, chunks and map entries, and
 * the tests exhaust each while checking that a failure leaves the page consistent. Chunk use is
 * measured as the drop from the 512 free chunks of a standard page.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page_fixture.h"

namespace tvt {
namespace {

class GraphemeTest : public ::testing::Test {
 protected:
  testing::PageBuffer buffer_{kStandardCapacity};
  Page& page_ = buffer_.page;
  Row& row_ = page_.getRow(0);
  Cell& cell_ = page_.getCells(row_)[0];

  // Copies the sequence out, because a later append may move it to other chunks. A cell without a
  // grapheme gives an empty vector.
  std::vector<uint32_t> codepoints(const Cell& cell) {
    const auto cps = page_.lookupGrapheme(cell);
    if (!cps) return {};
    return {cps->begin(), cps->end()};
  }
  uint64_t freeChunks() { return page_.grapheme_alloc.freeChunks(page_.memory); }
};

TEST_F(GraphemeTest, FourCodePointsShareAChunkAndTheFifthMovesToTwo) {
  cell_.setCodepoint('a');
  // Holds the chunks in use after the append, and whether the append changed the sequence's
  // offset.
  struct Step {
    uint32_t cp;
    uint64_t chunks_taken;
    bool moved;
  };
  // Four code points of 4 bytes fill a 16-byte chunk. The fifth needs two chunks, so the sequence
  // moves; a total of 2 rather than 3 shows that the old chunk was freed. The sixth fits without
  // moving.
  const Step steps[] = {{0x301, 1, false}, {0x302, 1, false}, {0x303, 1, false},
                        {0x304, 1, false}, {0x305, 2, true},  {0x306, 2, false}};
  std::vector<uint32_t> expected;
  uint32_t previous_offset = 0;
  for (const Step& step : steps) {
    ASSERT_TRUE(page_.appendGrapheme(row_, cell_, step.cp).has_value());
    expected.push_back(step.cp);
    EXPECT_EQ(codepoints(cell_), expected);
    EXPECT_EQ(512 - freeChunks(), step.chunks_taken) << std::hex << step.cp;
    const uint32_t offset = page_.grapheme_map.get(page_.memory, page_.offsetOf(cell_))->offset.value;
    // Zero marks the first step, which has no earlier offset to compare with.
    if (previous_offset != 0) {
      EXPECT_EQ(offset != previous_offset, step.moved) << std::hex << step.cp;
    }
    previous_offset = offset;
  }
  EXPECT_TRUE(cell_.hasGrapheme());
  EXPECT_TRUE(row_.grapheme());
  EXPECT_EQ(cell_.codepoint(), 'a');
  EXPECT_EQ(testing::verifyText(page_), "ok");
  page_.clearGrapheme(cell_);
  EXPECT_EQ(freeChunks(), 512u);
  EXPECT_FALSE(cell_.hasGrapheme());
}

TEST_F(GraphemeTest, The513thGraphemeCellFails) {
  int cells = 0;
  // At 215 cells a row, the 512 cells fill rows 0 and 1 and 82 cells of row 2. The cell in row 10
  // used afterwards is still untouched.
  for (uint16_t y = 0; y < page_.size.rows && cells < 512; ++y) {
    Row& row = page_.getRow(y);
    for (Cell& cell : page_.getCells(row)) {
      if (cells == 512) break;
      cell.setCodepoint('e');
      ASSERT_TRUE(page_.appendGrapheme(row, cell, 0x301).has_value()) << cells;
      ++cells;
    }
  }
  Row& last = page_.getRow(10);
  Cell& extra = page_.getCells(last)[200];
  extra.setCodepoint('e');
  const Expected<void, PageError> appended = page_.appendGrapheme(last, extra, 0x301);
  ASSERT_FALSE(appended.has_value());
  EXPECT_EQ(errorName(appended.error()), "OutOfMemory");
  EXPECT_FALSE(extra.hasGrapheme());
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

TEST_F(GraphemeTest, FullMapGivesTheChunkBack) {
  Capacity cap = kStandardCapacity;
  cap.grapheme_bytes = 16;  // a map for one entry, 64 chunks
  testing::PageBuffer small(cap);
  Page& page = small.page;
  Row& row = page.getRow(0);
  ASSERT_TRUE(page.appendGrapheme(row, page.getCells(row)[0], 0x301).has_value());
  const uint64_t before = page.grapheme_alloc.freeChunks(page.memory);
  // The free chunks are not the limit here, the single map entry is. A chunk taken before the map
  // refuses must be returned, or the free count would drop.
  EXPECT_FALSE(page.appendGrapheme(row, page.getCells(row)[1], 0x301).has_value());
  EXPECT_EQ(page.grapheme_alloc.freeChunks(page.memory), before);
  EXPECT_EQ(testing::verifyText(page), "ok");
}

TEST_F(GraphemeTest, SetGraphemesAttachesOrReplacesASequence) {
  const uint32_t five[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(page_.setGraphemes(row_, cell_, five).has_value());
  EXPECT_EQ(codepoints(cell_), std::vector<uint32_t>(five, five + 5));
  EXPECT_EQ(512 - freeChunks(), 2u);
  const uint32_t one[] = {9};
  // Replacing five code points with one must free the old two chunks, leaving 1 in use instead of
  // 3.
  ASSERT_TRUE(page_.setGraphemes(row_, cell_, one).has_value());
  EXPECT_EQ(codepoints(cell_), std::vector<uint32_t>{9});
  EXPECT_EQ(512 - freeChunks(), 1u);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

TEST_F(GraphemeTest, SetGraphemesNamesTheExhaustedBudget) {
  Capacity cap = kStandardCapacity;
  cap.grapheme_bytes = 16;
  testing::PageBuffer small(cap);
  Page& page = small.page;
  Row& row = page.getRow(0);
  const uint32_t cps[] = {1};
  ASSERT_TRUE(page.setGraphemes(row, page.getCells(row)[0], cps).has_value());
  // Cell 0 holds the only map entry, so a second cell fails on the map although chunks are free.
  const Expected<void, CloneError> map_full = page.setGraphemes(row, page.getCells(row)[1], cps);
  ASSERT_FALSE(map_full.has_value());
  EXPECT_EQ(map_full.error(), CloneError::GraphemeMapOutOfMemory);
  // 257 code points need 65 chunks and the page has 64. Cell 0 already has its map entry, so only
  // the chunks can fail.
  const std::vector<uint32_t> too_long(64 * 4 + 1, 7);
  const Expected<void, CloneError> alloc_full = page.setGraphemes(row, page.getCells(row)[0], too_long);
  ASSERT_FALSE(alloc_full.has_value());
  EXPECT_EQ(alloc_full.error(), CloneError::GraphemeAllocOutOfMemory);
  EXPECT_EQ(testing::verifyText(page), "ok");
}

}  // namespace
}  // namespace tvt
