// The byte maps of the national and DEC character sets a program can
// designate into G0-G3. Only code points up to 255 are mapped; the others
// cannot be represented in these sets.
#pragma once

#include <array>
#include <cstdint>

#include "terminal/charset.h"

namespace tvt::charset {

using ByteMap = std::array<uint16_t, 256>;

constexpr ByteMap identityMap() {
  ByteMap map{};
  for (unsigned i = 0; i < map.size(); ++i) map[i] = static_cast<uint16_t>(i);
  return map;
}

constexpr ByteMap britishMap() {
  ByteMap map = identityMap();
  map[0x23] = 0x00A3;  // pound sign in place of "#"
  return map;
}

// DEC Special Graphics: 0x60-0x7E become line drawing and symbols.
constexpr ByteMap decSpecialMap() {
  constexpr uint16_t kGraphics[] = {
      0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518, 0x2510,
      0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,
      0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
  };
  ByteMap map = identityMap();
  for (unsigned i = 0; i < sizeof(kGraphics) / sizeof(kGraphics[0]); ++i) map[0x60 + i] = kGraphics[i];
  return map;
}

inline constexpr ByteMap kBritish = britishMap();
inline constexpr ByteMap kDecSpecial = decSpecialMap();

// The code point a cell shows for cp printed through set.
constexpr uint32_t translate(Charset set, uint32_t cp) {
  switch (set) {
    case Charset::Utf8:
    case Charset::Ascii:
      return cp;
    case Charset::British:
      return cp > 255 ? 0x20 : kBritish[cp];
    case Charset::DecSpecial:
      return cp > 255 ? 0x20 : kDecSpecial[cp];
  }
  return cp;
}

}  // namespace tvt::charset
