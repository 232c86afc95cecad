// What a page is laid out to hold.
#pragma once

#include <cstdint>
#include <optional>

#include "page/expected.h"
#include "page/page_error.h"

namespace tvt {

struct Capacity {
  uint16_t cols = 0;
  uint16_t rows = 0;
  uint16_t styles = 0;           // distinct styles the style set is sized for
  uint16_t hyperlink_bytes = 0;  // / 48 = hyperlinks the hyperlink set is sized for
  uint32_t grapheme_bytes = 0;   // extra code points, 4 bytes each
  uint32_t string_bytes = 0;     // hyperlink ids and URIs

  // The same total page size re-fitted to cols columns: as many rows as fit.
  // OutOfMemory when not even one row fits. No cols: unchanged.
  constexpr Expected<Capacity, PageError> adjust(std::optional<uint16_t> cols) const;

  friend constexpr bool operator==(const Capacity&, const Capacity&) = default;
};

inline constexpr Capacity kStandardCapacity{215, 215, 128, 192, 8192, 2048};

}  // namespace tvt

// adjust() is defined with the layout it is computed from.
#include "page/page_layout.h"
