// The surface a mouse encoder maps pixels through: its size, the cell size
// and the padding around the grid, all in pixels.
#pragma once

#include <cstdint>

namespace tvt::input {

struct MouseGeometry {
  uint32_t screenWidth = 1;
  uint32_t screenHeight = 1;
  uint32_t cellWidth = 1;  // never 0
  uint32_t cellHeight = 1;
  uint32_t paddingTop = 0;
  uint32_t paddingBottom = 0;
  uint32_t paddingRight = 0;
  uint32_t paddingLeft = 0;

  // Whether a position lies on the surface (edges included).
  bool contains(double x, double y) const {
    return x >= 0 && y >= 0 && x <= screenWidth && y <= screenHeight;
  }
  uint32_t column(double x) const {
    return cellIndex(x, paddingLeft, paddingRight, screenWidth, cellWidth);
  }
  uint32_t row(double y) const {
    return cellIndex(y, paddingTop, paddingBottom, screenHeight, cellHeight);
  }

 private:
  // The cell a pixel falls in, clamped to the cells that fit between the
  // paddings (0 when none fit).
  static uint32_t cellIndex(double pos, uint32_t padStart, uint32_t padEnd, uint32_t extent,
                            uint32_t cell);
};

}  // namespace tvt::input
