// One UTF-8 sequence at a time: the scalar step shared by every vector
// target, so all of them agree on invalid input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvt::simd {

inline constexpr bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

inline constexpr bool isLead(uint8_t b) { return b >= 0xC2 && b <= 0xF4; }

// Length a lead byte 0xC2..0xF4 announces.
inline constexpr size_t sequenceLength(uint8_t lead) {
  return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

inline constexpr size_t subpartLength(const uint8_t* in, size_t len) {
  if (len == 0) return 0;
  const uint8_t lead = in[0];
  if (!isLead(lead) || len == 1) return 1;
  uint8_t lo = 0x80;
  uint8_t hi = 0xBF;
  if (lead == 0xE0) lo = 0xA0;
  if (lead == 0xED) hi = 0x9F;
  if (lead == 0xF0) lo = 0x90;
  if (lead == 0xF4) hi = 0x8F;
  if (in[1] < lo || in[1] > hi) return 1;
  const size_t need = sequenceLength(lead);
  size_t k = 2;
  while (k < need && k < len && isContinuation(in[k])) ++k;
  return k;
}

struct DecodedSequence {
  uint32_t codepoint;
  size_t length;
};

// Decodes the sequence at `in` (len > 0): a whole well-formed sequence gives
// its code point, anything else U+FFFD over the maximal invalid subpart.
inline DecodedSequence decodeSequence(const uint8_t* in, size_t len) {
  const uint8_t lead = in[0];
  if (lead < 0x80) return {lead, 1};
  const size_t sub = subpartLength(in, len);
  if (!isLead(lead) || sub != sequenceLength(lead)) return {0xFFFD, sub};
  uint32_t cp = lead & (0x7Fu >> sub);
  for (size_t k = 1; k < sub; ++k) cp = (cp << 6) | (in[k] & 0x3Fu);
  return {cp, sub};
}

// Without an ESC, a sequence cut off by the end of the input is left for the
// caller's scalar decoder, which finishes it with the next bytes.
inline size_t endBeforeCutSequence(const uint8_t* in, size_t len) {
  const size_t floor = len > 4 ? len - 4 : 0;
  for (size_t j = len; j > floor; --j) {
    const uint8_t b = in[j - 1];
    if (isContinuation(b)) continue;
    const size_t have = len - (j - 1);
    if (isLead(b) && have < sequenceLength(b) && subpartLength(in + j - 1, have) == have) {
      return j - 1;
    }
    return len;
  }
  return len;
}

}  // namespace tvt::simd
