/*
 * Checks copying a row within a page and between pages, and the computation of the smallest
 * capacity that holds given rows. The fixture builds one source row, and the tests clone it into
 * pages of the same width, a narrower width, a full style set or an exact fit. Style and link ids
 * belong to a page, so results in another page are compared by looking the ids up there. Both
 * successful and failed clones must leave a page that passes verification.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page_fixture.h"

namespace tvt {
namespace {

using testing::paletteStyle;

// A source row with plain text, a grapheme, a link and styled cells.
class CloneTest : public ::testing::Test {
 protected:
  // Columns 1, 2, 3 and 119 carry the grapheme, the link and the style; the others up to 119 are
  // plain letters. EXPECT is used because ASSERT returns from the function, which a constructor
  // does not allow.
  CloneTest() {
    Row& row = src_.page.getRow(0);
    std::span<Cell> cells = src_.page.getCells(row);
    for (uint16_t x = 0; x < 120; ++x) cells[x].setCodepoint('a' + x % 26);
    EXPECT_TRUE(src_.page.appendGrapheme(row, cells[1], 0x301).has_value());
    const Hyperlink link = Hyperlink::withExplicitId(testing::pageString(src_.page, "id"),
                                                     testing::pageString(src_.page, "http://x/"));
    // The reference taken by adding the link becomes the one owned by cell 2, so no further use
    // call is needed.
    link_ = src_.page.hyperlink_set.add(src_.page.memory, link, src_.page.hyperlinkContext()).value();
    EXPECT_TRUE(src_.page.setHyperlink(row, cells[2], link_).has_value());
    style_ = src_.page.styles.add(src_.page.memory, paletteStyle(4)).value();
    cells[3].setStyleId(style_);
    cells[119].setStyleId(style_);
    // Adding the style covers cell 3, and this second reference covers cell 119. The source count
    // is therefore 2.
    src_.page.styles.use(src_.page.memory, style_);
    row.setStyled(true);
    row.setWrap(true);
    row.setSemanticPrompt(SemanticPrompt::Prompt);
  }

  // Refits the standard capacity to a width, which changes the row count too: 120 columns give 385
  // rows.
  static Capacity cols(uint16_t n) { return kStandardCapacity.adjust(n).value(); }

  testing::PageBuffer src_{cols(120)};
  uint16_t link_ = 0;
  uint16_t style_ = 0;
};

TEST_F(CloneTest, WholeRowCarriesSideDataIntoAnotherPage) {
  testing::PageBuffer dst(cols(120));
  Row& row = dst.page.getRow(7);
  ASSERT_TRUE(dst.page.cloneRowFrom(src_.page, row, src_.page.getRow(0), 0, 120).has_value());
  std::span<const Cell> cells = dst.page.getCells(row);
  EXPECT_EQ(cells[0].codepoint(), 'a');
  ASSERT_TRUE(dst.page.lookupGrapheme(cells[1]).has_value());
  EXPECT_EQ((*dst.page.lookupGrapheme(cells[1]))[0], 0x301u);
  // The link may have another id in the destination, so the test follows the id to the URI text
  // instead of comparing it with link_.
  const std::optional<uint16_t> id = dst.page.lookupHyperlink(cells[2]);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(testing::textOf(dst.page, dst.page.hyperlink_set.get(dst.page.memory, *id).uri), "http://x/");
  EXPECT_EQ(dst.page.styles.get(dst.page.memory, cells[3].styleId()), paletteStyle(4));
  // Columns 3 and 119 each take a reference in the destination set.
  EXPECT_EQ(dst.page.styles.refCount(dst.page.memory, cells[3].styleId()), 2);
  EXPECT_TRUE(row.wrap());
  EXPECT_EQ(row.semanticPrompt(), SemanticPrompt::Prompt);
  // Row 7 must still point at its own cells, 120 cells of 8 bytes after those of row 6. Copying
  // the source row word whole would make it point at the wrong cells.
  EXPECT_EQ(row.cells().value, dst.page.getRow(6).cells().value + 120 * 8) << "keeps its own cells";
  EXPECT_EQ(testing::verifyText(dst.page), "ok");
  EXPECT_EQ(testing::verifyText(src_.page), "ok");
}

TEST_F(CloneTest, IntoANarrowerPageCopiesItsWidth) {
  testing::PageBuffer dst(cols(80));
  Row& row = dst.page.getRow(0);
  // The range asks for 120 columns but the destination has 80, so the copy stops at column 79.
  // That cell holds 'b', since 79 % 26 is 1.
  ASSERT_TRUE(dst.page.cloneRowFrom(src_.page, row, src_.page.getRow(0), 0, 120).has_value());
  EXPECT_EQ(dst.page.getCells(row)[79].codepoint(), 'a' + 79 % 26);
  // A new set hands out ids from 1, so the only cloned style has id 1. Column 3 is its single
  // user.
  EXPECT_EQ(dst.page.styles.refCount(dst.page.memory, 1), 1) << "column 119 was not copied";
  EXPECT_EQ(testing::verifyText(dst.page), "ok");
}

TEST_F(CloneTest, WithinOnePageTakesMoreReferences) {
  Page& page = src_.page;
  // Within one page the ids stay valid and only the counts grow: the style goes from 2 to 4 and
  // the link from 1 to 2. The grapheme gets a map entry of its own.
  ASSERT_TRUE(page.cloneRowFrom(page, page.getRow(3), page.getRow(0), 0, 120).has_value());
  EXPECT_EQ(page.styles.refCount(page.memory, style_), 4);
  EXPECT_EQ(page.hyperlink_set.refCount(page.memory, link_), 2);
  EXPECT_EQ(page.grapheme_map.count(page.memory), 2u);
  EXPECT_EQ(testing::verifyText(page), "ok");
}

TEST_F(CloneTest, PartialCopyKeepsTheDestinationRowBits) {
  testing::PageBuffer dst(cols(120));
  Row& row = dst.page.getRow(0);
  row.setWrapContinuation(true);
  // Ten of 120 columns is a partial copy, so the wrap bits stay those of the destination although
  // the source row wraps. The semantic prompt is still taken from the source.
  ASSERT_TRUE(dst.page.cloneRowFrom(src_.page, row, src_.page.getRow(0), 0, 10).has_value());
  EXPECT_TRUE(row.wrapContinuation());
  EXPECT_FALSE(row.wrap());
  EXPECT_EQ(row.semanticPrompt(), SemanticPrompt::Prompt);
  EXPECT_EQ(testing::verifyText(dst.page), "ok");
}

TEST_F(CloneTest, FullStyleSetFailsAndKeepsTheCellsBefore) {
  Capacity cap = cols(120);
  cap.styles = 4;  // ids 1 and 2
  testing::PageBuffer dst(cap);
  Page& page = dst.page;
  // These two styles fill the set, and they differ from the source's style, so the clone cannot
  // reuse an entry. The references from adding them belong to cells 0 and 1 below.
  ASSERT_TRUE(page.styles.add(page.memory, paletteStyle(200)).has_value());
  ASSERT_TRUE(page.styles.add(page.memory, paletteStyle(201)).has_value());
  Row& row = page.getRow(0);
  page.getCells(row)[0].setStyleId(1);
  page.getCells(row)[1].setStyleId(2);
  row.setStyled(true);
  // Column 2 is cloned with its link, then column 3 needs a third style and stops the copy. Its
  // text is already written by then, while column 4 is still untouched.
  const Expected<void, CloneError> cloned = page.cloneRowFrom(src_.page, row, src_.page.getRow(0), 2, 120);
  ASSERT_FALSE(cloned.has_value());
  EXPECT_EQ(cloned.error(), CloneError::StyleSetOutOfMemory);
  EXPECT_EQ(page.getCells(row)[2].codepoint(), 'c');
  EXPECT_EQ(page.getCells(row)[3].codepoint(), 'd') << "the failing cell keeps its text";
  EXPECT_EQ(page.getCells(row)[4].codepoint(), 0u);
  EXPECT_EQ(testing::verifyText(page), "ok");
}

TEST_F(CloneTest, FreshPageRenumbersStylesInOrderOfUse) {
  Page& page = src_.page;
  // Both are added while style_ is alive, so they get ids of their own. Row 1 uses them in reverse
  // order of adding.
  const uint16_t a = page.styles.add(page.memory, paletteStyle(10)).value();
  const uint16_t b = page.styles.add(page.memory, paletteStyle(11)).value();
  Row& row = page.getRow(1);
  page.getCells(row)[0].setStyleId(b);
  page.getCells(row)[1].setStyleId(a);
  row.setStyled(true);
  // One release for each of the two cells that used the style. Their ids are then set to 0,
  // meaning no style, so that no cell refers to the dead entry.
  page.styles.release(page.memory, style_);
  page.styles.release(page.memory, style_);
  page.getCells(page.getRow(0))[3].setStyleId(0);
  page.getCells(page.getRow(0))[119].setStyleId(0);  // style 1 now dead
  testing::PageBuffer fresh(cols(120));
  for (uint16_t y = 0; y < 2; ++y) {
    ASSERT_TRUE(fresh.page.cloneRowFrom(page, fresh.page.getRow(y), page.getRow(y), 0, 120).has_value());
  }
  const std::span<const Cell> cells = fresh.page.getCells(fresh.page.getRow(1));
  EXPECT_EQ(fresh.page.styles.get(fresh.page.memory, cells[0].styleId()), paletteStyle(11));
  EXPECT_EQ(fresh.page.styles.get(fresh.page.memory, cells[1].styleId()), paletteStyle(10));
  // Ids start at 1, so two cloned styles leave the next id at 3. Carrying the dead style over
  // would have made it 4.
  EXPECT_EQ(fresh.page.styles.nextId(), 3) << "two living styles, dead one dropped";
  EXPECT_EQ(testing::verifyText(fresh.page), "ok");
}

TEST_F(CloneTest, ExactCapacityCountsWhatTheRowsUse) {
  const Capacity exact = src_.page.exactRowCapacity(0, 1);
  EXPECT_EQ(exact.cols, 120);
  EXPECT_EQ(exact.rows, 1);
  // One distinct style plus id 0, which is not handed out, makes 2, and 2 / 0.8125 = 2.46 rounds
  // up to 3.
  EXPECT_EQ(exact.styles, 3) << "ceil(2 / 0.8125)";
  // One code point still takes a whole chunk of four 4-byte code points.
  EXPECT_EQ(exact.grapheme_bytes, 16u);
  EXPECT_EQ(exact.string_bytes, 64u) << "one chunk each for URI and id";
  // A single link is sized like a single style, giving 3 entries of 48 bytes, or 144.
  EXPECT_EQ(exact.hyperlink_bytes, 48 * 3);
  // The row range is half open, so 1 to 5 means four rows. They hold no side data, and each budget
  // drops to 0.
  const Capacity plain = src_.page.exactRowCapacity(1, 5);
  EXPECT_EQ(plain.rows, 4);
  EXPECT_EQ(plain.styles, 0);
  EXPECT_EQ(plain.grapheme_bytes, 0u);
  EXPECT_EQ(plain.string_bytes, 0u);
  EXPECT_EQ(plain.hyperlink_bytes, 0);
  // The rows fit into a page of exactly that capacity.
  testing::PageBuffer fitted(exact);
  ASSERT_TRUE(fitted.page.cloneRowFrom(src_.page, fitted.page.getRow(0), src_.page.getRow(0), 0, 120).has_value());
  EXPECT_EQ(testing::verifyText(fitted.page), "ok");
}

}  // namespace
}  // namespace tvt
