// Bulk UTF-8 for the byte feed: find the next ESC and decode the text before
// it into code points, replacing every maximal invalid subpart by one U+FFFD.
// The vector kernels are picked once per process for the running CPU; every
// target gives the same results as the scalar one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvt::simd {

inline constexpr uint32_t kReplacementChar = 0xFFFD;

struct DecodeResult {
  size_t consumed;  // input bytes
  size_t written;   // code points
};

// Stops before the first ESC; without one, stops before an incomplete but so
// far well-formed sequence at the very end. Never consumes an ESC. `out`
// needs room for `len` code points.
DecodeResult utf8DecodeUntilControlSeq(const uint8_t* in, size_t len, uint32_t* out);

// Decodes all of `in`; returns the number of code points written (at most
// `len`).
size_t decodeUtf8Replacing(const uint8_t* in, size_t len, uint32_t* out);

// Length of the maximal invalid subpart starting at `in` (0 when len is 0).
// Equals the sequence length exactly when a whole well-formed multi-byte
// sequence starts there.
size_t invalidSubpartLength(const uint8_t* in, size_t len);

// Index of the first ESC in `in`, or `len`.
size_t indexOfEsc(const uint8_t* in, size_t len);

}  // namespace tvt::simd
