/*
 * Measures how many leading bytes of a string body can be passed on in one run, with separate
 * rules for OSC and APC. Each kernel tests whole vectors, returns at the first byte that ends the
 * run, and leaves the remainder to its scalar predicate, which must accept the same bytes as the
 * vector test. The exported functions choose the kernel compiled for the running CPU.
 */
#include "simd/string_scan.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd/string_scan.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tvt {
namespace simd {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

using ByteTag = hn::CappedTag<uint8_t, 32>;

// Bytes from 0x80 up count as content, so UTF-8 text does not split an OSC run.
inline bool isOscContent(uint8_t b) { return b >= 0x20; }

// C0 bytes other than these three, such as BEL (0x07), stay in the run here, whereas they end an
// OSC run.
inline bool isApcContent(uint8_t b) { return b < 0x80 && b != 0x18 && b != 0x1A && b != 0x1B; }

size_t OscContentLengthImpl(const uint8_t* in, size_t len) {
  const ByteTag d;
  const size_t n = hn::Lanes(d);
  const auto c0_top = hn::Set(d, uint8_t{0x1F});
  size_t i = 0;
  for (; i + n <= len; i += n) {
    const auto v = hn::LoadU(d, in + i);
    const intptr_t pos = hn::FindFirstTrue(d, hn::Eq(hn::Min(v, c0_top), v));
    // FindFirstTrue gives -1 when no lane matched, so position 0 must count as a hit.
    if (pos >= 0) return i + static_cast<size_t>(pos);
  }
  while (i < len && isOscContent(in[i])) ++i;
  return i;
}

size_t ApcContentLengthImpl(const uint8_t* in, size_t len) {
  const ByteTag d;
  const size_t n = hn::Lanes(d);
  const auto high_bit = hn::Set(d, uint8_t{0x80});
  const auto zero = hn::Zero(d);
  size_t i = 0;
  for (; i + n <= len; i += n) {
    const auto v = hn::LoadU(d, in + i);
    const auto high = hn::Ne(hn::And(v, high_bit), zero);
    const auto ends = hn::Or(hn::Eq(v, hn::Set(d, uint8_t{0x18})),
                             hn::Or(hn::Eq(v, hn::Set(d, uint8_t{0x1A})), hn::Eq(v, hn::Set(d, uint8_t{0x1B}))));
    const intptr_t pos = hn::FindFirstTrue(d, hn::Or(high, ends));
    if (pos >= 0) return i + static_cast<size_t>(pos);
  }
  while (i < len && isApcContent(in[i])) ++i;
  return i;
}

}  // namespace HWY_NAMESPACE
}  // namespace simd
}  // namespace tvt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvt::simd {

HWY_EXPORT(OscContentLengthImpl);
HWY_EXPORT(ApcContentLengthImpl);

size_t oscContentLength(const uint8_t* in, size_t len) {
  return HWY_DYNAMIC_DISPATCH(OscContentLengthImpl)(in, len);
}

size_t apcContentLength(const uint8_t* in, size_t len) {
  return HWY_DYNAMIC_DISPATCH(ApcContentLengthImpl)(in, len);
}

}  // namespace tvt::simd
#endif  // HWY_ONCE
