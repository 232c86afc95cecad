// Random mixed page operations checked against a plain model of the cells,
// with the page checker run after every batch.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "page_fixture.h"

namespace tvt {
namespace {

// Must stay at 256 or below, because poolStyle narrows the index to a byte and larger ones would
// repeat colors.
constexpr int kStylePool = 150;
constexpr int kLinkPool = 12;

// Odd indexes get a palette color, even ones an RGB color, and multiples of three are italic as
// well. Index 6 is thus an italic RGB style and 7 a plain palette one.
Style poolStyle(int i) {
  Style style = i % 2 ? testing::paletteStyle(static_cast<uint8_t>(i)) : testing::rgbStyle(static_cast<uint8_t>(i), 1, 2);
  style.set(style_flag::kItalic, i % 3 == 0);
  return style;
}

// The length grows with k, from 22 bytes for 0 to 89 for 11, so links ask the string allocator for
// runs of different size.
std::string poolUri(int k) { return "https://example.com/" + std::to_string(k) + "/" + std::string(k * 6, 'p'); }
std::string poolId(int k) { return "link-" + std::to_string(k); }
// Even links carry an explicit id string and odd ones a number, so both ways of storing an id are
// used.
bool poolExplicit(int k) { return k % 2 == 0; }

// The expected content of one cell. A style or link of -1 means none; other values are pool
// indexes, not ids in the page, so they stay valid when a rebuild renumbers those. Extra holds the
// code points after the first.
struct ModelCell {
  uint32_t cp = 0;
  int style = -1;
  std::vector<uint32_t> extra;
  int link = -1;
};

// Applies each random operation to a real page and to a flat array of model cells, then compares
// the two. An operation that the page refuses for lack of room must leave the model unchanged or
// blank the affected cells in both. The model is row-major and as wide as the page. A fixed seed
// repeats the same run with the same standard library.
class RandomPage {
 public:
  RandomPage(const Capacity& capacity, uint16_t rows, uint64_t seed)
      : buffer_(std::make_unique<testing::PageBuffer>(capacity, rows)),
        model_(size_t{rows} * capacity.cols),
        rng_(seed) {}

  void step() {
    const uint16_t y = pick(page().size.rows);
    const uint16_t x = pick(page().size.cols);
    switch (pick(10)) {
      case 0: case 1: setStyle(y, x, static_cast<int>(pick(kStylePool))); break;
      case 2: case 3: appendGrapheme(y, x); break;
      case 4: case 5: setLink(y, x, static_cast<int>(pick(kLinkPool))); break;
      case 6: clearCells(y); break;
      case 7: moveCells(y); break;
      case 8: pick(2) ? clearOne(y, x) : cloneRow(y); break;
      // One draw in ten lands here and one in 500 of those rebuilds, so about one step in 5000
      // replaces the page.
      default: pick(500) ? writeCodepoint(y, x) : rebuild(); break;
    }
  }

  // The page's cells say what the model says, and the page is consistent.
  void check(int batch) {
    // Consistency comes first, since the cell checks below read through the maps and sets that it
    // covers.
    ASSERT_EQ(testing::verifyText(page()), "ok") << "batch " << batch;
    for (uint16_t y = 0; y < page().size.rows; ++y) {
      for (uint16_t x = 0; x < page().size.cols; ++x) checkCell(y, x, batch);
    }
  }

 private:
  // Gives 0 to n - 1. n must be at least 1: with 0 the upper bound would wrap around to the
  // largest 32-bit value.
  uint16_t pick(uint32_t n) { return static_cast<uint16_t>(std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_)); }
  Page& page() { return buffer_->page; }
  ModelCell& model(uint16_t y, uint16_t x) { return model_[size_t{y} * page().size.cols + x]; }
  Row& row(uint16_t y) { return page().getRow(y); }
  Cell& cell(uint16_t y, uint16_t x) { return page().getCells(row(y))[x]; }

  void setStyle(uint16_t y, uint16_t x, int i) {
    Cell& c = cell(y, x);
    // The cell gives up its reference and its id together, so the reference count still matches
    // the cells if add fails or the page is rebuilt below.
    if (c.styleId() != 0) page().styles.release(page().memory, c.styleId());
    c.setStyleId(0);
    model(y, x).style = -1;
    Expected<uint16_t, SetError> id = page().styles.add(page().memory, poolStyle(i));
    // The set asks for new ids rather than more room. Rebuilding renumbers them, after which the
    // add is tried once more; if that fails too, the cell stays unstyled in page and model.
    if (!id && id.error() == SetError::NeedsRehash) {
      rebuild();
      id = page().styles.add(page().memory, poolStyle(i));
    }
    if (!id) return;
    cell(y, x).setStyleId(*id);  // the page may have been rebuilt
    row(y).setStyled(true);
    model(y, x).style = i;
  }

  void appendGrapheme(uint16_t y, uint16_t x) {
    Cell& c = cell(y, x);
    // Extra code points need a base character, so an empty cell first gets one, which stays in
    // both page and model even if the append fails.
    if (c.codepoint() == 0) writeCodepoint(y, x);
    // Picks from the combining marks 0x300 to 0x36F.
    const uint32_t cp = 0x300 + pick(0x70);
    if (page().appendGrapheme(row(y), c, cp)) model(y, x).extra.push_back(cp);
  }

  void setLink(uint16_t y, uint16_t x, int k) {
    const std::string uri = poolUri(k);
    const std::string id_text = poolId(k);
    const auto store = [&](const std::string& s) {
      return storeString(page().memory, page().string_alloc, {reinterpret_cast<const uint8_t*>(s.data()), s.size()});
    };
    const std::optional<PageString> uri_s = store(uri);
    if (!uri_s) return;
    Hyperlink link = Hyperlink::withImplicitId(static_cast<uint32_t>(k), *uri_s);
    if (poolExplicit(k)) {
      const std::optional<PageString> id_s = store(id_text);
      if (!id_s) {
        // The URI was stored first and nothing refers to it yet, so it must be freed here or its
        // chunks would leak.
        page().string_alloc.free(page().memory, uri_s->offset.value, StringAllocator::chunksFor(uri_s->len));
        return;
      }
      link = Hyperlink::withExplicitId(*id_s, *uri_s);
    }
    const Expected<uint16_t, SetError> id = page().hyperlink_set.add(page().memory, link, page().hyperlinkContext());
    if (!id) {
      link.freeStrings(page());
      return;
    }
    if (!page().setHyperlink(row(y), cell(y, x), *id)) {
      // The add took a reference for this cell. Without the release, the count would exceed the
      // number of cells using the link.
      page().hyperlink_set.release(page().memory, *id);
      return;
    }
    // Reached only on success. The earlier returns keep the old model link, so a refused link must
    // leave the cell's former one in place.
    model(y, x).link = k;
  }

  void clearCells(uint16_t y) {
    const uint16_t left = pick(page().size.cols);
    // Right is exclusive. With 40 columns and left at 30, the draw gives 31 to 40, so the range is
    // never empty; one time in four it runs to the row's end.
    const uint16_t right = pick(4) == 0 ? page().size.cols : static_cast<uint16_t>(left + pick(page().size.cols - left) + 1);
    page().clearCells(row(y), left, right);
    for (uint16_t x = left; x < right; ++x) model(y, x) = ModelCell{};
  }

  void moveCells(uint16_t src_y) {
    // Adds 1 to rows - 1 modulo rows, so the target is never the source row. With 6 rows, source 4
    // and a draw of 3 give (4 + 1 + 3) % 6 = 2. The page needs at least two rows.
    const uint16_t dst_y = static_cast<uint16_t>((src_y + 1 + pick(page().size.rows - 1)) % page().size.rows);
    const bool whole = pick(4) == 0;
    const uint16_t len = whole ? page().size.cols : static_cast<uint16_t>(pick(page().size.cols) + 1);
    const uint16_t src_x = pick(page().size.cols - len + 1);
    const uint16_t dst_x = pick(page().size.cols - len + 1);
    page().moveCells(row(src_y), src_x, row(dst_y), dst_x, len);
    for (uint16_t i = 0; i < len; ++i) {
      model(dst_y, static_cast<uint16_t>(dst_x + i)) = model(src_y, static_cast<uint16_t>(src_x + i));
      // A move leaves blanks behind. Since the rows differ, blanking here cannot hit a cell still
      // to be copied.
      model(src_y, static_cast<uint16_t>(src_x + i)) = ModelCell{};
    }
  }

  void clearOne(uint16_t y, uint16_t x) {
    if (pick(2) == 0) {
      // The guard skips cells without extra code points, while clearHyperlink below is also called
      // on cells that have no link.
      if (cell(y, x).hasGrapheme()) page().clearGrapheme(cell(y, x));
      model(y, x).extra.clear();
    } else {
      page().clearHyperlink(cell(y, x));
      model(y, x).link = -1;
    }
  }

  // Copies a run of one row into another; a failed copy is blanked again.
  void cloneRow(uint16_t src_y) {
    const uint16_t dst_y = static_cast<uint16_t>((src_y + 1 + pick(page().size.rows - 1)) % page().size.rows);
    const uint16_t x0 = pick(page().size.cols);
    const uint16_t x1 = pick(3) == 0 ? page().size.cols : static_cast<uint16_t>(x0 + 1 + pick(page().size.cols - x0));
    if (!page().cloneRowFrom(page(), row(dst_y), row(src_y), x0, x1)) {
      ASSERT_EQ(testing::verifyText(page()), "ok") << "after a failed clone";
      // How far a failed clone got is not predicted, so the range is blanked in both page and
      // model to bring them back together.
      page().clearCells(row(dst_y), x0, x1);
      for (uint16_t x = x0; x < x1; ++x) model(dst_y, x) = ModelCell{};
      return;
    }
    for (uint16_t x = x0; x < x1; ++x) model(dst_y, x) = model(src_y, x);
  }

  // Clones every row into a fresh page of the same capacity, compacting ids.
  void rebuild() {
    auto fresh = std::make_unique<testing::PageBuffer>(page().capacity, page().size.rows);
    for (uint16_t y = 0; y < page().size.rows; ++y) {
      const Expected<void, CloneError> cloned =
          fresh->page.cloneRowFrom(page(), fresh->page.getRow(y), row(y), 0, page().size.cols);
      // The same capacity held these rows before, so a clone that doesn't fit is a test failure.
      // The old page stays in use then.
      ASSERT_TRUE(cloned.has_value()) << errorName(cloned.error());
    }
    // Destroys the old page, so any Cell or Row reference taken before a rebuild is dangling and
    // must be fetched again.
    buffer_ = std::move(fresh);
  }

  void writeCodepoint(uint16_t y, uint16_t x) {
    const uint32_t cp = pick(50) == 0 ? kKittyPlaceholder : 'a' + pick(26);
    // Replaces only the base character; style, link and extra code points stay, as they do in the
    // model.
    cell(y, x).setCodepoint(cp);
    // The checker reports a placeholder in a row without this flag. Writing a letter over the
    // placeholder later does not clear it.
    if (cp == kKittyPlaceholder) row(y).setKittyVirtualPlaceholder(true);
    model(y, x).cp = cp;
  }

  void checkCell(uint16_t y, uint16_t x, int batch) {
    const Cell& c = cell(y, x);
    const ModelCell& m = model(y, x);
    SCOPED_TRACE(::testing::Message() << "batch " << batch << " cell " << y << "," << x);
    ASSERT_EQ(c.codepoint(), m.cp);
    if (m.style < 0) {
      ASSERT_EQ(c.styleId(), 0);
    } else {
      ASSERT_NE(c.styleId(), 0);
      // Compares the style itself, because its id depends on the order of adds and on rebuilds.
      ASSERT_EQ(page().styles.get(page().memory, c.styleId()), poolStyle(m.style));
    }
    const auto extra = page().lookupGrapheme(c);
    ASSERT_EQ(extra ? std::vector<uint32_t>(extra->begin(), extra->end()) : std::vector<uint32_t>{}, m.extra);
    const std::optional<uint16_t> id = page().lookupHyperlink(c);
    ASSERT_EQ(id.has_value(), m.link >= 0);
    if (!id) return;
    const Hyperlink& link = page().hyperlink_set.get(page().memory, *id);
    ASSERT_EQ(testing::textOf(page(), link.uri), poolUri(m.link));
    if (poolExplicit(m.link)) {
      ASSERT_EQ(testing::textOf(page(), link.explicit_id), poolId(m.link));
    } else {
      ASSERT_EQ(link.implicit_id, static_cast<uint32_t>(m.link));
    }
  }

  std::unique_ptr<testing::PageBuffer> buffer_;
  std::vector<ModelCell> model_;
  std::mt19937_64 rng_;
};

struct RandomCase {
  const char* name;
  Capacity capacity;
  uint16_t rows;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.name; }

class PageRandomTest : public ::testing::TestWithParam<RandomCase> {};

TEST_P(PageRandomTest, MillionOperationsMatchTheModel) {
  constexpr int kBatches = 1000;
  constexpr int kBatchSize = 1000;
  RandomPage page(GetParam().capacity, GetParam().rows, 0x5EED);
  for (int batch = 0; batch < kBatches; ++batch) {
    for (int i = 0; i < kBatchSize; ++i) page.step();
    page.check(batch);
    // Fatal assertions in the helpers only leave the helper, so the test has to stop itself once
    // page and model disagree.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Small grids so operations meet each other; budgets from tight to roomy.
INSTANTIATE_TEST_SUITE_P(
    Capacities, PageRandomTest,
    ::testing::Values(RandomCase{"Standard", kStandardCapacity.adjust(uint16_t{40}).value(), 6},
                      RandomCase{"Roomy", Capacity{30, 8, 64, 48 * 16, 4096, 4096}, 8},
                      RandomCase{"Tight", Capacity{24, 6, 16, 48 * 4, 256, 256}, 6}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tvt
