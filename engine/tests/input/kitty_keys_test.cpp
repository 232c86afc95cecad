/*
 * Checks the table that maps key identifiers to kitty codes, first by walking the whole key range
 * and then by sampling entries. The walk fixes how many keys have an entry and how many are
 * modifiers or locks; the samples fix the code and the final byte.
 */
#include <gtest/gtest.h>

#include <set>

#include "input/kitty_keys.h"

namespace {

using tvt::input::kittyKeyFor;
using tvt::input::kKeyCount;

TEST(KittyKeys, EveryFunctionalKeyOnce) {
  std::set<TvtKey> keys;
  size_t modifierOrLock = 0;
  for (TvtKey key = 0; key < kKeyCount; ++key) {
    const auto* k = kittyKeyFor(key);
    if (!k) continue;
    // An entry must name the key it was looked up by, which catches a shifted or misordered table.
    EXPECT_EQ(k->key, key);
    keys.insert(key);
    if (k->modifierOrLock) ++modifierOrLock;
  }
  EXPECT_EQ(keys.size(), 81u);
  EXPECT_EQ(modifierOrLock, 10u);  // caps lock, num lock and the eight modifier keys
  // One below and one past the valid range must give null instead of reading outside the table.
  EXPECT_EQ(kittyKeyFor(-1), nullptr);
  EXPECT_EQ(kittyKeyFor(kKeyCount), nullptr);
}

TEST(KittyKeys, CodesAndFinals) {
  struct Expected {
    TvtKey key;
    uint32_t code;
    char final;
    bool modifierOrLock;
  };
  // Keys with a letter final carry code 1, as in CSI 1 ; 5 F. Scroll lock does not count as a lock
  // here, unlike caps lock and num lock.
  const Expected expected[] = {
      {TVT_KEY_ESCAPE, 27, 'u', false},         {TVT_KEY_BACKSPACE, 127, 'u', false},
      {TVT_KEY_INSERT, 2, '~', false},          {TVT_KEY_END, 1, 'F', false},
      {TVT_KEY_CAPS_LOCK, 57358, 'u', true},    {TVT_KEY_SCROLL_LOCK, 57359, 'u', false},
      {TVT_KEY_NUM_LOCK, 57360, 'u', true},     {TVT_KEY_PAUSE, 57362, 'u', false},
      {TVT_KEY_F3, 13, '~', false},             {TVT_KEY_F4, 1, 'S', false},
      {TVT_KEY_F11, 23, '~', false},            {TVT_KEY_F25, 57388, 'u', false},
      {TVT_KEY_NUMPAD_9, 57408, 'u', false},    {TVT_KEY_NUMPAD_DECIMAL, 57409, 'u', false},
      {TVT_KEY_NUMPAD_ENTER, 57414, 'u', false}, {TVT_KEY_NUMPAD_BEGIN, 57427, 'u', false},
      {TVT_KEY_SHIFT_LEFT, 57441, 'u', true},   {TVT_KEY_META_LEFT, 57444, 'u', true},
      {TVT_KEY_SHIFT_RIGHT, 57447, 'u', true},  {TVT_KEY_META_RIGHT, 57450, 'u', true},
  };
  for (const auto& e : expected) {
    const auto* k = kittyKeyFor(e.key);
    // Stops the test before the null entry would be dereferenced.
    ASSERT_NE(k, nullptr) << e.key;
    EXPECT_EQ(k->code, e.code) << e.key;
    EXPECT_EQ(k->final, e.final) << e.key;
    EXPECT_EQ(k->modifierOrLock, e.modifierOrLock) << e.key;
  }
  EXPECT_EQ(kittyKeyFor(TVT_KEY_A), nullptr);
  EXPECT_EQ(kittyKeyFor(TVT_KEY_CONTEXT_MENU), nullptr);
}

}  // namespace
