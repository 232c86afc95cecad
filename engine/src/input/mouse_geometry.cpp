/*
 * Works out once, at construction, how many whole columns and rows fit the padded surface, so the
 * lookups in the class only divide and clamp.
 */
#include "input/mouse_geometry.h"

namespace tvt::input {
namespace {

// Whole cells between the paddings; 0 when the paddings fill the extent.
uint32_t cellsBetween(uint32_t extent, uint32_t padStart, uint32_t padEnd, uint32_t cell) {
  // Summed in 64 bits because two large paddings could wrap a 32-bit sum and pass the test below.
  // An extent of 805 with paddings 2 and 2 and cell 8 gives 801 / 8 = 100 cells.
  uint64_t padding = uint64_t{padStart} + padEnd;
  return padding >= extent ? 0 : static_cast<uint32_t>((extent - padding) / cell);
}

}  // namespace

MouseGeometry::MouseGeometry(const TvtMouseEncoderSize& size)
    : screenWidth_(size.screen_width),
      screenHeight_(size.screen_height),
      cellWidth_(size.cell_width),
      cellHeight_(size.cell_height),
      paddingTop_(size.padding_top),
      paddingLeft_(size.padding_left),
      columns_(cellsBetween(size.screen_width, size.padding_left, size.padding_right,
                            size.cell_width)),
      rows_(cellsBetween(size.screen_height, size.padding_top, size.padding_bottom,
                         size.cell_height)) {}

}  // namespace tvt::input
