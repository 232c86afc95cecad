// What a page list resize is asked to do.
#pragma once

#include <cstdint>
#include <optional>

namespace tvt {

// The screen cursor in active-area coordinates.
struct ResizeCursor {
  uint16_t x = 0;
  uint16_t y = 0;
};

struct ResizeOptions {
  std::optional<uint16_t> cols;  // absent: keep
  std::optional<uint16_t> rows;  // absent: keep
  std::optional<ResizeCursor> cursor;
  bool reflow = false;  // re-wrap soft-wrapped rows when the width changes
};

}  // namespace tvt
