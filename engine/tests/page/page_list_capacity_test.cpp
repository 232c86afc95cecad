/*
 * Checks how a page list swaps one of its pages for a copy with more room, and how the budgets for
 * styles, graphemes, hyperlinks and strings grow. The list cases build an 80 by 24 list, call
 * increaseCapacity on one node and carry on with the node it returns. verifyText runs the list
 * checker after the change, so a case also fails when the compared values are right but the
 * structure is not. The PageExactRowCapacity cases turn to a related calculation: how much side
 * data a range of rows needs.
 */
#include <gtest/gtest.h>

#include "page_fixture.h"
#include "page_list_fixture.h"
#include "support/log_capture.h"
#include "support/test_allocator.h"

namespace tvt {
namespace {

using testing::verifyText;

struct DoublingCase {
  const char* name;
  CapacityField field;
  uint64_t page_bytes;
};

class PageListIncreaseCapacity : public ::testing::TestWithParam<DoublingCase> {};

// A row mark and a tracked pin are set before the change, so both text and pins must carry over
// into the replacement page.
TEST_P(PageListIncreaseCapacity, DoublingOneBudgetOfAStandardPage) {
  testing::CountingAllocator counting;
  PageList list{Allocator(counting.get())};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  testing::markRow(testing::screenPin(list, 3), 'q');
  TrackedPin* pin = list.trackPin(Pin{list.first(), 5, 6}).value();
  // Counted after init and trackPin, so the one extra block expected below can only come from the
  // enlargement.
  const size_t live = counting.liveBlocks();
  const Expected<PageNode*, PageListError> node = list.increaseCapacity(list.first(), GetParam().field);
  ASSERT_TRUE(node.has_value());
  EXPECT_EQ(list.first(), *node);
  EXPECT_EQ((*node)->page.memory_len, GetParam().page_bytes);
  // The list has a single page, so its byte total must equal that page's length; a total that
  // still included the replaced page would be larger.
  EXPECT_EQ(list.pageSize(), GetParam().page_bytes);
  EXPECT_EQ(counting.liveBlocks(), live + 1) << "larger pages come from the allocator";
  EXPECT_EQ(testing::rowMark(testing::screenPin(list, 3)), uint32_t{'q'});
  EXPECT_EQ(pin->pin(), (Pin{*node, 5, 6}));
  EXPECT_EQ(verifyText(list), "ok");
  // Called by hand so that the block count can be compared with zero while the counting allocator
  // still exists.
  list.deinit();
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fields, PageListIncreaseCapacity,
                         ::testing::Values(DoublingCase{"Styles", CapacityField::Styles, 413'696},
                                           DoublingCase{"GraphemeBytes", CapacityField::GraphemeBytes, 442'368},
                                           DoublingCase{"HyperlinkBytes", CapacityField::HyperlinkBytes, 413'696},
                                           DoublingCase{"StringBytes", CapacityField::StringBytes, 413'696}),
                         [](const ::testing::TestParamInfo<DoublingCase>& info) { return info.param.name; });

// Uses plain TEST, which derives from ::testing::Test and not from the parameterized class of the
// same name, so GetParam is not available here.
TEST(PageListIncreaseCapacity, StylesDoubleToTwoHundredFiftySixAndTheChangeIsLogged) {
  testing::LogCapture log;
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  const Expected<PageNode*, PageListError> node = list.increaseCapacity(list.first(), CapacityField::Styles);
  ASSERT_TRUE(node.has_value());
  EXPECT_EQ((*node)->page.capacity.styles, 256);
  // The capture starts before init, so exactly one piece also means that building the list logged
  // nothing.
  ASSERT_EQ(log.pieces().size(), 1u);
  EXPECT_EQ(log.pieces()[0].level, 2u);
  EXPECT_EQ(log.pieces()[0].scope, "page_list");
  EXPECT_EQ(log.pieces()[0].message,
            "adjusting page capacity=.{ .cols = 80, .rows = 575, .styles = 256, .hyperlink_bytes = 192, "
            ".grapheme_bytes = 8192, .string_bytes = 2048 }");
}

// With no field given, the page is rebuilt at its present capacity. Styles get new ids in the
// order in which cells are met from the top: the third style sits in row 2 and becomes 1, the
// second sits in row 4 and becomes 2.
TEST(PageListIncreaseCapacity, SameCapacityRenumbersLivingStylesInOrderOfUse) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  Page& page = list.first()->page;
  const uint16_t dead = page.styles.add(page.memory, testing::paletteStyle(1)).value();
  const uint16_t second = page.styles.add(page.memory, testing::paletteStyle(2)).value();
  const uint16_t third = page.styles.add(page.memory, testing::paletteStyle(3)).value();
  // Drops the reference that add returned, leaving a style no cell uses. It must not take up an id
  // in the rebuilt page. The other two references pass to the cells below.
  page.styles.release(page.memory, dead);
  page.getCell(2, 0).setStyleId(third);
  page.getCell(4, 0).setStyleId(second);
  page.getRow(2).setStyled(true);
  page.getRow(4).setStyled(true);
  page.dirty = true;
  ASSERT_EQ(verifyText(list), "ok");
  const Expected<PageNode*, PageListError> node = list.increaseCapacity(list.first(), std::nullopt);
  ASSERT_TRUE(node.has_value());
  Page& fresh = (*node)->page;
  EXPECT_EQ(fresh.capacity, page.capacity);
  EXPECT_EQ(fresh.getCell(2, 0).styleId(), 1);
  EXPECT_EQ(fresh.getCell(4, 0).styleId(), 2);
  EXPECT_EQ(fresh.styles.get(fresh.memory, 1), testing::paletteStyle(3));
  EXPECT_EQ(fresh.styles.get(fresh.memory, 2), testing::paletteStyle(2));
  EXPECT_TRUE(fresh.dirty);
  EXPECT_EQ(verifyText(list), "ok");
}

// Doubling 40,000 would give 80,000, so the budget stops at 65,535. A second call has nothing left
// to add and reports OutOfSpace instead of returning an equal page.
TEST(PageListIncreaseCapacity, StylesSaturateThenRunOutOfSpace) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  Capacity many = list.first()->page.capacity;
  many.styles = 40'000;
  // Placed after the last page, so list.last() can later show that the failed call replaced
  // nothing.
  PageNode* node = list.createPage(many, list.last()).value();
  const Expected<PageNode*, PageListError> saturated = list.increaseCapacity(node, CapacityField::Styles);
  ASSERT_TRUE(saturated.has_value());
  EXPECT_EQ((*saturated)->page.capacity.styles, 65'535);
  const Expected<PageNode*, PageListError> beyond = list.increaseCapacity(*saturated, CapacityField::Styles);
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error(), PageListError::OutOfSpace);
  EXPECT_EQ(list.last(), *saturated) << "the list is unchanged";
  EXPECT_EQ(verifyText(list), "ok");
}

// Works on Capacity values alone, so these huge sizes are computed without building a list.
TEST(PageListIncreaseCapacity, ThirtyTwoBitBudgetsSaturateAndPagesStayBelowFourGibibytes) {
  Capacity capacity = kStandardCapacity;
  // Twice 2^31 is 2^32, one more than a 32-bit budget can hold. Even cut to the maximum, the
  // strings leave no room for the rest of a page below 4 GiB.
  capacity.string_bytes = 2'147'483'648u;
  const Expected<Capacity, PageListError> saturated = increasedCapacity(capacity, CapacityField::StringBytes);
  ASSERT_FALSE(saturated.has_value()) << "a page of 4 GiB of strings would not fit in 32 bits";
  EXPECT_EQ(saturated.error(), PageListError::OutOfSpace);
  capacity.string_bytes = 4'294'967'295u;
  EXPECT_FALSE(increasedCapacity(capacity, CapacityField::StringBytes).has_value());
  capacity = kStandardCapacity;
  // 2^28 doubles to 2^29 and still fits, so the refusals above come from the size and not from
  // large budgets as such.
  capacity.grapheme_bytes = 1u << 28;
  const Expected<Capacity, PageListError> doubled = increasedCapacity(capacity, CapacityField::GraphemeBytes);
  ASSERT_TRUE(doubled.has_value());
  EXPECT_EQ(doubled->grapheme_bytes, 1u << 29);
}

// A first run counts what init allocates. The second run repeats the same init with an allocator
// that refuses the following allocation, which is the one for the enlarged page.
TEST(PageListIncreaseCapacity, OutOfMemoryLeavesTheListUnchanged) {
  size_t allocations = 0;
  {
    testing::CountingAllocator counting;
    PageList list{Allocator(counting.get())};
    ASSERT_TRUE(list.init(80, 24, 0).has_value());
    allocations = counting.allocations();
  }
  testing::FailingAllocator refusing(allocations + 1);
  PageList list{Allocator(refusing.get())};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  PageNode* node = list.first();
  const Expected<PageNode*, PageListError> larger = list.increaseCapacity(node, CapacityField::Styles);
  ASSERT_FALSE(larger.has_value());
  EXPECT_EQ(larger.error(), PageListError::OutOfMemory);
  EXPECT_EQ(list.first(), node);
  EXPECT_EQ(list.pageSize(), kStandardPageSize);
  EXPECT_EQ(verifyText(list), "ok");
}

// Plain text lives in the cells themselves, so the marker adds nothing to the side data budgets.
TEST(PageExactRowCapacity, PlainRowsNeedNoSideData) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  testing::markRow(testing::screenPin(list, 0), 'a');
  const Capacity exact = list.first()->page.exactRowCapacity(0, 24);
  EXPECT_EQ(exact.cols, 80);
  EXPECT_EQ(exact.rows, 24);
  EXPECT_EQ(exact.styles, 0);
  EXPECT_EQ(exact.grapheme_bytes, 0u);
  EXPECT_EQ(exact.string_bytes, 0u);
  EXPECT_EQ(exact.hyperlink_bytes, 0);
}

// 22,000 cells give 48 * 1375 = 66,000 bytes. Kept in 16 bits without a limit, that would wrap to
// 464 and describe a page far too small for its links.
TEST(PageExactRowCapacity, ManyHyperlinkedCellsSaturateInsteadOfWrapping) {
  Capacity capacity{200, 120, 16, 65'535, 0, 64};
  testing::PageBuffer buffer(capacity);
  Page& page = buffer.page;
  const Hyperlink link = Hyperlink::withImplicitId(1, testing::pageString(page, "http://x/"));
  const uint16_t id = page.hyperlink_set.add(page.memory, link, page.hyperlinkContext()).value();
  constexpr uint32_t kLinkedCells = 22'000;  // 48 * ceil(22000 / 16) is above 65,535
  for (uint32_t i = 0; i < kLinkedCells; ++i) {
    Row& row = page.getRow(static_cast<uint16_t>(i / 200));
    // The add above already counts for the first cell; each further cell needs its own reference
    // to the shared link.
    if (i > 0) page.hyperlink_set.use(page.memory, id);
    ASSERT_TRUE(page.setHyperlink(row, page.getCells(row)[i % 200], id).has_value()) << i;
  }
  ASSERT_EQ(testing::verifyText(page), "ok");
  EXPECT_EQ(page.exactRowCapacity(0, 120).hyperlink_bytes, 65'535);
}

}  // namespace
}  // namespace tvt
