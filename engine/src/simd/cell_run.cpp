/*
 * Writes code points into 64-bit cell words a vector at a time, for as long as both the code
 * points and the cells they replace qualify. Highway compiles the kernel once per CPU target by
 * including this source again, while the HWY_ONCE part holds the one entry point that picks a
 * target at run time. The first block that does not fully qualify, or a remainder shorter than a
 * vector, goes to storePlainCell, which finds the exact stopping cell.
 */
#include "simd/cell_run.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "simd/cell_run.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tvt {
namespace simd {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// Without a style of its own the run only takes unstyled cells, so every
// stored cell was unstyled and nothing needs counting.
template <bool kCountUnstyled>
CellRunResult storeRun(uint64_t* cells, const uint32_t* cps, size_t len, const CellRunBits& bits) {
  const hn::ScalableTag<uint64_t> d;
  const hn::Rebind<uint32_t, decltype(d)> d32;
  const size_t n = hn::Lanes(d);
  const auto ascii_base = hn::Set(d32, 0x20u);
  const auto ascii_span = hn::Set(d32, 0x5Fu);
  const auto latin_base = hn::Set(d32, 0xA0u);
  const auto latin_span = hn::Set(d32, 0x60u);
  const auto pattern = hn::Set(d, bits.pattern);
  const auto side = hn::Set(d, bits.side_bits);
  const auto style_mask = hn::Set(d, bits.style_bits);
  const auto own = hn::Set(d, bits.own_style);
  const auto zero = hn::Zero(d);
  CellRunResult result;
  size_t i = 0;
  for (; i + n <= len; i += n) {
    const auto cp = hn::LoadU(d32, cps + i);
    // Unsigned wrap-around lets one compare test both ends of a range: 0x1F - 0x20 becomes
    // 0xFFFFFFFF and fails, as does 0x7F, which gives 0x5F.
    const auto plain =
        hn::Or(hn::Lt(hn::Sub(cp, ascii_base), ascii_span), hn::Lt(hn::Sub(cp, latin_base), latin_span));
    const auto cell = hn::LoadU(d, cells + i);
    const auto style = hn::And(cell, style_mask);
    const auto unstyled = hn::Eq(style, zero);
    const auto overwritable = hn::And(hn::Eq(hn::And(cell, side), zero), hn::Or(unstyled, hn::Eq(style, own)));
    if (!hn::AllTrue(d32, plain) || !hn::AllTrue(d, overwritable)) break;
    if constexpr (kCountUnstyled) result.unstyled += hn::CountTrue(d, unstyled);
    // Widening to 64 bits comes before the shift, so code point bits moved above bit 31 are kept.
    hn::StoreU(hn::Or(pattern, hn::ShiftLeftSame(hn::PromoteTo(d, cp), static_cast<int>(bits.codepoint_shift))), d,
               cells + i);
    result.stored += n;
  }
  while (i < len && storePlainCell(cells[i], cps[i], bits, result)) ++i;
  // Replaces the count that storePlainCell kept for the tail alone, since the vector loop counts
  // nothing in this variant.
  if constexpr (!kCountUnstyled) result.unstyled = result.stored;
  return result;
}

CellRunResult StorePlainCellsImpl(uint64_t* cells, const uint32_t* cps, size_t len, const CellRunBits& bits) {
  return bits.own_style == 0 ? storeRun<false>(cells, cps, len, bits) : storeRun<true>(cells, cps, len, bits);
}

}  // namespace HWY_NAMESPACE
}  // namespace simd
}  // namespace tvt
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tvt::simd {

HWY_EXPORT(StorePlainCellsImpl);

CellRunResult storePlainCellsVector(uint64_t* cells, const uint32_t* cps, size_t len, const CellRunBits& bits) {
  return HWY_DYNAMIC_DISPATCH(StorePlainCellsImpl)(cells, cps, len, bits);
}

}  // namespace tvt::simd
#endif  // HWY_ONCE
