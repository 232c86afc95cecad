// The digits of one CSI parameter, read without a branch per digit: most
// parameters have one to three digits, and a loop over them mispredicts its
// exit on nearly every parameter of a truecolour sequence.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tvt {

struct ParamDigits {
  size_t count = 0;     // digits read
  uint16_t value = 0;   // their number, saturated at 65535
};

// The leading digits of bytes[0..len); count == len when the digits may run
// on past the end.
inline ParamDigits paramDigits(const uint8_t* bytes, size_t len) {
  if (len >= 4) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    // Digits become 0..9, every other byte 10 or more; a byte is flagged when
    // adding 0x76 reaches its top bit (or it had it). A carry out of a
    // flagged byte can only disturb the bytes after it.
    const uint32_t t = word ^ 0x30303030u;
    const uint32_t flagged = ((t + 0x76767676u) | t) & 0x80808080u;
    if (flagged != 0) {
      const unsigned count = static_cast<unsigned>(std::countr_zero(flagged)) / 8;
      // The digits right-aligned in four bytes, then combined in pairs.
      uint32_t d = static_cast<uint32_t>(uint64_t{t} << (32 - 8 * count));
      d = (d * 10 + (d >> 8)) & 0x00FF00FFu;
      d = (d * 100 + (d >> 16)) & 0xFFFFu;
      return {count, static_cast<uint16_t>(d)};
    }
  }
  ParamDigits digits;
  uint32_t acc = 0;
  for (; digits.count < len; ++digits.count) {
    const uint32_t digit = static_cast<uint32_t>(bytes[digits.count]) - '0';
    if (digit >= 10) break;
    // Clamping the sum saturates as clamping the product and then the sum would.
    acc = acc * 10 + digit;
    if (acc > 65535) acc = 65535;
  }
  digits.value = static_cast<uint16_t>(acc);
  return digits;
}

}  // namespace tvt
