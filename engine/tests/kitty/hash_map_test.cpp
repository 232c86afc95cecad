/*
 * Runs HashMap beside a std::map under random puts, removes and bulk removals, then checks that a
 * put refused by the allocator leaves the stored entries readable.
 */
#include "kitty/hash_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "support/test_allocator.h"

namespace tvt::kitty {
namespace {

// A poor hash makes long probe runs, so removals shift entries often.
struct ClusteringHash {
  uint64_t operator()(uint32_t key) const { return key % 7; }
};

TEST(HashMap, RandomOperationsAgreeWithAnOrderedMap) {
  testing::CountingAllocator counting;
  {
    HashMap<uint32_t, uint32_t, ClusteringHash> map{Allocator(counting.get())};
    std::map<uint32_t, uint32_t> model;
    std::mt19937 rng(7);
    for (int step = 0; step < 20'000; ++step) {
      const uint32_t key = rng() % 200;
      switch (rng() % 4) {
        case 0:
        case 1:
          ASSERT_TRUE(map.put(key, step).has_value());
          model[key] = static_cast<uint32_t>(step);
          break;
        case 2: EXPECT_EQ(map.remove(key), model.erase(key) == 1); break;
        case 3: {
          // mod lies between 2 and 6, so one call removes many keys at once: with mod 3, the
          // present keys among 0, 3, 6 up to 198 go.
          const uint32_t mod = 2 + rng() % 5;
          size_t removed = 0;
          map.removeIf([mod](const auto& e) { return e.key % mod == 0; }, [&removed](const auto&) { ++removed; });
          size_t expected = std::erase_if(model, [mod](const auto& kv) { return kv.first % mod == 0; });
          ASSERT_EQ(removed, expected);
          break;
        }
      }
      ASSERT_EQ(map.size(), model.size());
    }
    for (const auto& [key, value] : model) ASSERT_EQ(*map.find(key), value);
  }
  // The inner block has ended and destroyed the map, so a block still live here would be a leak.
  EXPECT_EQ(counting.liveBlocks(), 0u);
}

TEST(HashMap, FailedGrowthKeepsTheEntries) {
  testing::FailingAllocator failing(2);
  HashMap<uint32_t, uint32_t, ClusteringHash> map{Allocator(failing.get())};
  // Six entries fit in the table from the first allocation; the put of key 100 needs a second one,
  // which is refused.
  for (uint32_t k = 0; k < 6; ++k) ASSERT_TRUE(map.put(k, k));
  EXPECT_FALSE(map.put(100, 1));
  EXPECT_EQ(map.size(), 6u);
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(*map.find(k), k);
}

}  // namespace
}  // namespace tvt::kitty
