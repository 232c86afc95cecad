#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "page/offset_map.h"

namespace tvt {
namespace {

using Map = OffsetMap<uint16_t>;

// A map laid out for a number of entries in a block of its own.
class MapBuffer {
 public:
  explicit MapBuffer(uint64_t entries) : layout_(Map::layoutFor(entries)), words_(layout_.size / 8 + 1) {
    map = Map::init(base(), 0, layout_);
  }
  uint8_t* base() { return reinterpret_cast<uint8_t*>(words_.data()); }
  uint32_t slots() const { return static_cast<uint32_t>(layout_.slot_count); }
  uint32_t metadataCount(uint8_t byte) {
    uint32_t n = 0;
    for (uint32_t slot = 0; slot < slots(); ++slot) n += base()[map.metadataOffset() + slot] == byte;
    return n;
  }

  Map map;

 private:
  OffsetMapLayout layout_;
  std::vector<uint64_t> words_;
};

// Keys look like cell offsets: eight bytes apart.
uint32_t keyOf(uint32_t n) { return 4096 + 8 * n; }

// The map holds exactly the model's entries, its counters agree with its
// metadata, and entries with tombstones leave an eighth of the slots free.
void expectMatches(MapBuffer& buffer, const std::unordered_map<uint32_t, uint16_t>& model, uint32_t key_space) {
  Map& map = buffer.map;
  uint8_t* base = buffer.base();
  ASSERT_EQ(map.count(base), model.size());
  ASSERT_EQ(map.tombstones(), buffer.metadataCount(Map::kDeleted));
  ASSERT_EQ(buffer.metadataCount(Map::kFree) + map.tombstones() + map.count(base), buffer.slots());
  ASSERT_LE(map.count(base) + map.tombstones(), Map::maxOccupied(buffer.slots()));
  ASSERT_EQ(map.full(base), model.size() >= Map::maxEntries(buffer.slots()));
  for (uint32_t n = 0; n < key_space; ++n) {
    const auto it = model.find(keyOf(n));
    const uint16_t* value = map.get(base, keyOf(n));
    if (it == model.end()) {
      ASSERT_EQ(value, nullptr) << n;
    } else {
      ASSERT_NE(value, nullptr) << n;
      ASSERT_EQ(*value, it->second) << n;
    }
  }
  uint32_t visited = 0;
  map.forEach(base, [&](uint32_t key, const uint16_t& value) {
    ++visited;
    EXPECT_EQ(model.at(key), value);
  });
  ASSERT_EQ(visited, model.size());
}

struct SizeCase {
  uint64_t entries;  // what the map is laid out for
  uint32_t slots;
};

class OffsetMapSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OffsetMapSizes, TakesWhatItIsLaidOutForAndNoMore) {
  MapBuffer buffer(GetParam().entries);
  Map& map = buffer.map;
  uint8_t* base = buffer.base();
  ASSERT_EQ(buffer.slots(), GetParam().slots);
  const uint32_t bound = static_cast<uint32_t>(Map::maxEntries(buffer.slots()));
  ASSERT_GE(bound, GetParam().entries);
  for (uint32_t n = 0; n < bound; ++n) {
    EXPECT_FALSE(map.full(base)) << n;
    const Map::Entry entry = map.getOrPut(base, keyOf(n));
    ASSERT_NE(entry.value, nullptr) << n;
    EXPECT_FALSE(entry.found);
    *entry.value = static_cast<uint16_t>(n);
  }
  EXPECT_TRUE(map.full(base));
  const Map::Entry refused = map.getOrPut(base, keyOf(bound));
  EXPECT_EQ(refused.value, nullptr);
  EXPECT_EQ(map.count(base), bound);
  // A full map still finds and updates what it has.
  const Map::Entry existing = map.getOrPut(base, keyOf(0));
  ASSERT_NE(existing.value, nullptr);
  EXPECT_TRUE(existing.found);
  EXPECT_EQ(*existing.value, 0);
  ASSERT_TRUE(map.remove(base, keyOf(0)));
  EXPECT_FALSE(map.full(base));
  ASSERT_NE(map.getOrPut(base, keyOf(bound)).value, nullptr);
  EXPECT_TRUE(map.full(base));
}

// Many more insertions and removals than slots, against a model: tombstones
// are dropped in place and the map keeps its free slots.
TEST_P(OffsetMapSizes, ChurnFarBeyondTheSlotCountMatchesAModel) {
  MapBuffer buffer(GetParam().entries);
  Map& map = buffer.map;
  uint8_t* base = buffer.base();
  const uint32_t bound = static_cast<uint32_t>(Map::maxEntries(buffer.slots()));
  const uint32_t key_space = 4 * bound + 8;
  std::unordered_map<uint32_t, uint16_t> model;
  std::mt19937 random(GetParam().slots);
  const uint32_t steps = 10 * buffer.slots() + 8192;
  const uint32_t check_every = std::max(16u, buffer.slots() / 2);
  for (uint32_t step = 0; step < steps; ++step) {
    const uint32_t key = keyOf(random() % key_space);
    // Lean towards insertions so that the map runs at its bound too.
    if (random() % 5 < 3) {
      const Map::Entry entry = map.getOrPut(base, key);
      const bool known = model.count(key) != 0;
      if (!known && model.size() >= bound) {
        ASSERT_EQ(entry.value, nullptr) << step;
        continue;
      }
      ASSERT_NE(entry.value, nullptr) << step;
      ASSERT_EQ(entry.found, known) << step;
      *entry.value = static_cast<uint16_t>(step);
      model[key] = static_cast<uint16_t>(step);
    } else {
      ASSERT_EQ(map.remove(base, key), model.erase(key) == 1) << step;
    }
    if (step % check_every == 0) expectMatches(buffer, model, key_space);
  }
  expectMatches(buffer, model, key_space);
}

INSTANTIATE_TEST_SUITE_P(Slots, OffsetMapSizes,
                         ::testing::Values(SizeCase{1, 2}, SizeCase{3, 4}, SizeCase{48, 64}, SizeCase{64, 128},
                                           SizeCase{512, 1024}, SizeCase{21840, 32768}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return "Slots" + std::to_string(info.param.slots);
                         });

// Cells that lose their entry and others that gain one, over and over, at
// the map's bound: the rehash moves entries while keeping their values.
TEST(OffsetMap, RehashKeepsEveryEntryWithItsValue) {
  MapBuffer buffer(64);
  Map& map = buffer.map;
  uint8_t* base = buffer.base();
  const uint32_t bound = static_cast<uint32_t>(Map::maxEntries(buffer.slots()));
  std::unordered_map<uint32_t, uint16_t> model;
  for (uint32_t n = 0; n < bound; ++n) {
    *map.getOrPut(base, keyOf(n)).value = static_cast<uint16_t>(n);
    model[keyOf(n)] = static_cast<uint16_t>(n);
  }
  bool rehashed = false;
  for (uint32_t n = bound; n < 20 * bound; ++n) {
    ASSERT_TRUE(map.remove(base, keyOf(n - bound)));
    model.erase(keyOf(n - bound));
    const uint32_t before = map.tombstones();
    *map.getOrPut(base, keyOf(n)).value = static_cast<uint16_t>(n);
    model[keyOf(n)] = static_cast<uint16_t>(n);
    rehashed = rehashed || map.tombstones() + 1 < before;
    expectMatches(buffer, model, 20 * bound);
  }
  EXPECT_TRUE(rehashed);
}

TEST(OffsetMap, WithoutSlotsEverythingIsAbsentAndNothingFits) {
  MapBuffer buffer(0);
  Map& map = buffer.map;
  EXPECT_EQ(buffer.slots(), 0u);
  EXPECT_TRUE(map.full(buffer.base()));
  EXPECT_EQ(map.get(buffer.base(), keyOf(1)), nullptr);
  EXPECT_EQ(map.getOrPut(buffer.base(), keyOf(1)).value, nullptr);
  EXPECT_FALSE(map.remove(buffer.base(), keyOf(1)));
}

}  // namespace
}  // namespace tvt
