// The parameters of a short CSI read in one pass over the 24 bytes after
// "ESC [": every byte that is not a digit is found at once, so no parameter
// waits for the end of the one before it (as a digit scan per parameter
// does, each start depending on the last one's length). That covers the
// SGR colour shapes up to "38;2;255;255;255m"; the stream uses it for lists
// of three parameters or more.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "parser/parser.h"

namespace tvt {

struct ShortCsiParams {
  std::array<uint16_t, Parser::kMaxParams> params;
  uint8_t count = 0;
  uint32_t colons = 0;  // bit i: parameter i was ended by ':'
  uint8_t final = 0;
  size_t length = 0;  // bytes from ESC through the final byte; 0 when not read
};

namespace short_csi {

inline constexpr size_t kWindow = 24;

inline uint64_t load64(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Bit i set when byte i of the word is not an ASCII digit. Each byte is
// tested without carries between bytes: digits become 0..9 after the xor,
// and only they stay below 0x80 after adding 0x76 to their low seven bits.
inline uint32_t nonDigitBits(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t t = word ^ 0x3030303030303030ull;
  const uint64_t flagged = (((t & kLow7) + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
  // Gathers the eight top bits into one byte.
  return static_cast<uint32_t>(((flagged >> 7) * 0x0102040810204080ull) >> 56);
}

// The number the digits window[start..end) spell, end - start at most 4.
inline uint16_t digitsValue(const uint8_t* window, size_t start, size_t end) {
  const size_t from = end >= 4 ? end - 4 : 0;
  uint32_t word;
  std::memcpy(&word, window + from, sizeof word);
  const size_t digits = end - start;
  // The digits moved to the top of four bytes, the bytes below them cleared,
  // then combined in pairs.
  const uint64_t t = uint64_t{word ^ 0x30303030u} << (8 * (4 - (end - from)));
  uint32_t d = static_cast<uint32_t>(t & (0xFFFFFFFFull << (8 * (4 - digits))));
  d = (d * 10 + (d >> 8)) & 0x00FF00FFu;
  d = (d * 100 + (d >> 16)) & 0xFFFFu;
  return static_cast<uint16_t>(d);
}

}  // namespace short_csi

// bytes[0..len) starts with "ESC [". Reads the parameters and final byte
// when they lie within the window, no parameter has more than four digits
// and no byte but digits, ';' and ':' comes before a final byte; otherwise
// length stays 0 and the caller reads the sequence the long way.
inline ShortCsiParams readShortCsiParams(const uint8_t* bytes, size_t len) {
  using namespace short_csi;
  ShortCsiParams out;
  if (len < 2 + kWindow) return out;
  const uint8_t* window = bytes + 2;
  uint32_t breaks = nonDigitBits(load64(window)) | nonDigitBits(load64(window + 8)) << 8 |
                    nonDigitBits(load64(window + 16)) << 16;
  size_t start = 0;
  while (breaks != 0) {
    const size_t at = static_cast<size_t>(std::countr_zero(breaks));
    if (at - start > 4) return out;
    const uint16_t value = digitsValue(window, start, at);
    const uint8_t byte = window[at];
    if (byte == ';' || byte == ':') {
      if (out.count == Parser::kMaxParams - 1) return out;
      if (byte == ':') out.colons |= uint32_t{1} << out.count;
      out.params[out.count++] = value;
      breaks &= breaks - 1;
      start = at + 1;
      continue;
    }
    if (byte < 0x40 || byte > 0x7D || (out.colons != 0 && byte != 'm')) return out;
    if (at != start) out.params[out.count++] = value;
    out.final = byte;
    out.length = 2 + at + 1;
    return out;
  }
  return out;
}

}  // namespace tvt
