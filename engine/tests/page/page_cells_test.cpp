/*
 * Exercises clearing and moving cells that own side data, and checks afterwards that reference
 * counts, row flags and lookups still agree. The fixture interns one style and one link, gives up
 * the references that interning took, and lets the put helpers add one reference per cell. The
 * counts therefore equal the number of cells holding the style or link, and a test can compare
 * them with small literals. The tests end with the page verifier, which catches inconsistencies
 * that the direct expectations miss.
 */
#include <gtest/gtest.h>

#include "page_fixture.h"

namespace tvt {
namespace {

// Pages whose cells hold side data: graphemes, hyperlinks and styles. The
// style and the link are interned once and every cell takes its own reference.
class CellsTest : public ::testing::Test {
 protected:
  // Adding an entry leaves one reference with the caller. Both are dropped here so that the counts
  // start at 0 and rise only through the put helpers. The ids stay usable because the helpers take
  // new references before anything else is added to the sets.
  CellsTest() {
    page_.styles.release(page_.memory, style_);
    page_.hyperlink_set.release(page_.memory, link_);
  }

  // Declaration order matters: page_ refers into buffer_, and the initialisers of style_ and link_
  // already use page_.
  testing::PageBuffer buffer_{kStandardCapacity};
  Page& page_ = buffer_.page;
  uint16_t style_ = page_.styles.add(page_.memory, testing::paletteStyle(5)).value();
  uint16_t link_ = page_.hyperlink_set
                       .add(page_.memory, Hyperlink::withImplicitId(1, testing::pageString(page_, "http://x")),
                            page_.hyperlinkContext())
                       .value();

  // The base code point goes in first, then one combining mark is appended, which takes one chunk
  // and sets the flags. A failed ASSERT leaves only this helper, so the calling test would carry
  // on.
  void putGrapheme(uint16_t y, uint16_t x) {
    Row& row = page_.getRow(y);
    Cell& cell = page_.getCells(row)[x];
    cell.setCodepoint('e');
    ASSERT_TRUE(page_.appendGrapheme(row, cell, 0x301).has_value());
  }
  // Writing a style id into a cell touches neither the row flag nor the count, so both are updated
  // by hand. Leaving either out would make the page disagree with its cells.
  void putStyle(uint16_t y, uint16_t x) {
    Row& row = page_.getRow(y);
    page_.getCells(row)[x].setCodepoint('s');
    page_.getCells(row)[x].setStyleId(style_);
    row.setStyled(true);
    page_.styles.use(page_.memory, style_);
  }
  // Attaching the link to a cell does not take a reference, hence the separate use call. Two calls
  // give a count of 2, and clearing one of the cells brings it to 1.
  void putLink(uint16_t y, uint16_t x) {
    Row& row = page_.getRow(y);
    ASSERT_TRUE(page_.setHyperlink(row, page_.getCells(row)[x], link_).has_value());
    page_.hyperlink_set.use(page_.memory, link_);
  }
  uint16_t styleRefs() { return page_.styles.refCount(page_.memory, style_); }
  uint16_t linkRefs() { return page_.hyperlink_set.refCount(page_.memory, link_); }
};

// The run is half open: 0..5 clears columns 0 to 4. The three booleans are the row flags expected
// after the clear.
struct ClearCase {
  uint16_t left, right;
  bool grapheme, hyperlink, styled;
};

// GoogleTest finds this by argument-dependent lookup and prints the run in failure messages
// instead of raw bytes.
void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.left << ".." << c.right; }

class ClearCellsTest : public CellsTest, public ::testing::WithParamInterface<ClearCase> {};

// Side data sits in columns 2 (grapheme), 3 (link), 4 (style) and again in 10, 11, 12.
TEST_P(ClearCellsTest, PartialClearKeepsFlagsOnlyWhileOtherCellsNeedThem) {
  const ClearCase& c = GetParam();
  Row& row = page_.getRow(0);
  for (uint16_t x : {2, 10}) {
    putGrapheme(0, x);
    putLink(0, static_cast<uint16_t>(x + 1));
    putStyle(0, static_cast<uint16_t>(x + 2));
  }
  // With the run 0..5 the cells in 2, 3 and 4 go, but 10, 11 and 12 still need the flags, so these
  // stay set. With 0..13 both sets go and the flags must drop.
  page_.clearCells(row, c.left, c.right);
  EXPECT_EQ(row.grapheme(), c.grapheme);
  EXPECT_EQ(row.hyperlink(), c.hyperlink);
  EXPECT_EQ(row.styled(), c.styled);
  EXPECT_EQ(testing::verifyText(page_), "ok");
  // Clears the rest, passing again over cells that are already empty. The counts must end at
  // exactly 0 and all 512 grapheme chunks must be free, so nothing leaks or is released twice.
  page_.clearCells(row, 0, page_.size.cols);
  EXPECT_EQ(styleRefs(), 0);
  EXPECT_EQ(linkRefs(), 0);
  EXPECT_EQ(page_.grapheme_alloc.freeChunks(page_.memory), 512u);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

INSTANTIATE_TEST_SUITE_P(Runs, ClearCellsTest,
                         ::testing::Values(ClearCase{0, 5, true, true, true},     // the second set keeps them
                                           ClearCase{0, 13, false, false, false},  // everything released
                                           ClearCase{9, 13, true, true, true},
                                           ClearCase{0, 215, false, false, false}));

TEST_F(CellsTest, ClearReleasesEachReferenceOnce) {
  putStyle(1, 0);
  putStyle(1, 1);
  putLink(1, 2);
  putLink(1, 3);
  putGrapheme(1, 4);
  EXPECT_EQ(testing::verifyText(page_), "ok");
  // Column 3 lies outside the half-open run, so one of the two links survives, while both styled
  // cells are gone.
  page_.clearCells(page_.getRow(1), 0, 3);
  EXPECT_EQ(styleRefs(), 0);
  EXPECT_EQ(linkRefs(), 1);
  EXPECT_EQ(testing::verifyText(page_), "ok");
  for (const Cell& cell : page_.getCells(page_.getRow(1)).subspan(0, 3)) EXPECT_EQ(cell.word, 0u);
}

TEST_F(CellsTest, MovingCellsKeepsEveryReferenceCount) {
  putStyle(0, 0);
  putLink(0, 1);
  putGrapheme(0, 2);
  // The code point alone does not mark the row, so the placeholder flag is set by hand for the
  // move to carry over.
  page_.getCells(page_.getRow(0))[3].setCodepoint(kKittyPlaceholder);
  page_.getRow(0).setKittyVirtualPlaceholder(true);
  const uint16_t styles_before = styleRefs();
  const uint16_t links_before = linkRefs();
  Row& src = page_.getRow(0);
  Row& dst = page_.getRow(5);
  // Graphemes are found through the cell's offset, so a move has to re-key the map entry as well
  // as copy the word. The lookups on the moved cells below fail if an entry stays under its old
  // offset.
  page_.moveCells(src, 0, dst, 10, 4);
  EXPECT_EQ(styleRefs(), styles_before);
  EXPECT_EQ(linkRefs(), links_before);
  const std::span<Cell> moved = page_.getCells(dst).subspan(10, 4);
  EXPECT_EQ(moved[0].styleId(), style_);
  EXPECT_EQ(page_.lookupHyperlink(moved[1]), link_);
  ASSERT_TRUE(page_.lookupGrapheme(moved[2]).has_value());
  EXPECT_TRUE(dst.styled() && dst.hyperlink() && dst.grapheme() && dst.kittyVirtualPlaceholder());
  for (const Cell& cell : page_.getCells(src).subspan(0, 4)) EXPECT_EQ(cell.word, 0u);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

TEST_F(CellsTest, MovingOntoSideDataReleasesTheOverwrittenCells) {
  putStyle(0, 0);
  putLink(2, 0);
  // The destination cell held the only link reference, which must fall to 0. The style reference
  // travels with its cell, so it stays at 1 rather than becoming 2 or 0.
  page_.moveCells(page_.getRow(0), 0, page_.getRow(2), 0, 1);
  EXPECT_EQ(linkRefs(), 0);
  EXPECT_EQ(styleRefs(), 1);
  EXPECT_EQ(page_.getCells(page_.getRow(2))[0].styleId(), style_);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

TEST_F(CellsTest, MovingAWholeRowClearsOnlyTheSourceSideDataFlags) {
  putStyle(0, 0);
  putGrapheme(0, 1);
  putLink(0, 2);
  Row& src = page_.getRow(0);
  src.setWrap(true);
  src.setSemanticPrompt(SemanticPrompt::Prompt);
  src.setDirty(true);
  // Wrap, prompt and dirty describe the row itself and stay behind on the source, even though its
  // cells have all left.
  page_.moveCells(src, 0, page_.getRow(1), 0, page_.size.cols);
  EXPECT_FALSE(src.grapheme() || src.styled() || src.hyperlink() || src.kittyVirtualPlaceholder());
  EXPECT_TRUE(src.wrap());
  EXPECT_EQ(src.semanticPrompt(), SemanticPrompt::Prompt);
  EXPECT_TRUE(src.dirty());
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

// Without side data the whole cell word arrives unchanged, including the wide attribute and a cell
// that holds a background colour instead of text.
TEST_F(CellsTest, PlainCellsMoveAsWords) {
  Row& src = page_.getRow(0);
  Cell wide = Cell::withCodepoint(0x4E00);
  wide.setWide(Wide::Wide);
  page_.getCells(src)[0] = wide;
  page_.getCells(src)[1].setBgPalette(3);
  page_.moveCells(src, 0, page_.getRow(1), 100, 2);
  EXPECT_EQ(page_.getCells(page_.getRow(1))[100].word, wide.word);
  EXPECT_EQ(page_.getCells(page_.getRow(1))[101].contentTag(), ContentTag::BgColorPalette);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

}  // namespace
}  // namespace tvt
