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

// Blocks of pure ASCII are widened straight to code points; a block with any
// byte from 0x80 up is decoded sequence by sequence by the shared scalar step.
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
    for (const size_t stop = i + block; i < stop;) {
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

}  // namespace HWY_NAMESPACE
}  // namespace simd
}  // namespace tvt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvt::simd {

HWY_EXPORT(IndexOfEscImpl);
HWY_EXPORT(DecodeReplacingImpl);

size_t indexOfEsc(const uint8_t* in, size_t len) {
  return HWY_DYNAMIC_DISPATCH(IndexOfEscImpl)(in, len);
}

size_t decodeUtf8Replacing(const uint8_t* in, size_t len, uint32_t* out) {
  return HWY_DYNAMIC_DISPATCH(DecodeReplacingImpl)(in, len, out);
}

size_t invalidSubpartLength(const uint8_t* in, size_t len) { return subpartLength(in, len); }

namespace {

// Without an ESC, a sequence cut off by the end of the input is left for the
// caller's scalar decoder, which finishes it with the next bytes.
size_t endBeforeCutSequence(const uint8_t* in, size_t len) {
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

}  // namespace

DecodeResult utf8DecodeUntilControlSeq(const uint8_t* in, size_t len, uint32_t* out) {
  const size_t esc = indexOfEsc(in, len);
  const size_t end = esc < len ? esc : endBeforeCutSequence(in, len);
  return {end, decodeUtf8Replacing(in, end, out)};
}

}  // namespace tvt::simd
#endif  // HWY_ONCE
