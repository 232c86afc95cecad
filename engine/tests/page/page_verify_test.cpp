/*
 * Damages a sound page in one specific way and expects verifyPage to name that fault. Every case
 * starts from a page filled by populate and first confirmed as "ok", so the fault can come only
 * from the case's own change. Two further tests cover the limits of the checker: a reordering of
 * rows that it must accept, and an allocator that gives it no memory to work with.
 */
#include "page/page_verify.h"

#include <gtest/gtest.h>

#include <functional>

#include "page_fixture.h"

namespace tvt {
namespace {

// A page with one cell of each kind of side data, then one corruption.
struct Corruption {
  // Also becomes the test's name suffix, so it must be unique in the table and made of letters,
  // digits or underscores.
  const char* name;
  // Runs on the populated page and should break one rule only, or the checker may report another
  // fault first.
  std::function<void(Page&)> corrupt;
  PageFault expected;
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.name; }

// Fills row 1: a grapheme in column 0, a style in column 1 and a link in column 2. The corruptions
// rely on these columns and on the first style and the first link having id 1, so changes here
// must be carried over to the table.
void populate(Page& page) {
  Row& row = page.getRow(1);
  std::span<Cell> cells = page.getCells(row);
  cells[0].setCodepoint('e');
  ASSERT_TRUE(page.appendGrapheme(row, cells[0], 0x301).has_value());
  const uint16_t style = page.styles.add(page.memory, testing::paletteStyle(4)).value();
  cells[1].setStyleId(style);
  // Set by hand, because setStyleId works on the cell alone and cannot mark its row. The grapheme
  // and link calls are given the row.
  row.setStyled(true);
  const Hyperlink link = Hyperlink::withImplicitId(0, testing::pageString(page, "http://x"));
  const uint16_t id = page.hyperlink_set.add(page.memory, link, page.hyperlinkContext()).value();
  ASSERT_TRUE(page.setHyperlink(row, cells[2], id).has_value());
}

// Looks only in row 1, the one populate fills.
Cell& cellAt(Page& page, uint16_t x) { return page.getCells(page.getRow(1))[x]; }

class VerifyTest : public ::testing::TestWithParam<Corruption> {};

TEST_P(VerifyTest, FindsTheCorruption) {
  testing::PageBuffer buffer(kStandardCapacity, 10);
  Page& page = buffer.page;
  populate(page);
  // Without this check, a fault left by populate could pass for the one the corruption should
  // cause.
  ASSERT_EQ(testing::verifyText(page), "ok");
  GetParam().corrupt(page);
  const std::optional<PageFaultReport> fault = verifyPage(page);
  ASSERT_TRUE(fault.has_value());
  // Comparing names rather than enum values makes a failed expectation readable.
  EXPECT_EQ(faultName(fault->fault), faultName(GetParam().expected));
}

// A row's word says where its cells are as well as holding its flags, so swapping two words moves
// whole rows without touching cells. Graphemes are keyed by cell offset and stay with their cells.
// The checker must not demand that rows follow the order of their cells.
TEST(VerifyRows, RowsThatExchangedTheirWordsAreSound) {
  testing::PageBuffer buffer(kStandardCapacity, 10);
  Page& page = buffer.page;
  populate(page);
  std::swap(page.getRow(1).word, page.getRow(7).word);
  EXPECT_EQ(testing::verifyText(page), "ok");
}

// The page uses rows 0 to 9 of a larger capacity, so cases that touch row 10 or above damage spare
// rows, which the checker also has to inspect. Columns 3, 5 and 9 of row 1 are blank before their
// case changes them.
const Corruption kCorruptions[] = {
    {"RowFlag", [](Page& p) { p.getRow(1).setStyled(false); }, PageFault::StyledFlagMissing},
    {"GraphemeFlag", [](Page& p) { p.getRow(1).setGrapheme(false); }, PageFault::GraphemeFlagMissing},
    {"HyperlinkFlag", [](Page& p) { p.getRow(1).setHyperlink(false); }, PageFault::HyperlinkFlagMissing},
    {"StyleCount", [](Page& p) { p.styles.use(p.memory, 1); }, PageFault::StyleRefCount},
    {"StyleIdUnknown", [](Page& p) { cellAt(p, 5).setStyleId(7); }, PageFault::StyleIdInvalid},
    {"LinkCount", [](Page& p) { p.hyperlink_set.use(p.memory, 1); }, PageFault::HyperlinkRefCount},
    {"GraphemeTagLost", [](Page& p) { cellAt(p, 0).setContentTag(ContentTag::Codepoint); },
     PageFault::GraphemeEntryStray},
    {"GraphemeEntryLost", [](Page& p) { p.grapheme_map.remove(p.memory, p.offsetOf(cellAt(p, 0))); },
     PageFault::GraphemeEntryMissing},
    {"LinkBitLost", [](Page& p) { cellAt(p, 2).setHyperlink(false); }, PageFault::HyperlinkEntryStray},
    {"LinkBitStray", [](Page& p) { cellAt(p, 3).setHyperlink(true); }, PageFault::HyperlinkEntryMissing},
    {"GraphemeChunkLeaked", [](Page& p) { (void)p.grapheme_alloc.alloc(p.memory, 1); },
     PageFault::GraphemeChunkLeaked},
    {"GraphemeChunkFreed",
     [](Page& p) { p.grapheme_alloc.free(p.memory, p.grapheme_map.get(p.memory, p.offsetOf(cellAt(p, 0)))->offset.value, 1); },
     PageFault::GraphemeChunkFree},
    {"StringChunkLeaked", [](Page& p) { (void)p.string_alloc.alloc(p.memory, 1); }, PageFault::StringChunkLeaked},
    {"UnusedRowWritten", [](Page& p) { p.getCell(12, 0).setCodepoint('x'); }, PageFault::UnusedCellNotBlank},
    {"RowOffset", [](Page& p) { p.getRow(4).word += 8; }, PageFault::RowWordInvalid},
    {"RowSharesCells", [](Page& p) { p.getRow(11).word = p.getRow(10).word; }, PageFault::RowWordInvalid},
    {"CellHighBits", [](Page& p) { cellAt(p, 9).word |= uint64_t{1} << 50; }, PageFault::CellWordInvalid},
    {"PlaceholderFlag", [](Page& p) { cellAt(p, 9).setCodepoint(kKittyPlaceholder); },
     PageFault::KittyPlaceholderFlagMissing},
};

INSTANTIATE_TEST_SUITE_P(Faults, VerifyTest, ::testing::ValuesIn(kCorruptions),
                         [](const ::testing::TestParamInfo<Corruption>& info) { return info.param.name; });

// The checker's counting memory comes from the allocator it is given.
void* refuse(void*, size_t, uint8_t, uintptr_t) { return nullptr; }
bool noResize(void*, void*, size_t, uint8_t, size_t, uintptr_t) { return false; }
void* noRemap(void*, void*, size_t, uint8_t, size_t, uintptr_t) { return nullptr; }
// Has nothing to release, since refuse never hands out a block.
void ignoreFree(void*, void*, size_t, uint8_t, uintptr_t) {}
// The entries are positional: allocate, resize, remap, free.
const TvtAllocatorVtable kFailingVtable{refuse, noResize, noRemap, ignoreFree};

TEST(Verify, ReportsScratchExhaustion) {
  testing::PageBuffer buffer(kStandardCapacity);
  // The context can be null because none of the four functions reads it.
  const TvtAllocator failing{nullptr, &kFailingVtable};
  const std::optional<PageFaultReport> fault = verifyPage(buffer.page, Allocator(&failing));
  // No fault would mean a sound page, so a check that could not run has to report its lack of
  // memory as a fault of its own.
  ASSERT_TRUE(fault.has_value());
  EXPECT_EQ(fault->fault, PageFault::ScratchOutOfMemory);
}

}  // namespace
}  // namespace tvt
