// The surface a mouse encoder maps pixels through: its size, the cell size
// and the padding around the grid, all in pixels, with the number of whole
// cells that fit between the paddings.
#pragma once

#include <cstdint>

#include "tvt/mouse.h"

namespace tvt::input {

class MouseGeometry {
 public:
  // A 1 x 1 surface of one 1 x 1 cell.
  MouseGeometry() = default;
  // size has non-zero cell width and height.
  explicit MouseGeometry(const TvtMouseEncoderSize& size);

  // Whether a position lies on the surface (edges included).
  bool contains(double x, double y) const {
    return x >= 0 && y >= 0 && x <= screenWidth_ && y <= screenHeight_;
  }
  uint32_t column(double x) const { return cellIndex(x - paddingLeft_, cellWidth_, columns_); }
  uint32_t row(double y) const { return cellIndex(y - paddingTop_, cellHeight_, rows_); }
  uint32_t paddingLeft() const { return paddingLeft_; }
  uint32_t paddingTop() const { return paddingTop_; }

 private:
  // The cell an offset from the grid's edge falls in, held to the last one
  // (0 when none fit).
  static uint32_t cellIndex(double offset, uint32_t cell, uint32_t count) {
    if (count == 0 || !(offset > 0)) return 0;
    double index = offset / cell;  // positive, so truncation is floor
    return index >= count - 1 ? count - 1 : static_cast<uint32_t>(index);
  }

  uint32_t screenWidth_ = 1;
  uint32_t screenHeight_ = 1;
  uint32_t cellWidth_ = 1;
  uint32_t cellHeight_ = 1;
  uint32_t paddingTop_ = 0;
  uint32_t paddingLeft_ = 0;
  uint32_t columns_ = 1;
  uint32_t rows_ = 1;
};

}  // namespace tvt::input
