// Strict UTF-8 decoding of key text: overlong forms, surrogates and values
// above U+10FFFF are invalid.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fmt/buffer_writer.h"

namespace tvt::input {

inline constexpr char32_t kNoCodePoint = 0xFFFFFFFF;

// The code point starting at text[pos], advancing pos past it; kNoCodePoint
// (pos unchanged) when the bytes there are not valid UTF-8.
char32_t decodeUtf8At(std::string_view text, size_t& pos);

bool isValidUtf8(std::string_view text);

// The code point when text is exactly one valid one, else kNoCodePoint.
char32_t singleCodePoint(std::string_view text);

// The first code point of valid text, else kNoCodePoint.
char32_t firstCodePoint(std::string_view text);

// Printable for a terminal's input: nothing below space, no DEL.
inline constexpr bool isPrintable(char32_t cp) { return cp >= 0x20 && cp != 0x7F; }

// Valid UTF-8 made of printable code points only.
bool isPrintableText(std::string_view text);

// One C0 control or DEL byte.
inline bool isSingleControlByte(std::string_view text) {
  return text.size() == 1 &&
         (static_cast<uint8_t>(text[0]) < 0x20 || static_cast<uint8_t>(text[0]) == 0x7F);
}

void writeUtf8(fmt::BufferWriter& w, char32_t cp);

}  // namespace tvt::input
