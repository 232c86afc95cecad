// Vector kernels for the byte feed. This file is compiled once per Highway
// target (foreach_target re-includes it); the dispatching entry points at the
// end are compiled once.
#include "simd/utf8.h"

#include "simd/utf8_sequence.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd/utf8.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tvt {
namespace simd {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// At most 32 bytes per compare: wider vectors would only help long runs of
// text, which the 4,096-byte chunks cap anyway.
using ByteTag = hn::CappedTag<uint8_t, 32>;

size_t IndexOfEscImpl(const uint8_t* in, size_t len) {
  const ByteTag d;
  const size_t n = hn::Lanes(d);
  const auto esc = hn::Set(d, uint8_t{0x1B});
  size_t i = 0;
  for (; i + n <= len; i += n) {
    const intptr_t pos = hn::FindFirstTrue(d, hn::Eq(hn::LoadU(d, in + i), esc));
    if (pos >= 0) return i + static_cast<size_t>(pos);
  }
  for (; i < len; ++i) {
    if (in[i] == 0x1B) return i;
  }
  return len;
}

#if HWY_TARGET != HWY_SCALAR
// Whether the bytes at [at, at + Lanes) are well-formed UTF-8 given the three
// bytes before them (the lookup-table check of Keiser and Lemire): each byte
// is classified with its predecessor by three 16-entry tables, and the error
// bits of the three lookups must cancel against the "must be a 3rd or 4th
// byte" bit. A sequence that runs past the block end is not judged here.
bool WindowIsWellFormed(ByteTag d, const uint8_t* at) {
  constexpr uint8_t kTooShort = 1 << 0;
  constexpr uint8_t kTooLong = 1 << 1;
  constexpr uint8_t kOverlong3 = 1 << 2;
  constexpr uint8_t kTooLarge = 1 << 3;
  constexpr uint8_t kSurrogate = 1 << 4;
  constexpr uint8_t kOverlong2 = 1 << 5;
  constexpr uint8_t kTooLarge1000 = 1 << 6;
  constexpr uint8_t kOverlong4 = 1 << 6;
  constexpr uint8_t kTwoConts = 1 << 7;
  constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;
  alignas(16) static constexpr uint8_t kByte1High[16] = {
      kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,
      kTwoConts, kTwoConts, kTwoConts, kTwoConts,
      kTooShort | kOverlong2,
      kTooShort,
      kTooShort | kOverlong3 | kSurrogate,
      kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
  };
  alignas(16) static constexpr uint8_t kByte1Low[16] = {
      kCarry | kOverlong3 | kOverlong2 | kOverlong4,
      kCarry | kOverlong2,
      kCarry,
      kCarry,
      kCarry | kTooLarge,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
      kCarry | kTooLarge | kTooLarge1000,
      kCarry | kTooLarge | kTooLarge1000,
  };
  alignas(16) static constexpr uint8_t kByte2High[16] = {
      kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
      kTooShort, kTooShort, kTooShort, kTooShort,
  };
  const auto low_nibble = hn::Set(d, uint8_t{0x0F});
  const auto input = hn::LoadU(d, at);
  const auto prev1 = hn::LoadU(d, at - 1);
  const auto prev2 = hn::LoadU(d, at - 2);
  const auto prev3 = hn::LoadU(d, at - 3);
  const auto byte1_high = hn::TableLookupBytes(hn::LoadDup128(d, kByte1High), hn::ShiftRight<4>(prev1));
  const auto byte1_low = hn::TableLookupBytes(hn::LoadDup128(d, kByte1Low), hn::And(prev1, low_nibble));
  const auto byte2_high = hn::TableLookupBytes(hn::LoadDup128(d, kByte2High), hn::ShiftRight<4>(input));
  const auto special = hn::And(byte1_high, hn::And(byte1_low, byte2_high));
  const auto third = hn::SaturatedSub(prev2, hn::Set(d, uint8_t{0xE0 - 0x80}));
  const auto fourth = hn::SaturatedSub(prev3, hn::Set(d, uint8_t{0xF0 - 0x80}));
  const auto must23 = hn::And(hn::Or(third, fourth), hn::Set(d, uint8_t{0x80}));
  return hn::AllTrue(d, hn::Eq(hn::Xor(must23, special), hn::Zero(d)));
}
#endif

// Bytes the sequence starting with `b` would span by its high bits alone, so
// a byte that cannot lead (C0, C1, F5..FF) still counts as running past the
// block when its followers lie outside it.
inline size_t AnnouncedLength(uint8_t b) { return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4; }

// A sequence already known to be well-formed.
inline DecodedSequence DecodeWellFormed(const uint8_t* in) {
  const uint8_t lead = in[0];
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xE0) return {(lead & 0x1Fu) << 6 | (in[1] & 0x3Fu), 2};
  if (lead < 0xF0) return {(lead & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu), 3};
  return {(lead & 0x07u) << 18 | (in[1] & 0x3Fu) << 12 | (in[2] & 0x3Fu) << 6 | (in[3] & 0x3Fu), 4};
}

// Pure ASCII blocks are widened straight to code points. Other blocks that
// the vector check finds well-formed are decoded without per-byte checks;
// the rest, and any sequence that runs past a block, go through the shared
// scalar step, so every target replaces errors the same way.
size_t DecodeReplacingImpl(const uint8_t* in, size_t len, uint32_t* out) {
  const ByteTag d8;
  const hn::CappedTag<uint32_t, 16> d32;
  const hn::Rebind<uint8_t, decltype(d32)> d8_narrow;
  const size_t block = hn::Lanes(d8);
  const size_t widen = hn::Lanes(d32);
  const auto high_bit = hn::Set(d8, uint8_t{0x80});
  size_t i = 0;
  size_t o = 0;
  while (i + block <= len) {
    const auto bytes = hn::LoadU(d8, in + i);
    if (hn::AllTrue(d8, hn::Eq(hn::And(bytes, high_bit), hn::Zero(d8)))) {
      for (size_t j = 0; j < block; j += widen) {
        hn::StoreU(hn::PromoteTo(d32, hn::LoadU(d8_narrow, in + i + j)), d32, out + o + j);
      }
      i += block;
      o += block;
      continue;
    }
    const size_t stop = i + block;
#if HWY_TARGET != HWY_SCALAR
    // The check judges bytes against their predecessors, so it only vouches
    // for the block when the block starts a sequence itself.
    if (i >= 3 && !isContinuation(in[i]) && WindowIsWellFormed(d8, in + i)) {
      while (i < stop && i + AnnouncedLength(in[i]) <= stop) {
        const DecodedSequence s = DecodeWellFormed(in + i);
        out[o++] = s.codepoint;
        i += s.length;
      }
    }
#endif
    while (i < stop) {
      const DecodedSequence s = decodeSequence(in + i, len - i);
      out[o++] = s.codepoint;
      i += s.length;
    }
  }
  while (i < len) {
    const DecodedSequence s = decodeSequence(in + i, len - i);
    out[o++] = s.codepoint;
    i += s.length;
  }
  return o;
}

// One dispatch per run of text: the scan and the decode on the same target.
DecodeResult DecodeUntilControlSeqImpl(const uint8_t* in, size_t len, uint32_t* out) {
  const size_t esc = IndexOfEscImpl(in, len);
  const size_t end = esc < len ? esc : endBeforeCutSequence(in, len);
  return {end, DecodeReplacingImpl(in, end, out)};
}

}  // namespace HWY_NAMESPACE
}  // namespace simd
}  // namespace tvt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvt::simd {

HWY_EXPORT(IndexOfEscImpl);
HWY_EXPORT(DecodeReplacingImpl);
HWY_EXPORT(DecodeUntilControlSeqImpl);

size_t indexOfEsc(const uint8_t* in, size_t len) {
  return HWY_DYNAMIC_DISPATCH(IndexOfEscImpl)(in, len);
}

size_t decodeUtf8Replacing(const uint8_t* in, size_t len, uint32_t* out) {
  return HWY_DYNAMIC_DISPATCH(DecodeReplacingImpl)(in, len, out);
}

size_t invalidSubpartLength(const uint8_t* in, size_t len) { return subpartLength(in, len); }

DecodeResult utf8DecodeUntilControlSeq(const uint8_t* in, size_t len, uint32_t* out) {
  return HWY_DYNAMIC_DISPATCH(DecodeUntilControlSeqImpl)(in, len, out);
}

}  // namespace tvt::simd
#endif  // HWY_ONCE
