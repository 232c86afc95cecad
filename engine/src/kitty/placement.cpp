/*
 * Works out how many terminal cells an image placement covers and turns that into a pair of pins.
 * gridSize() settles a pixel size from the fixed columns or rows, the source rectangle or the
 * image, then rounds it up to cells. rect() anchors that grid at the tracked pin and limits it to
 * the terminal's width.
 */
#include "kitty/placement.h"

#include <algorithm>
#include <cmath>

#include "page/tracked_pin.h"

namespace tvt::kitty {

namespace {

// Saturates at UINT32_MAX, since converting a larger double to uint32_t is undefined; a zero
// denominator gives 0.
uint32_t roundedRatio(double numerator, double denominator) {
  if (denominator == 0) return 0;
  const double value = std::round(numerator / denominator);  // halves away from zero
  return value >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(value);
}

uint32_t cellsFor(uint64_t pixels, uint64_t offset, uint32_t cell, bool too_small) {
  const uint64_t total = pixels + offset;
  if (total == 0 || too_small || cell == 0) return 0;
  // Rounds up, so 25 pixels in 20-pixel cells take (25 + 19) / 20 = 2 cells.
  return static_cast<uint32_t>(std::min<uint64_t>((total + cell - 1) / cell, UINT32_MAX));
}

}  // namespace

GridSize Placement::gridSize(const Image& image, const CellGeometry& geometry) const {
  if (columns != 0 && rows != 0) return {columns, rows};
  const uint32_t cell_width = geometry.cols ? geometry.width_px / geometry.cols : 0;
  const uint32_t cell_height = geometry.rows ? geometry.height_px / geometry.rows : 0;
  const uint32_t source_width = source.width ? source.width : image.width;
  const uint32_t source_height = source.height ? source.height : image.height;
  uint64_t width = source_width;
  uint64_t height = source_height;
  if (columns != 0) {
    width = uint64_t{columns} * cell_width;
    // Keeps the source's aspect ratio: with 10-pixel cells, 5 columns of a 100x50 source are 50
    // pixels wide and 50 * 50 / 100 = 25 high.
    height = roundedRatio(static_cast<double>(width) * source_height, source_width);
  } else if (rows != 0) {
    height = uint64_t{rows} * cell_height;
    width = roundedRatio(static_cast<double>(height) * source_width, source_height);
  }
  return {cellsFor(width, x_offset, cell_width, geometry.width_px < geometry.cols),
          cellsFor(height, y_offset, cell_height, geometry.height_px < geometry.rows)};
}

std::optional<PinRect> Placement::rect(const Image& image, const CellGeometry& geometry) const {
  if (isVirtual()) return std::nullopt;
  const Pin top_left = pin->pin();
  const GridSize grid = gridSize(image, geometry);
  // The corner is inclusive, hence rows - 1; an empty grid moves down by 0 instead of wrapping
  // around.
  Pin bottom_right = top_left.down(grid.rows > 0 ? grid.rows - 1 : 0).pin;
  const uint64_t right = uint64_t{top_left.x} + (grid.columns > 0 ? grid.columns - 1 : 0);
  const uint64_t last_col = geometry.cols > 0 ? geometry.cols - 1u : 0u;
  bottom_right.x = static_cast<uint16_t>(std::min(right, last_col));
  return PinRect{top_left, bottom_right};
}

}  // namespace tvt::kitty
