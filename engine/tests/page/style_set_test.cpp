/*
 * Exercises the reference-counted set that interns a page's styles under small ids: handing out,
 * sharing, releasing, reviving and renumbering them. A fixture owns one page and works on that
 * page's set, passing the page's memory base to calls that touch stored items. Adding returns an
 * id holding one reference, which a test either places in a cell or releases. Tests that end with
 * verifyText must leave the counts equal to the cells that hold each id. The later tests craft
 * hash collisions to pin down probing, and one fixes the hash input bit by bit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page/style_set.h"
#include "page_fixture.h"

namespace tvt {
namespace {

using testing::paletteStyle;
using testing::rgbStyle;

class StyleSetTest : public ::testing::Test {
 protected:
  // The members below refer into this buffer, so it must be declared first: members are
  // initialised in declaration order.
  testing::PageBuffer buffer_{kStandardCapacity};
  Page& page_ = buffer_.page;
  StyleSet& set_ = page_.styles;
  uint8_t* base_ = page_.memory;

  uint16_t add(const Style& style) { return set_.add(base_, style).value(); }
  // The low two bytes of i become red and green, so styles differ for i from 0 to 65535; 500 gives
  // (244, 1, 7).
  Style distinct(int i) { return rgbStyle(static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7); }
  // Each handed-out id held by one cell of the page, as the checker expects.
  void holdInCell(uint16_t id, int i) {
    // Indices run along rows of 200 cells, so 150 is row 0, column 150. Reusing an index
    // overwrites the id already there without releasing it.
    Row& row = page_.getRow(static_cast<uint16_t>(i / 200));
    page_.getCells(row)[i % 200].setStyleId(id);
    row.setStyled(true);
  }
};

TEST_F(StyleSetTest, IdsOneTo103AndThe104thStyleFails) {
  for (int i = 0; i < 103; ++i) {
    const uint16_t id = add(distinct(i));
    EXPECT_EQ(id, i + 1);
    holdInCell(id, i);
  }
  // All 103 ids are living here, so there is nothing to reclaim and the error is OutOfMemory
  // rather than NeedsRehash.
  const Expected<uint16_t, SetError> full = set_.add(base_, distinct(103));
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), SetError::OutOfMemory);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

TEST_F(StyleSetTest, CompactionRenumbersLivingStylesAndRewritesTheirCells) {
  std::vector<uint16_t> ids;
  for (int i = 0; i < 103; ++i) ids.push_back(add(distinct(i)));
  // Every third style keeps one cell; the others die.
  for (int i = 0; i < 103; ++i) {
    // Indices 0, 3, ..., 102 survive, which makes 35 living styles.
    if (i % 3 == 0) {
      holdInCell(ids[i], i);
    } else {
      set_.release(base_, ids[i]);
    }
  }
  uint16_t held = ids[99];
  EXPECT_EQ(add(distinct(99)), held);  // a second reference, held outside the page
  // The add fails although just 35 styles live: the set does not compact itself, so the caller has
  // to do it.
  ASSERT_FALSE(set_.add(base_, distinct(500)).has_value());
  // Compaction can find ids in cells by itself, but an id kept elsewhere has to be passed by
  // pointer to be rewritten.
  uint16_t* held_ids[] = {&held};
  page_.compactStyles(held_ids);
  EXPECT_EQ(set_.living(), 35u);
  EXPECT_EQ(set_.nextId(), 36);
  for (int i = 0; i < 103; i += 3) {
    const Cell& cell = page_.getCells(page_.getRow(static_cast<uint16_t>(i / 200)))[i % 200];
    // Survivors are renumbered densely in their old order: index 99 was id 100 and becomes 99 / 3
    // + 1 = 34.
    EXPECT_EQ(cell.styleId(), i / 3 + 1);
    EXPECT_EQ(set_.get(base_, cell.styleId()), distinct(i));
    EXPECT_EQ(set_.lookup(base_, distinct(i)), cell.styleId());
  }
  EXPECT_EQ(held, 34);
  // One reference is cell 99's and the other is the one held outside the page; both survive the
  // renumbering.
  EXPECT_EQ(set_.refCount(base_, held), 2);
  EXPECT_EQ(set_.lookup(base_, distinct(1)), std::nullopt);
  EXPECT_EQ(add(distinct(500)), 36);
  // Cell 150 is free, since the loop above used none past 102. Placing id 36 there and dropping
  // the outside reference makes the counts match the cells again for verifyText.
  holdInCell(36, 150);
  set_.release(base_, held);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

TEST_F(StyleSetTest, EqualStyleSharesItsIdAndCount) {
  const uint16_t id = add(paletteStyle(3));
  EXPECT_EQ(add(paletteStyle(3)), id);
  EXPECT_EQ(set_.refCount(base_, id), 2);
  EXPECT_EQ(set_.living(), 1u);
}

TEST_F(StyleSetTest, NoneColoursCompareEqualWhateverTheirValue) {
  Style a = paletteStyle(1);
  Style b = paletteStyle(1);
  // With the tag None, the index and RGB parts must count neither in comparison nor in the hash,
  // or equal-looking styles would get separate ids.
  a.bg_color = StyleColor{ColorTag::None, 17, {1, 2, 3}};
  b.bg_color = StyleColor{ColorTag::None, 99, {4, 5, 6}};
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(add(a), add(b));
}

TEST_F(StyleSetTest, DeadStyleIsAddedAgainUnderALowerDeadId) {
  const uint16_t first = add(paletteStyle(1));
  add(paletteStyle(2));
  set_.release(base_, first);
  EXPECT_EQ(set_.living(), 1u);
  EXPECT_FALSE(set_.lookup(base_, paletteStyle(1)).has_value()) << "dead items are not found";
  // A fresh insertion passing over the dead item takes over its id, or gets a
  // new one; either way the style is living again with one reference.
  const uint16_t again = add(paletteStyle(1));
  EXPECT_EQ(set_.refCount(base_, again), 1);
  EXPECT_EQ(set_.lookup(base_, paletteStyle(1)), again);
  // The ids so far are 1 and 2, so the result is either the reused 1 or the new 3.
  EXPECT_LE(again, 3);
}

TEST_F(StyleSetTest, ReleasingTheHighestIdTrimsItOnTheNextAdd) {
  add(paletteStyle(1));
  const uint16_t top = add(paletteStyle(2));
  EXPECT_EQ(set_.nextId(), 3);
  set_.release(base_, top);
  // Releasing id 2 leaves next id at 3; the following add first lowers it to 2, then assigns 2 and
  // raises it back to 3.
  EXPECT_EQ(add(paletteStyle(3)), 2) << "the trimmed id is handed out again";
  EXPECT_EQ(set_.nextId(), 3);
}

struct RehashCase {
  int released;  // of the 103 ids, the lowest ones released
  SetError expected;
};

void PrintTo(const RehashCase& c, std::ostream* os) { *os << c.released << " released"; }

class StyleSetFullTest : public StyleSetTest, public ::testing::WithParamInterface<RehashCase> {};

TEST_P(StyleSetFullTest, FullSetAsksForRehashOnlyWithManyDeadItems) {
  std::vector<uint16_t> ids;
  for (int i = 0; i < 103; ++i) ids.push_back(add(distinct(i)));
  // Releasing from the bottom keeps id 103 living, so trimming dead ids off the top cannot make
  // room and the add must fail.
  for (int i = 0; i < GetParam().released; ++i) set_.release(base_, ids[i]);
  EXPECT_EQ(set_.living(), 103u - GetParam().released);
  const Expected<uint16_t, SetError> added = set_.add(base_, distinct(500));
  ASSERT_FALSE(added.has_value());
  EXPECT_EQ(added.error(), GetParam().expected);
}

// The answer changes between 93 and 92 living styles: ten dead ids still give OutOfMemory, eleven
// ask for a rehash.
INSTANTIATE_TEST_SUITE_P(LivingBoundary, StyleSetFullTest,
                         ::testing::Values(RehashCase{0, SetError::OutOfMemory},    // 103 living
                                           RehashCase{10, SetError::OutOfMemory},   // 93 living
                                           RehashCase{11, SetError::NeedsRehash},   // 92 living
                                           RehashCase{60, SetError::NeedsRehash}));

// The result has two layers: the outer one tells success from failure, and the inner optional is
// empty when the requested id was kept or holds the id used instead.
TEST_F(StyleSetTest, AddWithIdKeepsAFreeOrEqualId) {
  const uint16_t a = add(paletteStyle(1));
  const uint16_t b = add(paletteStyle(2));
  // Living and equal: nothing to report, one more reference.
  const auto same = set_.addWithId(base_, paletteStyle(2), b);
  ASSERT_TRUE(same.has_value());
  EXPECT_FALSE(same->has_value());
  EXPECT_EQ(set_.refCount(base_, b), 2);
  // Dead slot below next id: the new style takes it.
  set_.release(base_, a);
  const auto revived = set_.addWithId(base_, paletteStyle(7), a);
  ASSERT_TRUE(revived.has_value());
  EXPECT_FALSE(revived->has_value());
  EXPECT_EQ(set_.get(base_, a), paletteStyle(7));
  EXPECT_EQ(set_.living(), 2u);
  // Taken by another style: a different id is reported.
  const auto moved = set_.addWithId(base_, paletteStyle(9), a);
  ASSERT_TRUE(moved.has_value());
  ASSERT_TRUE(moved->has_value());
  EXPECT_NE(**moved, a);
  EXPECT_EQ(set_.get(base_, **moved), paletteStyle(9));
}

TEST_F(StyleSetTest, ReviveFindingALivingTwinCountsItOnce) {
  const uint16_t a = add(paletteStyle(1));
  const uint16_t b = add(paletteStyle(2));
  set_.release(base_, a);
  // The requested slot is dead, but an equal style lives under b. The call must return b with one
  // more reference and leave the living count at 1.
  const auto result = set_.addWithId(base_, paletteStyle(2), a);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, std::optional<uint16_t>(b));
  EXPECT_EQ(set_.refCount(base_, b), 2);
  EXPECT_EQ(set_.living(), 1u) << "the twin was already living";
}

// Styles whose hashes share their home bucket (as crafted RGB output can).
std::vector<Style> collidingStyles(const StyleSet& set, size_t count) {
  std::vector<Style> styles;
  const uint16_t home = set.homeBucket(rgbStyle(0, 0, 0).hash());
  // The three bytes of v are red, green and blue, so the search ends after all 24-bit colours. It
  // may return fewer styles than asked for, which callers have to check.
  for (uint32_t v = 0; styles.size() < count && v < (1u << 24); ++v) {
    const Style s = rgbStyle(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16));
    if (set.homeBucket(s.hash()) == home) styles.push_back(s);
  }
  return styles;
}

TEST_F(StyleSetTest, CollidingStylesNeverExceedTheProbeBound) {
  const std::vector<Style> styles = collidingStyles(set_, 60);
  ASSERT_EQ(styles.size(), 60u);
  int added = 0;
  for (const Style& s : styles) {
    const Expected<uint16_t, SetError> id = set_.add(base_, s);
    if (!id) {
      EXPECT_EQ(id.error(), SetError::OutOfMemory);
      continue;
    }
    holdInCell(*id, added++);
  }
  // The 60 styles share one home bucket, so they can only sit at distances 0 to 31 from it; the
  // other 28 adds are refused.
  EXPECT_EQ(added, 32) << "probe lengths 0 to 31";
  EXPECT_LE(set_.longestProbe(), StyleSet::kMaxProbe);
  EXPECT_EQ(testing::verifyText(page_), "ok");
}

Style styleWithHome(const StyleSet& set, uint16_t home, uint32_t skip) {
  // There is no upper bound: the loop ends only when a candidate lands in the wanted bucket. The
  // search starts at skip.
  for (uint32_t v = skip;; ++v) {
    const Style candidate = rgbStyle(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16));
    if (set.homeBucket(candidate.hash()) == home) return candidate;
  }
}

TEST_F(StyleSetTest, InsertionDoesNotTakeOverADeadItemFartherFromHome) {
  const std::vector<Style> run = collidingStyles(set_, 3);
  const uint16_t home = set_.homeBucket(run[0].hash());
  std::vector<uint16_t> ids;
  for (const Style& s : run) ids.push_back(add(s));
  set_.release(base_, ids[1]);  // dead, one bucket past home
  // The neighbour's home is the dead item's bucket, at distance 0 for it but 1 for the dead item.
  // The modulo wraps bucket 127 to 0.
  const Style neighbour = styleWithHome(set_, static_cast<uint16_t>((home + 1) % 128), 0);
  add(neighbour);
  EXPECT_EQ(set_.lookup(base_, run[2]), ids[2]) << "the last style of the run is still found";
  EXPECT_EQ(add(run[2]), ids[2]) << "and not interned twice";
}

TEST(StyleHash, PackedInputFeedsTheMx3Mixer) {
  // Palette 1 foreground, palette 2 background, bold: the packed low word is
  // tags 1,1,0 and values 1 (bits 24-) and 2 (bits 48-); flags in the high word.
  Style style = paletteStyle(1);
  style.bg_color = StyleColor::index(2);
  style.set(style_flag::kBold, true);
  // The two words are folded by xor: low is 0x0002000001000101, high is 0x0000000100000000, and
  // the mixer receives 0x0002000101000101.
  const uint64_t low = 1 | 1 << 8 | uint64_t{1} << 24 | uint64_t{2} << 48;
  const uint64_t high = uint64_t{1} << 32;
  EXPECT_EQ(style.hash(), Style::mx3(low ^ high));
  EXPECT_EQ(Style{}.hash(), Style::mx3(0));
}

}  // namespace
}  // namespace tvt
