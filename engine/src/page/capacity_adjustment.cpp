/*
 * Computes the larger capacity for a page that ran out of one budget. It doubles the chosen field
 * in a copy, then lays that copy out to check that the page size still fits, so the caller's
 * capacity is untouched on failure.
 */
#include "page/capacity_adjustment.h"

#include <limits>

#include "page/page_layout.h"

namespace tvt {

namespace {

template <typename T>
bool doubleSaturating(T& value) {
  constexpr T kMax = std::numeric_limits<T>::max();
  if (value == kMax) return false;
  // Tested before multiplying so the result cannot wrap: in 16 bits, 32767 becomes 65534 and 32768
  // becomes 65535.
  value = value >= kMax / 2 + 1 ? kMax : static_cast<T>(value * 2);
  return true;
}

bool doubleField(Capacity& capacity, CapacityField field) {
  switch (field) {
    case CapacityField::Styles: return doubleSaturating(capacity.styles);
    case CapacityField::GraphemeBytes: return doubleSaturating(capacity.grapheme_bytes);
    case CapacityField::HyperlinkBytes: return doubleSaturating(capacity.hyperlink_bytes);
    case CapacityField::StringBytes: return doubleSaturating(capacity.string_bytes);
  }
  return false;
}

// Page ends from here on would round up past 32 bits.
constexpr uint64_t kLayoutEndLimit = 4'294'963'201;

}  // namespace

Expected<Capacity, PageListError> increasedCapacity(const Capacity& capacity, std::optional<CapacityField> field) {
  Capacity increased = capacity;
  if (field && !doubleField(increased, *field)) return fail(PageListError::OutOfSpace);
  // Applies without a field too, when the capacity is otherwise returned unchanged.
  if (PageLayout::of(increased).end >= kLayoutEndLimit) return fail(PageListError::OutOfSpace);
  return increased;
}

}  // namespace tvt
