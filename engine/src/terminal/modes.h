// Terminal modes: identifiers and the packed set of their values.
#pragma once

#include <cstdint>
#include <optional>

#include "terminal/mode_table.h"

namespace tvt {

// Mode number in bits 0-14, bit 15 set for an ANSI mode.
using ModeTag = uint16_t;

inline constexpr ModeTag kModeAnsiBit = 0x8000;

constexpr ModeTag modeTag(const ModeEntry& entry) {
  return static_cast<ModeTag>(entry.number | (entry.ansi ? kModeAnsiBit : 0));
}

// Named tags of the modes the engine acts on.
namespace mode {
inline constexpr ModeTag kInsert = 4 | kModeAnsiBit;
inline constexpr ModeTag kLinefeed = 20 | kModeAnsiBit;
inline constexpr ModeTag kColumn132 = 3;
inline constexpr ModeTag kReverseColors = 5;
inline constexpr ModeTag kOrigin = 6;
inline constexpr ModeTag kWraparound = 7;
inline constexpr ModeTag kMouseX10 = 9;
inline constexpr ModeTag kCursorBlinking = 12;
inline constexpr ModeTag kCursorVisible = 25;
inline constexpr ModeTag kEnableMode3 = 40;
inline constexpr ModeTag kReverseWrap = 45;
inline constexpr ModeTag kAltScreenLegacy = 47;
inline constexpr ModeTag kLeftRightMargin = 69;
inline constexpr ModeTag kMouseNormal = 1000;
inline constexpr ModeTag kMouseButton = 1002;
inline constexpr ModeTag kMouseAny = 1003;
inline constexpr ModeTag kMouseUtf8 = 1005;
inline constexpr ModeTag kMouseSgr = 1006;
inline constexpr ModeTag kMouseUrxvt = 1015;
inline constexpr ModeTag kMouseSgrPixels = 1016;
inline constexpr ModeTag kReverseWrapExtended = 1045;
inline constexpr ModeTag kAltScreen = 1047;
inline constexpr ModeTag kSaveCursor = 1048;
inline constexpr ModeTag kAltScreenSave = 1049;
inline constexpr ModeTag kSynchronizedOutput = 2026;
inline constexpr ModeTag kGraphemeCluster = 2027;
inline constexpr ModeTag kInBandSizeReports = 2048;
}  // namespace mode

namespace modes {
// The tag of (number, ansi) when that pair is a mode.
std::optional<ModeTag> fromInt(uint16_t number, bool ansi);
// The mode's bit in ModePacked, when tag is a mode.
std::optional<unsigned> bitOf(ModeTag tag);
}  // namespace modes

// One bit per mode: bits 0-31 in low, bits 32-40 in the low 9 bits of high.
struct ModePacked {
  uint32_t low = 0;
  uint16_t high = 0;

  static ModePacked defaults();

  // An unknown tag reads as reset and is not written.
  bool get(ModeTag tag) const;
  void set(ModeTag tag, bool value);

  friend constexpr bool operator==(const ModePacked&, const ModePacked&) = default;
};

}  // namespace tvt
