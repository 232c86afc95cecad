// Enlarging one budget of a page's capacity when it ran out.
#pragma once

#include <cstdint>
#include <optional>

#include "page/capacity.h"
#include "page/expected.h"
#include "page/page_error.h"
#include "page/page_list_error.h"

namespace tvt {

enum class CapacityField : uint8_t { Styles = 0, GraphemeBytes = 1, HyperlinkBytes = 2, StringBytes = 3 };

// The budget to enlarge after a cloning failure; none when the page only
// needs compacting (a set whose ids are used up by dead items).
constexpr std::optional<CapacityField> adjustmentFor(CloneError error) {
  switch (error) {
    case CloneError::StyleSetOutOfMemory: return CapacityField::Styles;
    case CloneError::StringAllocOutOfMemory: return CapacityField::StringBytes;
    case CloneError::HyperlinkSetOutOfMemory:
    case CloneError::HyperlinkMapOutOfMemory: return CapacityField::HyperlinkBytes;
    case CloneError::GraphemeMapOutOfMemory:
    case CloneError::GraphemeAllocOutOfMemory: return CapacityField::GraphemeBytes;
    case CloneError::StyleSetNeedsRehash:
    case CloneError::HyperlinkSetNeedsRehash: return std::nullopt;
  }
  return std::nullopt;
}

// capacity with field doubled (saturating at the field's maximum), or
// OutOfSpace when it is at the maximum already or the page would no longer
// have a size that fits in 32 bits.
Expected<Capacity, PageListError> increasedCapacity(const Capacity& capacity, std::optional<CapacityField> field);

}  // namespace tvt
