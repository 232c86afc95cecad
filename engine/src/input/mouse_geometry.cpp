#include "input/mouse_geometry.h"

#include <cmath>

namespace tvt::input {

uint32_t MouseGeometry::cellIndex(double pos, uint32_t padStart, uint32_t padEnd, uint32_t extent,
                                  uint32_t cell) {
  uint64_t padding = uint64_t{padStart} + padEnd;
  uint32_t count = padding >= extent ? 0 : static_cast<uint32_t>((extent - padding) / cell);
  if (count == 0) return 0;
  double offset = pos - padStart;
  if (!(offset > 0)) return 0;
  double index = std::floor(offset / cell);
  return index >= count - 1 ? count - 1 : static_cast<uint32_t>(index);
}

}  // namespace tvt::input
