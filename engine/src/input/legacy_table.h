// The legacy (xterm-style) sequences of the function, cursor, keypad and
// editing keys: for each key an ordered list of entries, the first whose
// conditions hold wins.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "tvt/key.h"

namespace tvt::input {

enum class ModeCondition : uint8_t { Any, Normal, Application };
enum class ModifyOtherKeysCondition : uint8_t { Any, Off, On };

// A short byte string built at compile time.
struct LegacySequence {
  char bytes[15] = {};
  uint8_t len = 0;

  constexpr std::string_view view() const { return {bytes, len}; }
};

struct LegacyEntry {
  LegacySequence sequence;
  LegacySequence alternative;  // sent instead when DEC mode 67 (backarrow) is on
  uint8_t mods;                // shift, ctrl, alt, super as TvtMods bits; 0 = none
  bool anyMods;                // an entry without modifiers that also serves any others
  ModeCondition cursor;        // DEC mode 1
  ModeCondition keypad;        // DEC mode 66 unless NumLock overrides it
  ModifyOtherKeysCondition modifyOtherKeys;
};

inline constexpr size_t kLegacyKeyCount = 53;
inline constexpr size_t kLegacyEntryCount = 878;

// The key's entries in order; empty for a key without legacy sequences.
std::span<const LegacyEntry> legacyEntriesFor(TvtKey key);

struct LegacyConditions {
  uint16_t heldMods;  // shift, ctrl, alt, super
  bool cursorApplication;
  bool keypadApplication;
  bool modifyOtherKeys;
};

// The first entry of the key whose conditions hold, or null.
const LegacyEntry* findLegacyEntry(TvtKey key, const LegacyConditions& conditions);

}  // namespace tvt::input
