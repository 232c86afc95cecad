/*
 * Pins the byte layout of a page, the refitting of a capacity to a column count, and the state of
 * a page after init. The standard layout is computed at compile time, so a changed size or offset
 * breaks the build rather than a test run. The run-time tests cover empty and doubled budgets and
 * what an initialised page refuses. The last one relies on a page storing offsets instead of
 * pointers, which lets a plain block copy work at another address.
 */
#include <gtest/gtest.h>

#include "page/capacity.h"
#include "page/page.h"
#include "page_fixture.h"

namespace tvt {
namespace {

constexpr PageLayout kStandard = PageLayout::of(kStandardCapacity);

// The standard page: every later size (pools, scrollback limit) counts in it.
static_assert(kStandard.total_size == 409600);
// 0x64000 is 409600. The regions end at 407504 + 912 = 408416, and the total is rounded up from
// there.
static_assert(kStandardPageSize == 0x64000);
// 215 rows of 8 bytes each.
static_assert(kStandard.rows_start == 0 && kStandard.rows_size == 1720);
// 215 * 215 cells of 8 bytes are 369800. Regions follow one another without gaps: 1720 + 369800 =
// 371520 is where the styles start.
static_assert(kStandard.cells_start == 1720 && kStandard.cells_size == 369800);
static_assert(kStandard.styles_start == 371520 && kStandard.styles.size == 4000);
// 104 is 128 * 0.8125, the share of the buckets that may be filled.
static_assert(kStandard.styles.bucket_count == 128 && kStandard.styles.items_capacity == 104);
static_assert(kStandard.grapheme_alloc_start == 375520 && kStandard.grapheme_alloc.size == 8256);
static_assert(kStandard.grapheme_map_start == 383776 && kStandard.grapheme_map.size == 21520);
static_assert(kStandard.grapheme_map.slot_count == 1024);
static_assert(kStandard.string_alloc_start == 405296 && kStandard.string_alloc.size == 2056);
static_assert(kStandard.hyperlink_set_start == 407352 && kStandard.hyperlink_set.size == 152);
static_assert(kStandard.hyperlink_set.bucket_count == 4 && kStandard.hyperlink_set.items_capacity == 3);
static_assert(kStandard.hyperlink_map_start == 407504 && kStandard.hyperlink_map.size == 912);
static_assert(kStandard.hyperlink_map.slot_count == 128);
// Room for a grapheme on every chunk and sixteen linked cells per hyperlink.
static_assert(GraphemeMap::maxEntries(kStandard.grapheme_map.slot_count) >= 512);
// Four hyperlink buckets times sixteen cells give the 64.
static_assert(HyperlinkMap::maxEntries(kStandard.hyperlink_map.slot_count) >= 64);

// In a constant expression a failed adjust makes value() ill-formed, so an unexpected failure
// stops the build.
constexpr uint16_t adjustedRows(uint16_t cols) { return kStandardCapacity.adjust(cols).value().rows; }
// The regions after the cells take 36896 bytes, leaving 372704 for rows and cells. A row of 80
// columns costs 8 + 80 * 8 = 648 bytes, and 372704 / 648 is 575.2, rounded down.
static_assert(adjustedRows(80) == 575);
static_assert(adjustedRows(120) == 385);
static_assert(adjustedRows(215) == 215);
static_assert(adjustedRows(1000) == 46);
// The widest page: one row costs 8 + 46587 * 8 = 372704 bytes, exactly what is left. One more
// column no longer fits, so adjust fails instead of returning zero rows.
static_assert(adjustedRows(46587) == 1);
static_assert(!kStandardCapacity.adjust(uint16_t{46588}).has_value());

struct AdjustCase {
  uint16_t cols;
  uint16_t rows;  // 0: fails
};

TEST(CapacityAdjust, RefitsTheStandardPageToAColumnCount) {
  const AdjustCase cases[] = {{80, 575},   {100, 461}, {120, 385},  {132, 350},   {200, 231},   {215, 215},
                              {300, 154},  {1000, 46}, {46587, 1},  {46588, 0},   {65535, 0}};
  for (const AdjustCase& c : cases) {
    const Expected<Capacity, PageError> adjusted = kStandardCapacity.adjust(c.cols);
    if (c.rows == 0) {
      ASSERT_FALSE(adjusted.has_value()) << c.cols;
      EXPECT_EQ(errorName(adjusted.error()), "OutOfMemory");
      continue;
    }
    ASSERT_TRUE(adjusted.has_value()) << c.cols;
    EXPECT_EQ(adjusted->rows, c.rows) << c.cols;
    EXPECT_EQ(adjusted->cols, c.cols);
    // Putting the two changed fields back allows one comparison to cover all the other fields.
    Capacity rest = *adjusted;
    rest.cols = kStandardCapacity.cols;
    rest.rows = kStandardCapacity.rows;
    EXPECT_EQ(rest, kStandardCapacity) << "only cols and rows change";
    EXPECT_LE(Page::layout(*adjusted).total_size, kStandardPageSize) << c.cols;
  }
}

TEST(CapacityAdjust, WithoutColumnsTheCapacityIsUnchanged) {
  EXPECT_EQ(kStandardCapacity.adjust(std::nullopt).value(), kStandardCapacity);
}

TEST(PageLayout, EmptyBudgetsGiveEmptyRegions) {
  Capacity cap = kStandardCapacity;
  cap.styles = 0;
  // One byte short of a 48-byte entry, so the budget rounds down to no links at all.
  cap.hyperlink_bytes = 47;
  cap.grapheme_bytes = 0;
  cap.string_bytes = 0;
  const PageLayout l = PageLayout::of(cap);
  EXPECT_EQ(l.styles.size, 0u);
  EXPECT_EQ(l.styles.bucket_count, 0u);
  EXPECT_EQ(l.hyperlink_set.size, 0u);
  // A map without slots keeps its 16-byte header, so it can still be queried and reports itself
  // full.
  EXPECT_EQ(l.hyperlink_map.size, 16u) << "header only";
  EXPECT_EQ(l.grapheme_alloc.size, 0u);
  EXPECT_EQ(l.grapheme_map.size, 16u);
}

TEST(PageLayout, DoubledBudgetsGiveTheirPageSizes) {
  struct Case {
    Capacity cap;
    uint64_t total;
  };
  Capacity styles = kStandardCapacity;
  styles.styles = 256;
  Capacity graphemes = kStandardCapacity;
  graphemes.grapheme_bytes = 16384;
  Capacity links = kStandardCapacity;
  links.hyperlink_bytes = 384;
  Capacity strings = kStandardCapacity;
  strings.string_bytes = 4096;
  // Doubling the links leaves the total alone because the growth fits in the 1184 bytes between
  // 408416 and 409600. Doubling the strings adds more than that and pushes the total up by 4096.
  const Case cases[] = {{styles, 413696}, {graphemes, 438272}, {links, 409600}, {strings, 413696}};
  for (const Case& c : cases) EXPECT_EQ(PageLayout::of(c.cap).total_size, c.total);
}

TEST(PageInit, RowsPointAtTheirCellsAndEverythingStartsEmpty) {
  testing::PageBuffer buffer(kStandardCapacity);
  Page& page = buffer.page;
  for (uint16_t y = 0; y < page.capacity.rows; ++y) {
    // Compares the whole row word, so this also shows that a new row has no flags set. Each row's
    // cells start 1720 bytes after those of the row before.
    EXPECT_EQ(page.getRow(y).word, 1720u + uint64_t{y} * 215 * 8);
  }
  EXPECT_EQ(page.size.cols, 215);
  EXPECT_FALSE(page.dirty);
  EXPECT_EQ(page.styles.nextId(), 1);
  EXPECT_EQ(page.styles.living(), 0u);
  EXPECT_EQ(page.grapheme_alloc.freeChunks(page.memory), 512u);
  EXPECT_EQ(page.string_alloc.freeChunks(page.memory), 64u);
  EXPECT_EQ(page.grapheme_map.capacity(page.memory), 1024u);
  EXPECT_EQ(page.hyperlink_map.capacity(page.memory), 128u);
  EXPECT_EQ(testing::verifyText(page), "ok");
}

// A style set of size zero has to report an error from add, not fail in some other way.
TEST(PageInit, EmptyStyleSetRefusesEveryStyle) {
  Capacity cap = kStandardCapacity;
  cap.styles = 0;
  testing::PageBuffer buffer(cap);
  Page& page = buffer.page;
  const Expected<uint16_t, SetError> added = page.styles.add(page.memory, testing::paletteStyle(1));
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error(), SetError::OutOfMemory);
  EXPECT_EQ(testing::verifyText(page), "ok");
}

TEST(PageInit, HyperlinkMapWithoutSlotsIsFull) {
  Capacity cap = kStandardCapacity;
  cap.hyperlink_bytes = 40;
  testing::PageBuffer buffer(cap);
  Page& page = buffer.page;
  Row& row = page.getRow(0);
  // 40 bytes hold no 48-byte entry, so the map has no slots. Id 1 was never added to the set; the
  // call is expected to fail for lack of room in the map.
  EXPECT_FALSE(page.setHyperlink(row, page.getCells(row)[0], 1).has_value());
  EXPECT_EQ(testing::verifyText(page), "ok");
}

TEST(PageCopy, OneBlockCopyGivesAnEqualPage) {
  testing::PageBuffer source(kStandardCapacity);
  Page& page = source.page;
  Row& row = page.getRow(3);
  Cell& cell = page.getCells(row)[4];
  cell.setCodepoint('e');
  ASSERT_TRUE(page.appendGrapheme(row, cell, 0x301).has_value());
  const uint16_t style = page.styles.add(page.memory, testing::paletteStyle(9)).value();
  // The reference from adding the style belongs to this cell, so no use call follows.
  cell.setStyleId(style);
  row.setStyled(true);

  testing::PageBuffer target(kStandardCapacity);
  // Both buffers have the same capacity, so the lengths match. The copy comes after the last
  // change to the source, or the target would miss it.
  std::memcpy(target.page.memory, page.memory, page.memory_len);
  Page copy = page;
  // Only the base address differs between the two pages. The target buffer still owns the memory,
  // so the copy must not outlive it.
  copy.memory = target.page.memory;
  EXPECT_EQ(testing::verifyText(copy), "ok");
  const Cell& copied = copy.getCells(copy.getRow(3))[4];
  ASSERT_TRUE(copy.lookupGrapheme(copied).has_value());
  EXPECT_EQ((*copy.lookupGrapheme(copied))[0], 0x301u);
  EXPECT_EQ(copy.styles.get(copy.memory, copied.styleId()), testing::paletteStyle(9));
}

}  // namespace
}  // namespace tvt
