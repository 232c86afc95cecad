#include <gtest/gtest.h>

#include <set>

#include "input/legacy_table.h"
#include "input/us_layout.h"

namespace {

using tvt::input::findLegacyEntry;
using tvt::input::kKeyCount;
using tvt::input::legacyEntriesFor;
using tvt::input::LegacyConditions;

TEST(LegacyTable, HoldsEveryKeyAndEntry) {
  size_t keys = 0;
  size_t entries = 0;
  for (TvtKey key = 0; key < kKeyCount; ++key) {
    auto list = legacyEntriesFor(key);
    if (!list.empty()) ++keys;
    entries += list.size();
  }
  EXPECT_EQ(keys, tvt::input::kLegacyKeyCount);
  EXPECT_EQ(entries, tvt::input::kLegacyEntryCount);
  EXPECT_TRUE(legacyEntriesFor(-1).empty());
  EXPECT_TRUE(legacyEntriesFor(kKeyCount).empty());
}

// Whatever modifiers are held, and in any mode, these keys always send
// something: their lists cover every combination.
TEST(LegacyTable, AlwaysAnswersForKeysOutsideTheKeypad) {
  const TvtKey keys[] = {TVT_KEY_ARROW_UP, TVT_KEY_HOME,  TVT_KEY_NUMPAD_BEGIN, TVT_KEY_INSERT,
                         TVT_KEY_F1,       TVT_KEY_F3,    TVT_KEY_F12,          TVT_KEY_ENTER,
                         TVT_KEY_TAB,      TVT_KEY_ESCAPE, TVT_KEY_BACKSPACE};
  for (TvtKey key : keys) {
    for (uint16_t mods = 0; mods < 16; ++mods) {
      for (int modes = 0; modes < 8; ++modes) {
        LegacyConditions c{mods, (modes & 1) != 0, (modes & 2) != 0, (modes & 4) != 0};
        const auto* e = findLegacyEntry(key, c);
        ASSERT_NE(e, nullptr) << key << " mods " << mods << " modes " << modes;
        EXPECT_GT(e->sequence.len, 0u);
      }
    }
  }
}

// Keypad keys only have sequences of their own in application mode (and
// Enter its CR otherwise); without it their text goes out.
TEST(LegacyTable, KeypadDigitsNeedApplicationMode) {
  for (uint16_t mods = 0; mods < 16; ++mods) {
    EXPECT_EQ(findLegacyEntry(TVT_KEY_NUMPAD_7, {mods, false, false, false}), nullptr);
    EXPECT_NE(findLegacyEntry(TVT_KEY_NUMPAD_7, {mods, false, true, false}), nullptr);
    EXPECT_NE(findLegacyEntry(TVT_KEY_NUMPAD_ENTER, {mods, false, false, false}), nullptr);
  }
}

// Only Backspace has an alternative of its own (DEC mode 67).
TEST(LegacyTable, AlternativesDifferOnlyForBackspace) {
  for (TvtKey key = 0; key < kKeyCount; ++key) {
    for (const auto& e : legacyEntriesFor(key)) {
      if (key == TVT_KEY_BACKSPACE) continue;
      EXPECT_EQ(e.sequence.view(), e.alternative.view()) << key;
    }
  }
  std::set<std::string_view> differing;
  for (const auto& e : legacyEntriesFor(TVT_KEY_BACKSPACE)) {
    if (e.sequence.view() != e.alternative.view()) differing.insert(e.sequence.view());
  }
  EXPECT_EQ(differing, (std::set<std::string_view>{"\x08", "\x7f"}));
}

}  // namespace
