/*
 * Checks moving the viewport through a PageList's history, walking its rows, pages and prompts,
 * and ordering the two ends of a selection. The viewport is Top, Active or a Pin on some row; a
 * scroll that reaches row 0 or the active area ends in Top or Active instead of a pin. The
 * fixture's list has 1,200 rows and a screen of 24, so the active area begins at row 1176. Its
 * pages hold 575, 575 and 50 rows, which the expected chunks rest on.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page/selection.h"
#include "page_list_fixture.h"

namespace tvt {
namespace {

using testing::screenPin;
using testing::verifyText;

class PageListScroll : public ::testing::Test {
 protected:
  void SetUp() override {
    // The large size limit leaves room for all 1,200 rows, so screen row numbers stay valid
    // throughout a test.
    ASSERT_TRUE(list_.init(80, 24, 100'000'000).has_value());
    testing::growTo(list_, 1200);  // 1176 history rows over three pages
  }

  // The viewport's top row as a screen row.
  uint32_t viewportTop() const {
    return list_.pointFromPin(PointTag::Screen, list_.getTopLeft(PointTag::Viewport)).value().y;
  }

  PageList list_{Allocator()};
};

// Row 1200 - 24 = 1176 is the first active row, which makes 1175 the last one that still needs a
// pin.
TEST_F(PageListScroll, RowZeroIsTopAndTheActiveTopIsActive) {
  list_.scroll(Scroll::toRow(0));
  EXPECT_EQ(list_.viewport(), ViewportTag::Top);
  list_.scroll(Scroll::toRow(1176));
  EXPECT_EQ(list_.viewport(), ViewportTag::Active);
  list_.scroll(Scroll::toRow(1175));
  EXPECT_EQ(list_.viewport(), ViewportTag::Pin);
  EXPECT_EQ(viewportTop(), 1175u);
  EXPECT_EQ(verifyText(list_), "ok");
}

// An absolute scroll leaves its row offset recorded, and one made while an offset is recorded must
// land just as exactly: 305 is in the same page as 300, 900 in the next.
TEST_F(PageListScroll, AbsoluteRowsMoveThroughTheCachedOffset) {
  list_.scroll(Scroll::toRow(300));
  EXPECT_EQ(list_.viewportPinRowOffset(), 300u);
  list_.scroll(Scroll::toRow(305));
  EXPECT_EQ(viewportTop(), 305u);
  EXPECT_EQ(list_.viewportPinRowOffset(), 305u);
  list_.scroll(Scroll::toRow(900));
  EXPECT_EQ(viewportTop(), 900u);
  EXPECT_EQ(verifyText(list_), "ok");
}

// A relative scroll from the active area pins a row without working out its offset, so none is
// recorded. One row down again reaches 1176, which is Active and not a pin.
TEST_F(PageListScroll, OneRowUpFromActiveAndBack) {
  list_.scroll(Scroll::deltaRow(-1));
  EXPECT_EQ(list_.viewport(), ViewportTag::Pin);
  EXPECT_EQ(viewportTop(), 1175u);
  EXPECT_FALSE(list_.viewportPinRowOffset().has_value());
  list_.scroll(Scroll::deltaRow(1));
  EXPECT_EQ(list_.viewport(), ViewportTag::Active);
}

// From 1176 the first step goes to 1076, and the second would pass row 0, so it stops there.
// Overshooting downwards ends in Active in the same way.
TEST_F(PageListScroll, PastTheFirstRowIsTop) {
  list_.scroll(Scroll::deltaRow(-100));
  list_.scroll(Scroll::deltaRow(-5000));
  EXPECT_EQ(list_.viewport(), ViewportTag::Top);
  list_.scroll(Scroll::deltaRow(-3));
  EXPECT_EQ(list_.viewport(), ViewportTag::Top) << "up from the top does nothing";
  list_.scroll(Scroll::deltaRow(10));
  EXPECT_EQ(viewportTop(), 10u);
  list_.scroll(Scroll::deltaRow(5000));
  EXPECT_EQ(list_.viewport(), ViewportTag::Active);
}

// The viewport shows whole rows, so the pin's column 9 is reset to 0. Row 1180 is within the
// active area, 1176 to 1199, and so gives Active rather than a pin.
TEST_F(PageListScroll, ScrollingToAPin) {
  list_.scroll(Scroll::toPin(screenPin(list_, 400, 9)));
  EXPECT_EQ(viewportTop(), 400u);
  EXPECT_EQ(list_.viewportPin()->pin().x, 0);
  list_.scroll(Scroll::toPin(screenPin(list_, 0)));
  EXPECT_EQ(list_.viewport(), ViewportTag::Top);
  list_.scroll(Scroll::toPin(screenPin(list_, 1180)));
  EXPECT_EQ(list_.viewport(), ViewportTag::Active);
}

// With a scrollback size of zero there is no history to show, so every kind of request leaves the
// viewport where it is.
TEST(PageListScrollNoScrollback, EveryScrollStaysActive) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 0).has_value());
  testing::growTo(list, 200);
  for (const Scroll& scroll : {Scroll::top(), Scroll::toRow(5), Scroll::deltaRow(-3), Scroll::deltaPrompt(-1),
                               Scroll::toPin(Pin{list.first(), 2, 0})}) {
    list.scroll(scroll);
    EXPECT_EQ(list.viewport(), ViewportTag::Active);
  }
}

// The rows asked for are all above 65,535, so an offset cut to 16 bits would land elsewhere. The
// last, 299,975, is the row just above the active area.
TEST(PageListScrollLong, AbsoluteScrollReachesEveryRowOfALongHistory) {
  PageList list{Allocator()};
  ASSERT_TRUE(list.init(80, 24, 1'000'000'000).has_value());
  testing::growTo(list, 300'000);
  for (const uint64_t row : {uint64_t{70'000}, uint64_t{150'000}, uint64_t{229'000}, uint64_t{299'975}}) {
    // Going back to the active area first makes each jump start from there and not from the
    // previous pin.
    list.scroll(Scroll::active());
    list.scroll(Scroll::toRow(row));
    ASSERT_EQ(list.viewport(), ViewportTag::Pin) << row;
    EXPECT_EQ(list.pointFromPin(PointTag::Screen, list.viewportPin()->pin())->y, row);
  }
  EXPECT_EQ(verifyText(list), "ok");
}

void markPrompts(PageList& list, const std::vector<std::pair<uint32_t, SemanticPrompt>>& marks) {
  for (const auto& [y, mark] : marks) testing::rowAt(screenPin(list, y)).setSemanticPrompt(mark);
}

// Rows 100 to 102 are one prompt. Going up, the walk meets its continuation rows first but must
// still report row 100, and just once.
TEST_F(PageListScroll, PromptsAreReportedOnceAtTheirFirstRowBothWays) {
  markPrompts(list_, {{100, SemanticPrompt::Prompt},
                      {101, SemanticPrompt::PromptContinuation},
                      {102, SemanticPrompt::PromptContinuation},
                      {500, SemanticPrompt::Prompt}});
  std::vector<uint32_t> down;
  PromptIterator forward = list_.promptIterator(Direction::RightDown, screenPin(list_, 0), std::nullopt);
  while (const std::optional<Pin> p = forward.next()) down.push_back(list_.pointFromPin(PointTag::Screen, *p)->y);
  EXPECT_EQ(down, (std::vector<uint32_t>{100, 500}));
  std::vector<uint32_t> up;
  PromptIterator backward = list_.promptIterator(Direction::LeftUp, screenPin(list_, 1199), std::nullopt);
  while (const std::optional<Pin> p = backward.next()) up.push_back(list_.pointFromPin(PointTag::Screen, *p)->y);
  EXPECT_EQ(up, (std::vector<uint32_t>{500, 100}));
}

// The search starts at the viewport's top row, 1176, so the prompt at 1190 is not above it and the
// first step up finds 500. Row 101 continues the prompt at 100 and is no stop of its own. On the
// way down 1190 is reached, but it is in the active area.
TEST_F(PageListScroll, ByPrompts) {
  markPrompts(list_, {{100, SemanticPrompt::Prompt},
                      {101, SemanticPrompt::PromptContinuation},
                      {500, SemanticPrompt::Prompt},
                      {1190, SemanticPrompt::Prompt}});
  list_.scroll(Scroll::deltaPrompt(-1));
  EXPECT_EQ(viewportTop(), 500u);
  list_.scroll(Scroll::deltaPrompt(-1));
  EXPECT_EQ(viewportTop(), 100u);
  list_.scroll(Scroll::deltaPrompt(-1));
  EXPECT_EQ(viewportTop(), 100u) << "no prompt above: nothing changes";
  list_.scroll(Scroll::deltaPrompt(1));
  EXPECT_EQ(viewportTop(), 500u);
  list_.scroll(Scroll::deltaPrompt(1));
  EXPECT_EQ(list_.viewport(), ViewportTag::Active) << "the next prompt is in the active area";
}

// The lower limit is inclusive while a chunk's end is exclusive, so rows 5 to 7 give an end of 8.
TEST_F(PageListScroll, PageChunksWithinOneNode) {
  PageIterator chunks = list_.pageIterator(Direction::RightDown, Pin{list_.first(), 5, 0}, Pin{list_.first(), 7, 0});
  const std::optional<PageChunk> chunk = chunks.next();
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(chunk->node, list_.first());
  EXPECT_EQ(chunk->start, 5);
  EXPECT_EQ(chunk->end, 8);
  EXPECT_FALSE(chunks.next().has_value());
}

// Rows 500 to 574 are the last 75 of the first page, the second page is covered whole with 575,
// and row 1150 is the first of the third.
TEST_F(PageListScroll, PageChunksAcrossNodesBothWays) {
  const Pin top = screenPin(list_, 500);
  const Pin bottom = screenPin(list_, 1150);
  std::vector<uint64_t> down;
  PageIterator forward = list_.pageIterator(Direction::RightDown, top, bottom);
  while (const std::optional<PageChunk> c = forward.next()) down.push_back(c->end - c->start);
  EXPECT_EQ(down, (std::vector<uint64_t>{75, 575, 1}));
  std::vector<uint64_t> up;
  PageIterator backward = list_.pageIterator(Direction::LeftUp, bottom, top);
  while (const std::optional<PageChunk> c = backward.next()) up.push_back(c->end - c->start);
  EXPECT_EQ(up, (std::vector<uint64_t>{1, 575, 75}));
}

// Row 575 is the first of the second page, so the walk crosses a page boundary.
TEST_F(PageListScroll, RowIteratorYieldsEveryRowInOrder) {
  std::vector<uint32_t> rows;
  RowIterator it = list_.rowIterator(Direction::RightDown, Point{PointTag::Screen, 0, 570}, Point{PointTag::Screen, 0, 575});
  while (const std::optional<Pin> p = it.next()) rows.push_back(list_.pointFromPin(PointTag::Screen, *p)->y);
  EXPECT_EQ(rows, (std::vector<uint32_t>{570, 571, 572, 573, 574, 575}));
  rows.clear();
  // Going up, the first point is still the upper limit: with no lower one, the walk starts at the
  // last active row, 23, and ends at 20.
  RowIterator up = list_.rowIterator(Direction::LeftUp, Point{PointTag::Active, 0, 20}, std::nullopt);
  while (const std::optional<Pin> p = up.next()) rows.push_back(list_.pointFromPin(PointTag::Active, *p)->y);
  EXPECT_EQ(rows, (std::vector<uint32_t>{23, 22, 21, 20}));
  // The active area has rows 0 to 23, so the lower limit does not exist and nothing is yielded,
  // although the start is valid.
  RowIterator outside = list_.rowIterator(Direction::RightDown, Point{PointTag::Active, 0, 0}, Point{PointTag::Active, 0, 24});
  EXPECT_FALSE(outside.next().has_value());
}

struct OrderCase {
  uint32_t start_row, start_col, end_row, end_col;
  bool rectangle;
  SelectionOrder order;
};

// Joins the fixture's list with a table of cases, so that each case runs on a list of its own.
class SelectionOrderTest : public PageListScroll, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SelectionOrderTest, Orders) {
  const OrderCase& c = GetParam();
  Selection selection;
  // One end is a plain pin and the other a tracked one, so the order has to be found across both
  // forms.
  selection.start.plain = screenPin(list_, c.start_row, static_cast<uint16_t>(c.start_col));
  TrackedPin* end = list_.trackPin(screenPin(list_, c.end_row, static_cast<uint16_t>(c.end_col))).value();
  selection.end.tracked = end;
  selection.rectangle = c.rectangle;
  EXPECT_EQ(selection.order(list_.first()), c.order);
}

// A rectangle is mirrored when rows and columns run in opposite directions: from row 10, column 5
// to row 2, column 8 goes up but to the right. Within one row the column decides, and equal ends
// count as Forward. Without a rectangle the row comes first, so 3, 9 to 700, 1 is Forward, here
// with the ends in different pages.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionOrderTest,
    ::testing::Values(OrderCase{10, 5, 2, 8, true, SelectionOrder::MirroredReverse},
                      OrderCase{10, 8, 2, 5, true, SelectionOrder::Reverse},
                      OrderCase{2, 8, 10, 5, true, SelectionOrder::MirroredForward},
                      OrderCase{2, 5, 10, 8, true, SelectionOrder::Forward},
                      OrderCase{4, 6, 4, 5, true, SelectionOrder::Reverse},
                      OrderCase{4, 5, 4, 5, true, SelectionOrder::Forward},
                      OrderCase{700, 1, 3, 9, false, SelectionOrder::Reverse},
                      OrderCase{3, 9, 700, 1, false, SelectionOrder::Forward},
                      OrderCase{3, 9, 3, 9, false, SelectionOrder::Forward}));

}  // namespace
}  // namespace tvt
