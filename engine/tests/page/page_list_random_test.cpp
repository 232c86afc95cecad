// Random page list operations checked against a plain model: the marker in
// column 0 of every row, top to bottom. The list checker runs after every
// step.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "page_fixture.h"
#include "page_list_fixture.h"

namespace tvt {
namespace {

using testing::verifyText;

// The width keeps pages short, so a few steps are enough to fill, cross and recycle them.
constexpr uint16_t kCols = 400;  // about 115 rows per page: many page boundaries
constexpr uint16_t kRows = 30;

// Holds a page list next to a deque with one mark per row. Each step applies a random operation to
// both; those that only touch styles, pins, the viewport or capacity leave the deque as it is,
// because they must not change any mark. Call check after each step to find the first one that
// differs.
class RandomPageList {
 public:
  RandomPageList(uint64_t max_size, uint64_t seed) : rng_(seed) {
    // EXPECT is used because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(list_.init(kCols, kRows, max_size).has_value());
    model_.assign(kRows, 0);
  }

  // Growing has three chances in ten and the other operations one each, so the list tends to gain
  // the rows they work on.
  void step() {
    switch (pick(10)) {
      case 0: case 1: case 2: grow(); break;
      case 3: mark(); break;
      case 4: style(); break;
      case 5: shiftUp(); break;
      case 6: eraseHistory(); break;
      case 7: scroll(); break;
      case 8: pins(); break;
      case 9: enlarge(); break;
    }
  }

  void check() {
    ASSERT_EQ(verifyText(list_), "ok");
    // Compared before the walk, because model_[y] is read without a bounds check.
    ASSERT_EQ(list_.totalRows(), model_.size());
    uint64_t y = 0;
    for (const PageNode* node = list_.first(); node; node = node->next) {
      for (uint16_t row = 0; row < node->page.size.rows; ++row, ++y) {
        ASSERT_EQ(testing::rowMark(Pin{const_cast<PageNode*>(node), row, 0}), model_[y]) << "row " << y;
      }
    }
    const std::optional<Point> top = list_.pointFromPin(PointTag::Screen, list_.getTopLeft(PointTag::Viewport));
    ASSERT_TRUE(top.has_value());
    // A whole screen of rows must fit below the top of the viewport, wherever scrolling or erasing
    // has left it.
    ASSERT_LE(top->y + uint64_t{kRows}, model_.size());
  }

 private:
  // Returns a value from 0 to n - 1. n must not be 0, since n - 1 would wrap around, so callers
  // check for empty pins and empty history first.
  uint64_t pick(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng_); }
  uint64_t historyRows() const { return model_.size() - kRows; }

  void grow() {
    // Adds 1 to 150 rows, so one step can fill more than a whole page.
    for (uint64_t n = 1 + pick(150); n > 0; --n) {
      ASSERT_TRUE(list_.grow().has_value());
      model_.push_back(0);
      while (model_.size() > list_.totalRows()) model_.pop_front();  // a recycled page
    }
  }

  void mark() {
    const uint32_t y = static_cast<uint32_t>(pick(model_.size()));
    // Marks are not reused, so a lost, doubled or misplaced row can be told from its neighbors.
    const uint32_t value = next_mark_++;
    testing::markRow(testing::screenPin(list_, y), value);
    model_[y] = value;
  }

  // A styled cell in column 1, so rows copied between pages carry side data.
  void style() {
    const Pin at = testing::screenPin(list_, static_cast<uint32_t>(pick(model_.size())), 1);
    Page& page = at.node->page;
    Cell& cell = testing::cellAt(at);
    // Overwriting an id would leave the old style's reference without a cell.
    if (cell.styleId() != 0) return;
    const Style wanted = testing::rgbStyle(static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)), 3);
    const Expected<uint16_t, SetError> id = page.styles.add(page.memory, wanted);
    if (!id) return;  // the page is full of styles; other steps enlarge pages
    cell.setStyleId(*id);
    testing::rowAt(at).setStyled(true);
  }

  void shiftUp() {
    const uint32_t y = static_cast<uint32_t>(pick(kRows));
    const uint64_t limit = pick(kRows + 20);
    ASSERT_TRUE(list_.eraseRowShiftUp(Point{PointTag::Active, 0, y}, limit).has_value());
    const uint64_t first = historyRows() + y;
    // The region ends at the last row at the latest: with 30 rows, y = 25 and limit = 40 it covers
    // rows 25 to 29. A limit of 0 moves nothing and only blanks the row.
    const uint64_t last = std::min<uint64_t>(first + limit, model_.size() - 1);
    for (uint64_t i = first; i < last; ++i) model_[i] = model_[i + 1];
    model_[last] = 0;
  }

  void eraseHistory() {
    if (historyRows() == 0) return;
    if (pick(3) == 0) {
      list_.eraseRows(std::nullopt);
      model_.erase(model_.begin(), model_.begin() + static_cast<std::ptrdiff_t>(historyRows()));
      return;
    }
    const uint32_t bottom = static_cast<uint32_t>(pick(historyRows()));
    list_.eraseRows(Point{PointTag::History, 0, bottom});
    // The bottom row is erased too, hence the + 1: bottom = 9 removes ten rows.
    model_.erase(model_.begin(), model_.begin() + bottom + 1);
  }

  void scroll() {
    switch (pick(5)) {
      case 0: list_.scroll(Scroll::toRow(pick(model_.size()))); break;
      case 1: list_.scroll(Scroll::deltaRow(static_cast<int64_t>(pick(400)) - 200)); break;
      case 2: list_.scroll(Scroll::top()); break;
      case 3: list_.scroll(Scroll::active()); break;
      case 4: list_.scroll(Scroll::toPin(testing::screenPin(list_, static_cast<uint32_t>(pick(model_.size())))));
    }
  }

  void pins() {
    if (!pins_.empty() && pick(2) == 0) {
      const size_t i = pick(pins_.size());
      list_.untrackPin(pins_[i]);
      // Forgotten as soon as it is untracked, so a later step cannot release the same pin twice.
      pins_.erase(pins_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
    const Pin at = testing::screenPin(list_, static_cast<uint32_t>(pick(model_.size())),
                                      static_cast<uint16_t>(pick(kCols)));
    pins_.push_back(list_.trackPin(at).value());
  }

  void enlarge() {
    PageNode* node = list_.first();
    // Picks one of the first four pages, or the last one if the list is shorter.
    for (uint64_t n = pick(4); n > 0 && node->next; --n) node = node->next;
    // Half of the calls rebuild the page at the same capacity, and the others double its styles.
    const std::optional<CapacityField> field =
        pick(2) == 0 ? std::nullopt : std::optional<CapacityField>(CapacityField::Styles);
    ASSERT_TRUE(list_.increaseCapacity(node, field).has_value());
  }

  PageList list_{Allocator()};
  std::deque<uint32_t> model_;
  std::vector<TrackedPin*> pins_;
  std::mt19937_64 rng_;
  uint32_t next_mark_ = 1;
};

// The two cases with the small limit differ only in the seed, which gives another sequence of
// operations.
struct RandomCase {
  const char* name;
  uint64_t max_size;
  uint64_t seed;
};

class PageListRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(PageListRandom, MatchesTheModel) {
  RandomPageList random(GetParam().max_size, GetParam().seed);
  for (int i = 0; i < 600; ++i) {
    random.step();
    // A failed ASSERT inside check only returns from check, so this wrapper is needed to stop the
    // loop at the step that went wrong.
    ASSERT_NO_FATAL_FAILURE(random.check()) << "step " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, PageListRandom,
                         ::testing::Values(RandomCase{"NoScrollback", 0, 1}, RandomCase{"SmallLimit", 2'000'000, 2},
                                           RandomCase{"LargeLimit", 50'000'000, 3},
                                           RandomCase{"SmallLimitAgain", 2'000'000, 4}),
                         [](const ::testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tvt
