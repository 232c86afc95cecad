// Which pieces of terminal and screen state go with the content: twelve
// flags in one 16-bit field. Bits 6 to 11, shifted down, are the screen's.
#pragma once

#include <cstdint>

namespace tvt::formatter {

namespace extra {
inline constexpr uint16_t kPalette = 1 << 0;
inline constexpr uint16_t kModes = 1 << 1;
inline constexpr uint16_t kScrollingRegion = 1 << 2;
inline constexpr uint16_t kTabstops = 1 << 3;
inline constexpr uint16_t kPwd = 1 << 4;
inline constexpr uint16_t kKeyboard = 1 << 5;
inline constexpr unsigned kScreenShift = 6;
}  // namespace extra

namespace screen_extra {
inline constexpr uint8_t kCursor = 1 << 0;
inline constexpr uint8_t kStyle = 1 << 1;
inline constexpr uint8_t kHyperlink = 1 << 2;
inline constexpr uint8_t kProtection = 1 << 3;
inline constexpr uint8_t kKittyKeyboard = 1 << 4;
inline constexpr uint8_t kCharsets = 1 << 5;
}  // namespace screen_extra

struct FormatterExtras {
  uint16_t bits = 0;

  bool has(uint16_t flag) const { return (bits & flag) != 0; }
  uint8_t screen() const { return static_cast<uint8_t>(bits >> extra::kScreenShift & 0x3F); }
};

}  // namespace tvt::formatter
