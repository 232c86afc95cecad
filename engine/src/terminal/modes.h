// Terminal modes: identifiers and the packed set of their values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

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

namespace detail {

inline constexpr uint8_t kNoBit = 0xFF;

constexpr uint16_t largestNumber(bool ansi) {
  uint16_t largest = 0;
  for (const ModeEntry& entry : kModeTable) {
    if (entry.ansi == ansi && entry.number > largest) largest = entry.number;
  }
  return largest;
}

// The bit of each mode by number, kNoBit where a number is no mode: modes
// are read for every printed character, so the lookup is one load (and
// folds away for a named tag).
template <bool Ansi>
inline constexpr auto kBitByNumber = [] {
  std::array<uint8_t, largestNumber(Ansi) + 1> bits{};
  bits.fill(kNoBit);
  for (unsigned bit = 0; bit < kModeTable.size(); ++bit) {
    if (kModeTable[bit].ansi == Ansi) bits[kModeTable[bit].number] = static_cast<uint8_t>(bit);
  }
  return bits;
}();

}  // namespace detail

// The tag of (number, ansi) when that pair is a mode.
std::optional<ModeTag> fromInt(uint16_t number, bool ansi);

// The mode's bit in ModePacked, when tag is a mode.
constexpr std::optional<unsigned> bitOf(ModeTag tag) {
  const std::span<const uint8_t> bits =
      (tag & kModeAnsiBit) ? std::span<const uint8_t>(detail::kBitByNumber<true>)
                           : std::span<const uint8_t>(detail::kBitByNumber<false>);
  const uint16_t number = tag & static_cast<uint16_t>(~kModeAnsiBit);
  if (number >= bits.size() || bits[number] == detail::kNoBit) return std::nullopt;
  return bits[number];
}

}  // namespace modes

// One bit per mode: bits 0-31 in low, bits 32-40 in the low 9 bits of high.
struct ModePacked {
  uint32_t low = 0;
  uint16_t high = 0;

  static ModePacked defaults();

  // An unknown tag reads as reset and is not written.
  constexpr bool get(ModeTag tag) const {
    const auto bit = modes::bitOf(tag);
    if (!bit) return false;
    if (*bit < 32) return (low >> *bit) & 1;
    return (high >> (*bit - 32)) & 1;
  }
  constexpr void set(ModeTag tag, bool value) {
    const auto bit = modes::bitOf(tag);
    if (!bit) return;
    if (*bit < 32) {
      const uint32_t mask = uint32_t{1} << *bit;
      low = value ? (low | mask) : (low & ~mask);
    } else {
      const auto mask = static_cast<uint16_t>(1u << (*bit - 32));
      high = static_cast<uint16_t>(value ? (high | mask) : (high & ~mask));
    }
  }

  friend constexpr bool operator==(const ModePacked&, const ModePacked&) = default;
};

}  // namespace tvt
