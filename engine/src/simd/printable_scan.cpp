/*
 * Measures the leading run of printable code points by testing a vector at a time and finishing
 * the remainder one by one. isPrintable and the vector test must agree, or the result would depend
 * on the input length and the vector width.
 */
#include "simd/printable_scan.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd/printable_scan.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tvt {
namespace simd {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

inline bool isPrintable(uint32_t cp) { return cp >= 0x20 && cp != 0x7F; }

size_t PrintableLengthImpl(const uint32_t* cps, size_t len) {
  const hn::ScalableTag<uint32_t> d;
  const size_t n = hn::Lanes(d);
  const auto c0_top = hn::Set(d, 0x1Fu);
  const auto del = hn::Set(d, 0x7Fu);
  size_t i = 0;
  for (; i + n <= len; i += n) {
    const auto v = hn::LoadU(d, cps + i);
    // Min(v, 0x1F) equals v just when v is at most 0x1F, so 0x1F stops the run and 0x20 does not.
    const auto stop = hn::Or(hn::Eq(hn::Min(v, c0_top), v), hn::Eq(v, del));
    const intptr_t pos = hn::FindFirstTrue(d, stop);
    if (pos >= 0) return i + static_cast<size_t>(pos);
  }
  while (i < len && isPrintable(cps[i])) ++i;
  return i;
}

}  // namespace HWY_NAMESPACE
}  // namespace simd
}  // namespace tvt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvt::simd {

HWY_EXPORT(PrintableLengthImpl);

size_t printableLength(const uint32_t* cps, size_t len) { return HWY_DYNAMIC_DISPATCH(PrintableLengthImpl)(cps, len); }

}  // namespace tvt::simd
#endif  // HWY_ONCE
